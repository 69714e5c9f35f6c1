// The fast data path and the shared page store against the cycle-by-cycle
// simulation: the same bus cycles leave the same devices, registers,
// counters and clock, whatever interrupts a run.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "sim/SimFastBus.h"
#include "sim/SimProgrammer.h"

namespace {

constexpr uint32_t CLE = 0x20000000u, ALE = 0x10000000u;
constexpr bus::addr_t GANG = sim::map::FPGA_GANG_PORT, CMP = sim::map::FPGA_CMP_DATA;

void Cmd(uint8_t c) {
  bus::write32(sim::map::SEQ_BASE, CLE);
  bus::write16(GANG, c);
  bus::write32(sim::map::SEQ_BASE, 0);
}
void Addr(uint8_t a) {
  bus::write32(sim::map::SEQ_BASE, ALE);
  bus::write16(GANG, a);
  bus::write32(sim::map::SEQ_BASE, 0);
}
void Address(uint32_t row, uint32_t col) {
  for (uint8_t a : {uint8_t(col), uint8_t(col >> 8), uint8_t(row), uint8_t(row >> 8), uint8_t(row >> 16)})
    Addr(a);
}

// What a programmer shows after a sequence of cycles.
struct Outcome {
  std::vector<std::vector<uint8_t>> pages;  // rows 0 and 1 of each device
  std::vector<uint16_t> masks;              // every gang read
  uint16_t dut_regs[4];
  uint32_t ignored[4];
  uint64_t now, gang_reads, gang_writes, accesses;
  bool operator==(const Outcome& o) const {
    for (int d = 0; d < 4; ++d)
      if (dut_regs[d] != o.dut_regs[d] || ignored[d] != o.ignored[d]) return false;
    return pages == o.pages && masks == o.masks && now == o.now && gang_reads == o.gang_reads &&
           gang_writes == o.gang_writes && accesses == o.accesses;
  }
};

// Programs two pages with runs that CE, the override register and the end
// of the page register interrupt, then reads and blank-checks them back
// with status polls in between.
Outcome Sequence(bool cycle_by_cycle) {
  sim::set_cycle_by_cycle(cycle_by_cycle);
  sim::os::set_clock_us(0);
  Outcome out{};
  {
    sim::SimProgrammer prog;
    prog.host.VccSet(330, true);
    prog.host.PinSet(12, 1, 0, 0);
    prog.chip(2).flip_on_read(1, 7, 0x10);
    const uint64_t a0 = sim::Board::instance().accesses();
    bus::write16(sim::map::FPGA_CMP_MASK, 0xFF00);
    for (uint32_t row = 0; row < 2; ++row) {
      Cmd(0x80);
      Address(row, 0);
      for (uint32_t i = 0; i < 100; ++i) bus::write16(GANG, uint16_t(i * 3 + row));
      prog.host.PinSet(8, 1, 0, 0);  // CE high: these writes reach no device
      for (uint32_t i = 0; i < 10; ++i) bus::write16(GANG, 0x00);
      prog.host.PinSet(8, 0, 0, 0);
      // DUT 1 takes its drive register's high bits.
      bus::write16(sim::map::host_reg(sim::map::REG_DUT_OVERRIDE), 0x00F0);
      bus::write16(sim::map::host_reg(sim::map::REG_DUT_DRIVE0 + 1), 0x0050);
      for (uint32_t i = 0; i < 20; ++i) bus::write16(GANG, 0x0F);
      bus::write16(sim::map::host_reg(sim::map::REG_DUT_OVERRIDE), 0);
      for (uint32_t i = 0; i < 2200; ++i) bus::write16(GANG, uint16_t(i));  // past the register's end
      Cmd(0x10);
      Cmd(0x70);
      bus::write16(CMP, 0x40);
      bus::write16(sim::map::FPGA_CMP_MASK, uint16_t(~0x40));
      for (int i = 0; i < 150; ++i) out.masks.push_back(bus::read16(GANG));  // busy, then ready
      bus::write16(sim::map::FPGA_CMP_MASK, 0xFF00);
    }
    for (uint32_t row = 0; row < 2; ++row) {
      Cmd(0x00);
      Address(row, 0);
      Cmd(0x30);
      Cmd(0x70);
      for (int i = 0; i < 20; ++i) out.masks.push_back(bus::read16(GANG));
      Cmd(0x00);
      for (uint32_t i = 0; i < 2200; ++i) {
        if (i % 3 == 0) bus::write16(CMP, uint16_t(i * 3 + row));
        out.masks.push_back(bus::read16(GANG));
        if (i == 50) out.masks.push_back(bus::read16(sim::map::host_reg(sim::map::REG_DUT_READ0 + 2)));
      }
    }
    for (int d = 0; d < 4; ++d) {
      out.dut_regs[d] = bus::read16(sim::map::host_reg(sim::map::REG_DUT_READ0 + uint32_t(d)));
      out.ignored[d] = prog.chip(d).stats.ignored_cycles;
      for (uint32_t row = 0; row < 2; ++row) out.pages.push_back(prog.chip(d).raw_page(row));
    }
    out.now = sim::os::now_us();
    out.gang_reads = prog.fpga->gang_reads;
    out.gang_writes = prog.fpga->gang_writes;
    out.accesses = sim::Board::instance().accesses() - a0;
  }
  sim::set_cycle_by_cycle(false);
  return out;
}

// Two sequencer transfers, the control register polled through each with
// other accesses between the polls: every value read, the clock and the
// access count.
struct Polls {
  std::vector<uint32_t> values;
  uint64_t now, accesses;
  bool operator==(const Polls& o) const {
    return values == o.values && now == o.now && accesses == o.accesses;
  }
};

Polls PollTransfers(bool cycle_by_cycle) {
  using sim::SimFpga;
  sim::set_cycle_by_cycle(cycle_by_cycle);
  sim::os::set_clock_us(0);
  Polls out{};
  {
    sim::SimProgrammer prog;
    prog.host.VccSet(330, true);
    prog.host.PinSet(12, 1, 0, 0);
    prog.fpga->set_version(0xF111, 5);
    const uint64_t a0 = sim::Board::instance().accesses();
    // The routing and configuration the access layer sets for this board.
    bus::write32(SimFpga::SM_CONFIG, 0x315);
    bus::write32(SimFpga::SM_SWITCH1, 0xFF);
    bus::write32(SimFpga::SM_SWITCH2, 0x30000000u);
    bus::write32(SimFpga::SM_SWITCH3, 0x3);
    bus::write32(SimFpga::SM_PIN_SWITCH, 0x0E000000u);
    for (uint32_t op : {0x100u, 0x200u}) {
      bus::write32(SimFpga::ADDR_RAM + 8, 0x05050505u);  // row 5 on every DUT
      bus::write32(SimFpga::SM_COUNT, 2112);
      bus::write32(SimFpga::SM_CTRL, 0x20000u | op);
      for (int i = 0; i < 160; ++i) {
        out.values.push_back(bus::read32(SimFpga::SM_CTRL));
        if (i == 20) out.values.push_back(bus::read32(SimFpga::SM_COMP_Q));
        if (i == 40) bus::write32(SimFpga::PAGE_RAM2, uint32_t(i));  // the other buffer
        if (i == 60) out.values.push_back(bus::read32(sim::map::SEQ_BASE));
      }
    }
    out.now = sim::os::now_us();
    out.accesses = sim::Board::instance().accesses() - a0;
    EXPECT_EQ(prog.fpga->faults(), 0u);
  }
  sim::set_cycle_by_cycle(false);
  return out;
}

}  // namespace

