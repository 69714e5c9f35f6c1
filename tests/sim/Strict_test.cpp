// The simulated FPGA, chips and host refuse what the hardware would refuse,
// and count it: absent facilities, pins not routed to the sequencer, the
// second buffer's place, transfers that take their time, read-only result
// registers, address cycles, register widths, width codes, register
// indices and socket states.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "sim/SimOS.h"
#include "tests/nandhw/NandHwFixture.h"

namespace {

using sim::SimFpga;

// The access layer set up for the sequencer as the algorithm sets it up.
class Strict : public NandHw {
 protected:
  void SetUpSequencer(uint16_t version, uint8_t revision) {
    Init(version, revision);
    hw->SetFPGADefaults();
    NAND_API_PARMS p{2112, 5, 8, 0, 1, 0};
    hw->SM_InitNandParameters(&p);
    InitDevicePins();
    PowerUp();
    hw->SM_Clear();
    hw->SM_SetSwitchMask(2, 1);
  }
  static std::vector<uint8_t> Page(uint8_t seed) {
    std::vector<uint8_t> v(2112);
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(seed + i * 5 + (i >> 7));
    return v;
  }
  // Page `page` of block 2 on every DUT, through buffer 0 or 1.
  void Start(uint32_t page, const std::vector<uint8_t>& data, bool buffer1) {
    uint32_t rec[5] = {0, 0, (2 * 64 + page) * 0x01010101u, 0, 0};
    hw->SM_SetNandAddr(rec, buffer1);
    hw->CopyData2BRAM(data.data(), buffer1, uint32_t(data.size()));
    hw->SM_DataWriteBuff8(uint32_t(data.size()), buffer1);
  }
  bool Holds(uint32_t page, const std::vector<uint8_t>& data) {
    for (int d = 0; d < 4; ++d)
      if (prog.chip(d).raw_page(prog.chip(d).row(2, page)) != data) return false;
    return true;
  }
  bool Blank(uint32_t page) {
    for (int d = 0; d < 4; ++d)
      if (prog.chip(d).is_programmed(prog.chip(d).row(2, page))) return false;
    return true;
  }
};

// 1. Facilities by version and revision.
struct FacilityCase {
  uint16_t version;
  uint8_t revision;
  bool sequencer, page_ram, page_ram2, table, dut_ce, page_buffer;
};

TEST_F(Strict, FacilitiesExistOnlyWhereTheVersionHasThem) {
  const FacilityCase cases[] = {
      {0x0100, 1, false, false, false, false, false, false}, {0xF019, 0, false, false, false, false, false, false},
      {0xF110, 2, false, false, false, false, false, false}, {0xF110, 3, true, true, false, false, false, false},
      {0xF111, 4, true, true, true, false, false, false},    {0xF111, 5, true, true, true, false, true, false},
      {0xF116, 0, true, true, false, true, false, false},    {0xF117, 0, true, false, false, true, false, true},
      {0xF112, 1, false, false, false, false, false, false}, {0xF112, 2, true, false, false, false, false, true},
  };
  auto ram_works = [](bus::addr_t a) {
    bus::write32(a, 0x12345678u);
    return bus::read32(a) == 0x12345678u;
  };
  for (const FacilityCase& c : cases) {
    fpga.set_version(c.version, c.revision);
    SCOPED_TRACE(testing::Message() << std::hex << c.version << " rev " << int(c.revision));
    EXPECT_EQ(bus::read32(SimFpga::SM_CONFIG) == 0xFFFFFFFFu, !c.sequencer);
    EXPECT_EQ(ram_works(SimFpga::PAGE_RAM + 0x100), c.page_ram);
    EXPECT_EQ(ram_works(SimFpga::PAGE_RAM2 + 0x100), c.page_ram2);
    EXPECT_EQ(ram_works(SimFpga::VZ_PAGE_RAM + 0x100), c.page_buffer);
    EXPECT_EQ(ram_works(SimFpga::ADDR_RAM), c.sequencer);
    EXPECT_EQ(bus::read32(SimFpga::BITERR_TABLE) == 0xFFFFFFFFu, !c.table);
    EXPECT_EQ(bus::read32(SimFpga::DUT_CE) == 0xFFFFFFFFu, !c.dut_ce);
    EXPECT_EQ(bus::read32(SimFpga::MS_BRAM_ADDR) == 0xFFFFFFFFu, !c.page_buffer);
  }
  EXPECT_EQ(fpga.faults(), 0u);
}

TEST_F(Strict, AStartOnTheStandardFpgaNeverCompletes) {
  Init(0x0100, 1);
  InitDevicePins();
  PowerUp();
  Start(0, Page(1), false);
  EXPECT_EQ(hw->SM_ProgData_GetResult(), 0xFF);  // the idle bus: still running
  EXPECT_TRUE(Blank(0));
  EXPECT_GT(fpga.refused.absent_sequencer, 0u);
  EXPECT_TRUE(fpga.seq_log.empty());
}

// 2. The pins reach the sequencer only as the access layer routes them.
struct RouteCase {
  const char* name;
  uint16_t version;
  uint8_t revision;
  std::function<void()> spoil;
};

TEST_F(Strict, OnlyTheAccessLayersRoutingReachesTheDevices) {
  const RouteCase cases[] = {
      {"as set", 0xF111, 5, [] {}},
      {"data mask of a 16-bit device", 0xF111, 5, [] { bus::write32(SimFpga::SM_SWITCH1, 0xFFFF); }},
      {"switch mask 2 without CLE", 0xF111, 5, [] { bus::clear32(SimFpga::SM_SWITCH2, 0x20000000u); }},
      {"switch mask 3 without OE", 0xF111, 5, [] { bus::clear32(SimFpga::SM_SWITCH3, 0x1); }},
      {"pin switch cleared", 0xF111, 5, [] { bus::write32(SimFpga::SM_PIN_SWITCH, 0); }},
      {"data input from the loader", 0xF111, 5, [] { bus::clear32(SimFpga::SM_CTRL, 0x20000); }},
      {"page RAM multiplexer off", 0xF117, 0, [] { bus::clear32(SimFpga::MS_CTRL, 0xC0000000u); }},
  };
  uint32_t row = 2 * 64;
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpSequencer(c.version, c.revision);
    c.spoil();
    const uint32_t before = fpga.refused.misrouted_starts;
    const std::vector<uint8_t> data = Page(3);
    uint32_t rec[5] = {0, 0, row * 0x01010101u, 0, 0};
    hw->SM_SetNandAddr(rec, false);
    hw->CopyData2BRAM(data.data(), false, 2112);
    hw->SM_DataWriteBuff8(2112, false);
    const bool as_set = std::string(c.name) == "as set";
    EXPECT_EQ(hw->SM_ProgData_GetResult(), as_set ? 0x00 : 0xFF);
    EXPECT_EQ(prog.chip(0).is_programmed(row), as_set);
    EXPECT_EQ(fpga.refused.misrouted_starts - before, as_set ? 0u : 1u);
    hw->SM_ResetSwitchMask();
    ++row;
  }
}

