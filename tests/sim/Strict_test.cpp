// The simulated FPGA, chips and host refuse what the hardware would refuse,
// and count it: absent facilities, pins not routed to the sequencer, the
// second buffer's place, transfers that take their time, read-only result
// registers, address cycles, register widths, width codes, register
// indices and socket states.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "algorithm/AlgorithmTypes.h"
#include "sim/SimOS.h"
#include "tests/nandhw/NandHwFixture.h"

namespace {

using sim::SimFpga;

// The access layer set up for the sequencer as the algorithm sets it up.
class Strict : public NandHw {
 protected:
  // The devices are 8- or 16-bit ones, as the width says.
  void SetUpSequencer(uint16_t version, uint8_t revision, uint32_t width = 8, uint32_t busyDelayUs = 0) {
    if (prog.chip(0).geometry().bus_width != width) UseChips(width);
    Init(version, revision);
    hw->SetFPGADefaults();
    NAND_API_PARMS p{width == 16 ? 1056u : 2112u, 5, width, 0, 1, busyDelayUs};
    hw->SM_InitNandParameters(&p);
    InitDevicePins();
    PowerUp();
    hw->SM_Clear();
    hw->SM_SetSwitchMask(2, 1);
  }
  void UseChips(uint32_t width) {
    sim::NandGeometry g;
    g.bus_width = uint8_t(width);
    for (int d = 0; d < 4; ++d) {
      prog.chips[d] = std::make_unique<sim::SimNand>(g);
      fpga.attach_chip(d, prog.chips[d].get());
    }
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
  // clang-format off
  const FacilityCase cases[] = {
      {0x0100, 1, false, false, false, false, false, false},
      {0xF019, 0, false, false, false, false, false, false},
      {0xF110, 2, false, false, false, false, false, false},
      {0xF110, 3, true, true, false, false, false, false},
      {0xF111, 4, true, true, true, false, false, false},
         {0xF111, 5, true, true, true, false, true, false},
      {0xF116, 0, true, true, false, true, false, false},
         {0xF117, 0, true, false, false, true, false, true},
      {0xF112, 1, false, false, false, false, false, false},
      {0xF112, 2, true, false, false, false, false, true},
  };
  // clang-format on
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

// 3. Buffer 1 lies where the count register's second-buffer value puts it,
// in bus words: before revision 4 in the page RAM, from revision 4 in the
// second page RAM (at 0x4000 for 8-bit, 0x1000 for 16-bit devices).  A value
// this FPGA does not have refuses the start: every DUT times out.
struct BufferCase {
  const char* name;
  uint16_t version;
  uint8_t revision;
  uint32_t width;
  uint32_t value;  // ORed into the count register shifted left by 16, with bit 29
  bus::addr_t at;  // where the page is taken from; 0: refused
};

TEST_F(Strict, BufferOneLiesWhereTheCountRegisterSays) {
  const BufferCase cases[] = {
      {"rev 3, 8-bit: as the access layer writes it", 0xF110, 3, 8, 0x1000, SimFpga::PAGE_RAM + 0x1000},
      {"rev 3, 8-bit: another offset", 0xF110, 3, 8, 0x200, SimFpga::PAGE_RAM + 0x200},
      {"rev 3, 16-bit: as the access layer writes it", 0xF110, 3, 16, 0x800, SimFpga::PAGE_RAM + 0x1000},
      {"rev 3: no value", 0xF110, 3, 8, 0, 0},
      {"rev 3: beyond the page RAM", 0xF110, 3, 8, 0x4000, 0},
      {"rev 3, 16-bit: beyond the page RAM", 0xF110, 3, 16, 0x1000, 0},
      {"rev 5, 8-bit: as the access layer writes it", 0xF111, 5, 8, 0x4000, SimFpga::PAGE_RAM2},
      {"rev 5, 8-bit: into the second page RAM", 0xF111, 5, 8, 0x4100, SimFpga::PAGE_RAM2 + 0x100},
      {"rev 5, 8-bit: no value", 0xF111, 5, 8, 0, 0},
      {"rev 5, 8-bit: the revision 3 value", 0xF111, 5, 8, 0x1000, 0},
      {"rev 5, 16-bit: as the access layer writes it", 0xF111, 5, 16, 0x1000, SimFpga::PAGE_RAM2},
      {"rev 5, 16-bit: the 8-bit value", 0xF111, 5, 16, 0x4000, 0},
      {"rev 5, 16-bit: the revision 3 value", 0xF111, 5, 16, 0x800, 0},
  };
  uint32_t refusals = 0, page = 0;
  for (const BufferCase& c : cases) {
    SCOPED_TRACE(c.name);
    ++page;
    SetUpSequencer(c.version, c.revision, c.width);
    const std::vector<uint8_t> data = Page(uint8_t(c.value >> 4));
    if (c.at != 0)
      for (uint32_t i = 0; i < 2112; ++i) fpga.set_ram_byte(c.at + i, data[i]);
    uint32_t rec[5] = {0, 0, (2 * 64 + page) * 0x01010101u, 0, 0};
    hw->SM_SetNandAddr(rec, true);
    bus::write32(SimFpga::SM_COUNT, (c.width == 16 ? 1056u : 2112u) | 0x20000000u | (c.value << 16));
    bus::set32(SimFpga::SM_CTRL, 0x100);
    EXPECT_EQ(hw->SM_ProgData_GetResult(), c.at != 0 ? 0x00 : 0xFF);
    if (c.at != 0) {
      // The page RAM holds a 16-bit word's high byte first, the device its
      // low byte.
      std::vector<uint8_t> want = data;
      if (c.width == 16)
        for (size_t k = 0; k < want.size(); k += 2) std::swap(want[k], want[k + 1]);
      EXPECT_TRUE(Holds(page, want));
    } else {
      ++refusals;
      EXPECT_TRUE(Blank(page));
    }
    EXPECT_EQ(fpga.refused.buffer_value_starts, refusals);
    EXPECT_EQ(fpga.faults(), refusals);
    fpga.refused = SimFpga::Refusals{};
    refusals = 0;
  }
}

// 4. A transfer runs for its simulated time: until it ends the control
// register shows it running (bit 0), each read of it a poll, and a start is
// refused whatever accesses come between.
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
  const uint32_t ctrl = bus::read32(SimFpga::SM_CTRL);
  EXPECT_EQ(ctrl & 0xFF, 0x01u);
  EXPECT_EQ(sim::os::now_us() - t0, sim::NandTiming::poll_us);
  // Into the buffer and the address set in use: refused.
  bus::write32(SimFpga::PAGE_RAM + 16, 0);
  bus::write32(SimFpga::ADDR_RAM + 8, 0);
  EXPECT_EQ(fpga.refused.writes_in_flight, 2u);
  // A start on the control value read, after other accesses: refused.
  (void)bus::read32(SimFpga::SM_COMP_Q);
  bus::write16(sim::map::FPGA_CMP_MASK, 0);
  bus::write32(SimFpga::SM_CTRL, ctrl | 0x100);
  EXPECT_EQ(fpga.refused.starts_while_running, 1u);
  EXPECT_EQ(fpga.seq_log.size(), 1u);
  // Collecting the result polls until the transfer ends: the page's program
  // time, seen within a poll.
  EXPECT_EQ(hw->SM_ProgData_GetResult(), 0);
  EXPECT_GE(sim::os::now_us() - t0, sim::NandTiming::tPROG_us);
  EXPECT_LT(sim::os::now_us() - t0, sim::NandTiming::tPROG_us + 2 * sim::NandTiming::poll_us);
  EXPECT_TRUE(Holds(0, a));
  hw->SM_DataWriteBuff8(2112, true);
  EXPECT_EQ(hw->SM_ProgData_GetResult(), 0);
  EXPECT_TRUE(Holds(1, b));
  EXPECT_EQ(fpga.refused.total(), 3u);
}

// The page-buffer path's start sees a transfer still running.
TEST_F(Strict, APageBufferStartOnARunningTransferStops) {
  SetUpSequencer(0xF117, 0);
  uint32_t rec[5] = {0, 0, 2 * 64 * 0x01010101u, 0, 0};
  hw->SM_SetNandAddr(rec, false);
  hw->VZ_StartOp(AlgorithmTypes::DEV_OP_PROGRAM, 2112, 0, true, false, false);
  const auto e =
      ErrorOf([&] { hw->VZ_StartOp(AlgorithmTypes::DEV_OP_PROGRAM, 2112, 2112, true, false, true); });
  EXPECT_EQ(e.code, 32u);
  EXPECT_EQ(e.msg, "VZ_StartOp: SM is busy!");
  EXPECT_EQ(hw->SM_VerData_GetResult(), 0);
}

// What a transfer runs by keeps its value until it ends: each change is
// refused and counted; the page goes on as started, and once it has ended
// the same write is taken.
struct FixedCase {
  const char* name;
  bus::addr_t reg;
  uint32_t bits;  // bits the write flips
};

TEST_F(Strict, RegistersATransferRunsByKeepTheirValueUntilItEnds) {
  const FixedCase cases[] = {
      {"switch mask 1", SimFpga::SM_SWITCH1, 0xFF},
      {"switch mask 2", SimFpga::SM_SWITCH2, 0x20000000u},
      {"switch mask 3", SimFpga::SM_SWITCH3, 0x1},
      {"pin switch", SimFpga::SM_PIN_SWITCH, 0x02000000u},
      {"configuration", SimFpga::SM_CONFIG, 0x20},
      {"count", SimFpga::SM_COUNT, 0x20000000u},
      {"page-buffer start", SimFpga::PAGE_BUF_START, 0x100},
      {"data-input select", SimFpga::SM_CTRL, 0x20000},
      {"the loader's page-RAM multiplexer", SimFpga::MS_CTRL, 0x80000000u},
  };
  uint32_t page = 0;
  for (const FixedCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpSequencer(0xF117, 0);
    const std::vector<uint8_t> data = Page(uint8_t(page));
    Start(page, data, false);
    const uint32_t before = fpga.reg(c.reg);
    bus::write32(c.reg, bus::read32(c.reg) ^ c.bits);
    EXPECT_EQ(fpga.reg(c.reg), before);
    EXPECT_EQ(fpga.refused.writes_in_flight, 1u);
    EXPECT_EQ(hw->SM_ProgData_GetResult(), 0);
    EXPECT_TRUE(Holds(page, data));
    bus::write32(c.reg, bus::read32(c.reg) ^ c.bits);
    EXPECT_EQ((fpga.reg(c.reg) ^ before) & c.bits, c.bits);
    EXPECT_EQ(fpga.faults(), 1u);
    fpga.refused = SimFpga::Refusals{};
    ++page;
  }
}

// The loader does not write into the page the sequencer reads from its
// page RAM; its other units it writes.
TEST_F(Strict, TheLoaderDoesNotWriteIntoThePageInFlight) {
  host.image.assign(64 * 1024, 0x3C);
  SetUpSequencer(0xF117, 0);
  hw->SM_ResetSwitchMask();
  hw->SM_SetSwitchMask(2, 0);  // data from the loader's page RAM
  uint32_t rec[5] = {0, 0, 2 * 64 * 0x01010101u, 0, 0};
  hw->SM_SetNandAddr(rec, false);
  hw->VZ_StartOp(AlgorithmTypes::DEV_OP_PROGRAM, 2112, 0x1000, true, false, false);
  hw->VZ_MassStorageSetAddrWrapMode(true);
  hw->VZ_MassStorageSetBRAMAddr(0x400);
  hw->SD_MassStorageLoad(8);  // 0x400-0x13FF: units 0x1000 and 0x1200 are the page's
  hw->SD_MassStorageWaitDone();
  EXPECT_EQ(fpga.refused.writes_in_flight, 2u);
  EXPECT_EQ(fpga.ram_byte(SimFpga::LOADER_WINDOW + 0x400), 0x3C);
  EXPECT_EQ(fpga.ram_byte(SimFpga::LOADER_WINDOW + 0x1000), 0x00);
  EXPECT_EQ(hw->SM_VerData_GetResult(), 0);
  EXPECT_EQ(fpga.faults(), 2u);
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
  // A page read without address cycles reads nothing, not the row latched
  // before; only right after a read (a status poll between) does a second
  // confirm go back to that page's data, as devices that need it have it.
  EXPECT_EQ(read(70, 0), 0xFF);
  EXPECT_EQ(chip.stats.addressing_faults, 4u);
  const uint32_t reads = chip.stats.reads;
  EXPECT_EQ(read(70, 5), 0x5A);
  chip.command(0x70);
  chip.command(0x00);
  chip.command(0x30);
  EXPECT_EQ(uint8_t(chip.read_data()), 0x5A);
  EXPECT_EQ(chip.stats.reads, reads + 1);
  EXPECT_EQ(chip.stats.addressing_faults, 4u);
  // Erase takes the row cycles only.
  chip.command(0x60);
  for (uint8_t a : {uint8_t(70), uint8_t(0), uint8_t(0), uint8_t(0)}) chip.address(a);
  chip.command(0xD0);
  wait();
  EXPECT_TRUE(chip.is_programmed(70));
  EXPECT_EQ(chip.stats.addressing_faults, 5u);
  // After another command the latched page is gone.
  chip.command(0x00);
  chip.command(0x30);
  EXPECT_EQ(uint8_t(chip.read_data()), 0xFF);
  EXPECT_EQ(chip.stats.addressing_faults, 6u);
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
  bus::write16(sim::map::host_reg(sim::map::REG_DUT_DRIVE0 + 1), 0x00A5);
  EXPECT_EQ(bus::read32(sim::map::host_reg(sim::map::REG_DUT_DRIVE0 + 1)), 0x00A5FFFFu);
  bus::write8(sim::map::host_reg(sim::map::REG_DUT_DRIVE0 + 1) + 1, 0x11);
  EXPECT_EQ(bus::read16(sim::map::host_reg(sim::map::REG_DUT_DRIVE0 + 1)), 0x0011);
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
  EXPECT_EQ(host.RegAddrGet(sim::map::REG_NAND_CFG), sim::map::host_reg(sim::map::REG_NAND_CFG));
  host.SocketStateSet(2, 3);
  EXPECT_EQ(host.SocketStateGet(3), 1);
  host.SocketStateSet(4, 3);
  EXPECT_EQ(host.SocketStateGet(3), 4);
  EXPECT_EQ(host.refused.register_indices, 2u);
  EXPECT_EQ(host.refused.socket_states, 1u);
}

// 9. The sequencer sends 3, 4 or 5 address cycles; it refuses a start
// configured for any other number.
TEST_F(Strict, AddressCycleCountsOtherThanThreeToFiveAreRefused) {
  SetUpSequencer(0xF111, 5);
  const uint32_t cfg = bus::read32(SimFpga::SM_CONFIG);
  uint32_t refusals = 0;
  for (uint32_t cycles = 0; cycles < 8; ++cycles) {
    SCOPED_TRACE(cycles);
    const bool taken = cycles >= 3 && cycles <= 5;
    bus::write32(SimFpga::SM_CONFIG, (cfg & ~7u) | cycles);
    const uint32_t commands = prog.chip(0).stats.commands;
    Start(cycles, Page(uint8_t(cycles)), false);
    // The device takes five: fewer lose the page.
    EXPECT_EQ(hw->SM_ProgData_GetResult(), cycles == 5 ? 0x00 : taken ? 0x0F : 0xFF);
    EXPECT_EQ(prog.chip(0).stats.commands == commands, !taken);
    if (!taken) ++refusals;
    EXPECT_EQ(fpga.refused.address_cycle_starts, refusals);
  }
  EXPECT_TRUE(Holds(5, Page(5)));
}

// 10. The page-buffer FPGA's data-input select: the sequencer takes the page
// from the CPU's page RAM with it, from the loader's without it.
TEST_F(Strict, TheDataInputSelectPicksThePageRam) {
  SetUpSequencer(0xF117, 0);
  const std::vector<uint8_t> cpu = Page(0x11), loader = Page(0x22);
  for (uint32_t i = 0; i < 2112; ++i) {
    fpga.set_ram_byte(SimFpga::VZ_PAGE_RAM + 0x100 + i, cpu[i]);
    fpga.set_ram_byte(SimFpga::LOADER_WINDOW + 0x100 + i, loader[i]);
  }
  for (int select : {1, 0}) {
    hw->SM_ResetSwitchMask();
    hw->SM_SetSwitchMask(2, select);
    uint32_t rec[5] = {0, 0, uint32_t(2 * 64 + select) * 0x01010101u, 0, 0};
    hw->SM_SetNandAddr(rec, false);
    hw->VZ_StartOp(AlgorithmTypes::DEV_OP_PROGRAM, 2112, 0x100, true, false, false);
    EXPECT_EQ(hw->SM_VerData_GetResult(), 0);
  }
  EXPECT_TRUE(Holds(1, cpu));
  EXPECT_TRUE(Holds(0, loader));
  EXPECT_EQ(fpga.faults(), 0u);
}

// 11. The busy-poll delay: the sequencer waits that long after each confirm
// before it polls the devices, on the FPGAs that have the register.
TEST_F(Strict, TheBusyPollDelayComesBeforeEachBusyPoll) {
  struct Case {
    uint16_t version;
    uint8_t revision;
    bool delays;
  } cases[] = {{0xF116, 0, true}, {0xF111, 6, true}, {0xF111, 5, false}};
  constexpr uint32_t kDelay = 350;  // longer than the page program
  uint32_t page = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.version << " rev " << int(c.revision));
    SetUpSequencer(c.version, c.revision, 8, kDelay);
    hw->SM_SetInterleavedVerify(true);  // a second busy wait: the read back
    const uint64_t t0 = sim::os::now_us();
    Start(page, Page(uint8_t(page)), false);
    EXPECT_EQ(hw->SM_ProgData_GetResult(), 0);
    const uint64_t took = sim::os::now_us() - t0;
    const uint64_t want = c.delays ? 2 * kDelay : sim::NandTiming::tPROG_us + sim::NandTiming::tR_us;
    EXPECT_GE(took, want);
    EXPECT_LT(took, want + 2 * sim::NandTiming::poll_us);
    EXPECT_TRUE(Holds(page, Page(uint8_t(page))));
    EXPECT_EQ(fpga.faults(), 0u);
    ++page;
  }
}

}  // namespace