TEST(FastPath, ControlPollsLeaveWhatCycleByCycleLeaves) {
  const Polls ref = PollTransfers(true);
  const Polls fast = PollTransfers(false);
  EXPECT_TRUE(fast == ref);
  // The program ran past the first 100 polls, the compare ended within them.
  EXPECT_EQ(ref.values[100] & 0xFF, 0x01u);
  EXPECT_EQ(ref.values.back() & 0xFF, 0x00u);
}

TEST(FastPath, RunsLeaveWhatCycleByCycleLeaves) {
  const Outcome ref = Sequence(true);
  const Outcome fast = Sequence(false);
  EXPECT_TRUE(fast == ref);
  // The sequence did what it says: the writes with CE high were ignored,
  // DUT 1 took the override's bits, the flipped bit shows on DUT 2.
  EXPECT_EQ(ref.ignored[0], 20u);
  EXPECT_EQ(ref.pages[1 * 2][100], 0x5F);
  EXPECT_EQ(ref.pages[0][100], 0x0F);
}

TEST(PageStore, FourSocketsHoldOneCopyOfEachPageAndWritesCopyOnWrite) {
  sim::SimProgrammer prog;
  const std::shared_ptr<sim::PageStore> store = prog.chip(0).store();
  for (int d = 1; d < 4; ++d) EXPECT_EQ(prog.chip(d).store(), store);
  std::vector<uint8_t> a(2112, 0x11), b(2112, 0x22);
  for (int d = 0; d < 4; ++d) {
    prog.chip(d).raw_write(3, a);
    prog.chip(d).raw_write(9, b);
  }
  EXPECT_EQ(store->pages(), 2u);
  EXPECT_EQ(store->bytes(), 2u * 2112);
  // One device's page changes: that device alone holds the new content.
  prog.chip(2).mark_bad(0, 3);  // block 0 page 3 = row 3
  EXPECT_EQ(store->pages(), 3u);
  EXPECT_EQ(prog.chip(1).raw_page(3), a);
  EXPECT_EQ(prog.chip(2).raw_page(3)[2048], 0x00);
  // Erasing a page everywhere releases it.
  for (int d = 0; d < 4; ++d) prog.chip(d).raw_write(9, std::vector<uint8_t>(2112, 0xFF));
  EXPECT_EQ(store->pages(), 2u);
  EXPECT_EQ(prog.chip(0).stored_pages(), 1u);
}