// 3. Buffer 1 lies where the count register's second-buffer value puts it.
TEST_F(Strict, BufferOneLiesWhereTheCountRegisterSays) {
  SetUpSequencer(0xF110, 3);
  const std::vector<uint8_t> a = Page(7), b = Page(9);
  for (uint32_t i = 0; i < 2112; ++i) {
    fpga.set_ram_byte(SimFpga::PAGE_RAM + 0x1000 + i, a[i]);
    fpga.set_ram_byte(SimFpga::PAGE_RAM + 0x200 + i, b[i]);
  }
  uint32_t rec[5] = {0, 0, (2 * 64 + 4) * 0x01010101u, 0, 0};
  hw->SM_SetNandAddr(rec, true);
  // As the access layer writes it (0x1000 on revision 3): the first data.
  bus::write32(SimFpga::SM_COUNT, 2112 | 0x20000000u | (0x1000u << 16));
  bus::set32(SimFpga::SM_CTRL, 0x100);
  EXPECT_EQ(hw->SM_ProgData_GetResult(), 0);
  EXPECT_TRUE(Holds(4, a));
  // Another value, another place.
  rec[2] = (2 * 64 + 5) * 0x01010101u;
  hw->SM_SetNandAddr(rec, true);
  bus::write32(SimFpga::SM_COUNT, 2112 | 0x20000000u | (0x200u << 16));
  bus::set32(SimFpga::SM_CTRL, 0x100);
  EXPECT_EQ(hw->SM_ProgData_GetResult(), 0);
  EXPECT_TRUE(Holds(5, b));
  EXPECT_EQ(fpga.faults(), 0u);
}

// 4. A transfer runs for its simulated time.
TEST_F(Strict, ATransferRunsForItsTime) {
  SetUpSequencer(0xF111, 5);
  const std::vector<uint8_t> a = Page(1), b = Page(2);
  const uint64_t t0 = sim::os::now_us();
  Start(0, a, false);
  EXPECT_EQ(sim::os::now_us(), t0);  // the start write returns at once
  // Page 1 into the other buffer and address set meanwhile: accepted.
  uint32_t rec1[5] = {0, 0, (2 * 64 + 1) * 0x01010101u, 0, 0};
  hw->SM_SetNandAddr(rec1, true);
  hw->CopyData2BRAM(b.data(), true, 2112);
  EXPECT_EQ(fpga.faults(), 0u);
  // Into the buffer and the address set in use: refused.
  bus::write32(SimFpga::PAGE_RAM + 16, 0);
  bus::write32(SimFpga::ADDR_RAM + 8, 0);
  EXPECT_EQ(fpga.refused.writes_in_flight, 2u);
  // A second start before the result was collected: refused.
  hw->SM_DataWriteBuff8(2112, true);
  EXPECT_EQ(fpga.refused.starts_while_running, 1u);
  EXPECT_EQ(fpga.seq_log.size(), 1u);
  // Collecting the result waits for the transfer: the page's program time.
  EXPECT_EQ(hw->SM_ProgData_GetResult(), 0);
  EXPECT_GE(sim::os::now_us() - t0, sim::NandTiming::tPROG_us);
  EXPECT_TRUE(Holds(0, a));
  hw->SM_DataWriteBuff8(2112, true);
  EXPECT_EQ(hw->SM_ProgData_GetResult(), 0);
  EXPECT_TRUE(Holds(1, b));
  EXPECT_EQ(fpga.refused.total(), 3u);
}

// 5. Result registers are the sequencer's.
TEST_F(Strict, ResultRegistersAreReadOnly) {
  SetUpSequencer(0xF116, 0);
  prog.chip(1).flip_on_read(prog.chip(1).row(2, 0), 10, 0x3);
  const std::vector<uint8_t> a = Page(4);
  Start(0, a, false);
  EXPECT_EQ(hw->SM_ProgData_GetResult(), 0);
  uint32_t rec[5] = {0, 0, 2 * 64 * 0x01010101u, 0, 0};
  hw->SM_SetNandAddr(rec, false);
  hw->SM_DataCompareBuff8(2112, false, true);
  EXPECT_EQ(hw->SM_VerData_GetResult(), 0x2);
  const uint32_t status = bus::read32(SimFpga::SM_BITERR_STATUS), record = bus::read32(SimFpga::BITERR_TABLE);
  EXPECT_EQ(status, 2u << 8);
  bus::write32(SimFpga::SM_COMP_Q, 0);
  bus::write32(SimFpga::SM_BITERR_STATUS, 0);
  bus::write32(SimFpga::BITERR_TABLE, 0);
  EXPECT_EQ(bus::read32(SimFpga::SM_COMP_Q), 0x2u);
  EXPECT_EQ(bus::read32(SimFpga::SM_BITERR_STATUS), status);
  EXPECT_EQ(bus::read32(SimFpga::BITERR_TABLE), record);
  EXPECT_EQ(fpga.refused.read_only_writes, 3u);
  // Only the sequencer's reset clears them.
  hw->SM_Clear();
  EXPECT_EQ(bus::read32(SimFpga::SM_COMP_Q), 0u);
  EXPECT_EQ(bus::read32(SimFpga::SM_BITERR_STATUS), 0u);
}

// 6. A device takes its own number of address cycles.
TEST(StrictChip, AddressCyclesOtherThanTheDevicesGoNowhere) {
  sim::SimNand chip;
  chip.set_vcc(true);
  auto addr = [&](uint32_t row, int cycles) {
    const uint8_t bytes[6] = {0, 0, uint8_t(row), uint8_t(row >> 8), uint8_t(row >> 16), 0};
    for (int i = 0; i < cycles; ++i) chip.address(bytes[i]);
  };
  auto wait = [&] { sim::os::advance_us(1000); };
  auto program = [&](uint32_t row, int cycles, uint8_t value) {
    chip.command(0x80);
    addr(row, cycles);
    for (int i = 0; i < 16; ++i) chip.write_data(value);
    chip.command(0x10);
    wait();
    chip.command(0x70);
    return uint8_t(chip.read_data()) & sim::SimNand::ST_FAIL;
  };
  auto read = [&](uint32_t row, int cycles) {
    chip.command(0x00);
    addr(row, cycles);
    chip.command(0x30);
    wait();
    chip.command(0x00);
    return uint8_t(chip.read_data());
  };
  EXPECT_EQ(program(70, 5, 0x5A), 0);
  EXPECT_EQ(program(71, 4, 0x33), sim::SimNand::ST_FAIL);  // nothing written, not row 70 again
  EXPECT_EQ(chip.stats.addressing_faults, 1u);
  EXPECT_FALSE(chip.is_programmed(71));
  EXPECT_EQ(chip.raw_page(70)[0], 0x5A);
  for (int cycles : {4, 6}) {
    SCOPED_TRACE(cycles);
    EXPECT_EQ(read(70, cycles), 0xFF);  // not the page
  }
  EXPECT_EQ(chip.stats.addressing_faults, 3u);
  EXPECT_EQ(read(70, 5), 0x5A);
  // Erase takes the row cycles only.
  chip.command(0x60);
  for (uint8_t a : {uint8_t(70), uint8_t(0), uint8_t(0), uint8_t(0)}) chip.address(a);
  chip.command(0xD0);
  wait();
  EXPECT_TRUE(chip.is_programmed(70));
  EXPECT_EQ(chip.stats.addressing_faults, 4u);
}