// The store's index under many pages: equal bytes give the one page while
// it is held, a released page is gone, the rest stay findable.
TEST(PageStore, InternAndReleaseKeepTheIndexRight) {
  sim::PageStore store;
  std::vector<std::pair<const sim::PageStore::Page*, uint32_t>> held;  // page, its key
  uint32_t x = 1;
  auto next = [&x] { return x = x * 1103515245u + 12345u; };
  auto bytes_of = [](uint32_t key) {
    std::vector<uint8_t> b(16, 0);
    for (int i = 0; i < 4; ++i) b[size_t(i)] = uint8_t(key >> (8 * i));
    return b;
  };
  std::map<uint32_t, const sim::PageStore::Page*> by_key;
  std::map<uint32_t, int> refs;
  for (int step = 0; step < 20000; ++step) {
    if (held.empty() || next() % 3 != 0) {
      const uint32_t key = next() % 3000;
      const std::vector<uint8_t> b = bytes_of(key);
      const sim::PageStore::Page* p = store.intern(b.data(), 16);
      if (refs[key]++ > 0) {
        ASSERT_EQ(p, by_key[key]) << step;
      }
      by_key[key] = p;
      ASSERT_EQ(std::vector<uint8_t>(p->bytes(), p->bytes() + 16), b);
      held.emplace_back(p, key);
    } else {
      const size_t i = next() % held.size();
      store.release(held[i].first);
      if (--refs[held[i].second] == 0) refs.erase(held[i].second);
      held.erase(held.begin() + long(i));
    }
    ASSERT_EQ(store.pages(), refs.size()) << step;
  }
  for (auto& h : held) store.release(h.first);
  EXPECT_EQ(store.pages(), 0u);
  EXPECT_EQ(store.bytes(), 0u);
}