// 7. Registers have their widths; the big-endian bus carries the lanes.
TEST_F(Strict, AccessesOfAnotherWidthAreFaults) {
  SetUpSequencer(0xF111, 5);
  bus::write32(SimFpga::SM_COUNT, 0x12345678u);
  EXPECT_EQ(fpga.faults(), 0u);
  EXPECT_EQ(bus::read16(SimFpga::SM_COUNT + 2), 0x5678);  // the low half sits at + 2
  EXPECT_EQ(bus::read16(SimFpga::SM_COUNT), 0x1234);
  bus::write16(SimFpga::SM_COUNT + 2, 0xABCD);
  EXPECT_EQ(bus::read32(SimFpga::SM_COUNT), 0x1234ABCDu);
  // A 16-bit register accessed as 32 bits.
  bus::write16(sim::map::host_reg(1), 0x00A5);
  EXPECT_EQ(bus::read32(sim::map::host_reg(1)), 0x00A5FFFFu);
  bus::write8(sim::map::host_reg(1) + 1, 0x11);
  EXPECT_EQ(bus::read16(sim::map::host_reg(1)), 0x0011);
  EXPECT_EQ(fpga.refused.width_faults, 5u);
}

// 8. Width codes, the bit-error status of a plain program, register
// indices, socket states.
TEST_F(Strict, WidthCodeBitErrorsIndicesAndSocketStates) {
  SetUpSequencer(0xF116, 0);
  const uint32_t cfg = bus::read32(SimFpga::SM_CONFIG);
  bus::write32(SimFpga::SM_CONFIG, cfg & ~0x700u);  // parameters never set
  Start(0, Page(5), false);
  EXPECT_EQ(hw->SM_ProgData_GetResult(), 0xFF);  // every DUT timed out
  EXPECT_TRUE(Blank(0));
  EXPECT_EQ(fpga.refused.width_code_starts, 1u);
  bus::write32(SimFpga::SM_CONFIG, cfg);

  // A compare leaves bit errors; a program without interleaved verify
  // clears them.
  const std::vector<uint8_t> a = Page(6);
  Start(1, a, false);
  EXPECT_EQ(hw->SM_ProgData_GetResult(), 0);
  prog.chip(0).flip_on_read(prog.chip(0).row(2, 1), 0, 0x1);
  uint32_t rec[5] = {0, 0, (2 * 64 + 1) * 0x01010101u, 0, 0};
  hw->SM_SetNandAddr(rec, true);
  hw->CopyData2BRAM(a.data(), true, 2112);
  hw->SM_DataCompareBuff8(2112, true, true);
  EXPECT_EQ(hw->SM_VerData_GetResult(), 0x1);
  EXPECT_EQ(bus::read32(SimFpga::SM_BITERR_STATUS), 1u);
  Start(2, a, false);
  EXPECT_EQ(hw->SM_ProgData_GetResult(), 0);
  EXPECT_EQ(bus::read32(SimFpga::SM_BITERR_STATUS), 0u);

  EXPECT_EQ(host.RegAddrGet(10), 0u);
  EXPECT_EQ(host.RegAddrGet(40), 0u);
  EXPECT_EQ(host.RegAddrGet(26), sim::map::host_reg(26));
  host.SocketStateSet(2, 3);
  EXPECT_EQ(host.SocketStateGet(3), 1);
  host.SocketStateSet(4, 3);
  EXPECT_EQ(host.SocketStateGet(3), 4);
  EXPECT_EQ(host.refused.register_indices, 2u);
  EXPECT_EQ(host.refused.socket_states, 1u);
}

}  // namespace
