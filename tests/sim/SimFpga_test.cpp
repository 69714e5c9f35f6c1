#include "sim/SimFpga.h"

#include <gtest/gtest.h>

#include "sim/SimProgrammer.h"

namespace {

// The FPGA's CPU data path on the bus, with the four devices and the host.
class Fpga : public ::testing::Test {
 protected:
  sim::SimProgrammer prog;
  sim::SimFpga& fpga = *prog.fpga;
  static constexpr uint32_t CLE = 0x20000000u, ALE = 0x10000000u;
  void SetUp() override {
    prog.host.VccSet(330, true);
    prog.host.PinSet(12, 1, 0, 0);
  }
  void Cmd(uint8_t c) {
    bus::write32(sim::map::SEQ_BASE, CLE);
    bus::write16(sim::map::FPGA_GANG_PORT, c);
    bus::write32(sim::map::SEQ_BASE, 0);
  }
};

}  // namespace

TEST_F(Fpga, GangCyclesReachActiveSelectedSockets) {
  prog.host.set_active_duts(0xB);
  Cmd(0xFF);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(prog.chip(d).stats.resets, d == 2 ? 0u : 1u) << d;
  prog.host.PinSet(8, 1, 0, 0);  // CE high: nothing reaches the devices
  Cmd(0xFF);
  EXPECT_EQ(prog.chip(0).stats.resets, 1u);
  prog.host.PinSet(8, 0, 0, 0);
  prog.host.VccSet(0, true);
  Cmd(0xFF);
  EXPECT_EQ(prog.chip(0).stats.resets, 1u);
}

TEST_F(Fpga, CompareLogicAndPerDutRegisters) {
  prog.chip(1).id[0] = 0x98;
  prog.empty_socket(3);
  Cmd(0x90);
  bus::write32(sim::map::SEQ_BASE, ALE);
  bus::write16(sim::map::FPGA_GANG_PORT, 0x00);
  bus::write32(sim::map::SEQ_BASE, 0);
  bus::write16(sim::map::FPGA_CMP_DATA, 0x2C);
  bus::write16(sim::map::FPGA_CMP_MASK, 0xFF00);
  EXPECT_EQ(bus::read16(sim::map::FPGA_GANG_PORT), 0xA);
  EXPECT_EQ(bus::read16(sim::map::host_reg(sim::map::REG_DUT_READ0 + 1)), 0x98);
  EXPECT_EQ(bus::read16(sim::map::host_reg(sim::map::REG_DUT_READ0 + 3)),
            0xFF);  // empty socket: pulled-up bus
  // A mask of all bits compares nothing.
  bus::write16(sim::map::FPGA_CMP_DATA, 0xDC);
  bus::write16(sim::map::FPGA_CMP_MASK, 0xFFFF);
  EXPECT_EQ(bus::read16(sim::map::FPGA_GANG_PORT), 0);
  // Configuration bit 0x8: each DUT against its own drive register.
  bus::write16(sim::map::host_reg(sim::map::REG_NAND_CFG), 0x8);
  bus::write16(sim::map::FPGA_CMP_MASK, 0xFF00);
  for (int d = 0; d < 4; ++d)
    bus::write16(sim::map::host_reg(sim::map::REG_DUT_DRIVE0 + uint32_t(d)), d == 1 ? 0x90 : 0x95);
  // Third id byte 0x90: DUT 1 expects it, DUTs 0 and 2 expect 0x95, DUT 3 is empty.
  EXPECT_EQ(bus::read16(sim::map::FPGA_GANG_PORT), 0xD);
}

TEST_F(Fpga, SingleSocketPortAndOverride) {
  prog.chip(2).id[0] = 0x01;
  bus::write16(sim::map::host_reg(sim::map::REG_DUT_CTRL), uint16_t((0xF << 12) | (2 << 8)));
  bus::write32(sim::map::SEQ_BASE, CLE);
  bus::write16(sim::map::FPGA_SINGLE_PORT, 0x90);
  bus::write32(sim::map::SEQ_BASE, ALE);
  // Per-DUT address bytes through the override register: DUT 2 gets 0x00.
  bus::write16(sim::map::host_reg(sim::map::REG_DUT_OVERRIDE), 0xFFFF);
  bus::write16(sim::map::host_reg(sim::map::REG_DUT_DRIVE0 + 2), 0x00);
  bus::write16(sim::map::FPGA_GANG_PORT, 0x55);
  bus::write32(sim::map::SEQ_BASE, 0);
  EXPECT_EQ(bus::read16(sim::map::FPGA_SINGLE_PORT), 0x01);
  EXPECT_EQ(prog.chip(0).stats.commands, 0u);
  EXPECT_EQ(prog.chip(2).stats.commands, 1u);
}

TEST_F(Fpga, RamsAreBigEndianAndTheLoaderWindowShowsTheLoadersPageRam) {
  fpga.set_version(0xF117, 0);
  bus::write32(sim::SimFpga::VZ_PAGE_RAM + 8, 0x11223344u);
  EXPECT_EQ(fpga.ram_byte(sim::SimFpga::VZ_PAGE_RAM + 8), 0x11);
  // The loader's page RAM is another RAM, seen through its window modulo
  // its size.
  EXPECT_EQ(bus::read32(sim::SimFpga::LOADER_WINDOW + 8), 0u);
  for (uint32_t i = 0; i < 4; ++i) fpga.set_ram_byte(sim::SimFpga::LOADER_WINDOW + 8 + i, uint8_t(0x55 + i));
  EXPECT_EQ(bus::read32(sim::SimFpga::LOADER_WINDOW + 0x4800 + 8), 0x55565758u);
  EXPECT_EQ(bus::read32(sim::SimFpga::VZ_PAGE_RAM + 8), 0x11223344u);
  fpga.set_version(0xF116, 0);
  fpga.inject_stuck_bits(sim::SimFpga::PAGE_RAM, 0xF, 0x5);
  bus::write32(sim::SimFpga::PAGE_RAM, 0);
  EXPECT_EQ(bus::read32(sim::SimFpga::PAGE_RAM), 0x5u);
  // A sequencer reset clears its results.
  fpga.set_reg(sim::SimFpga::SM_COMP_Q, 3);
  bus::write32(sim::SimFpga::SM_CTRL, 0x10000);
  EXPECT_EQ(bus::read32(sim::SimFpga::SM_COMP_Q), 0u);
}

// The register decode at the edges of its registers and RAMs, by FPGA kind:
// which register or RAM word an address falls in, its width, whether this
// FPGA has it, and whether the CPU may write it.
struct DecodeCase {
  uint16_t version;
  uint8_t revision;
  bus::addr_t a;
  bus::addr_t base;  // 0 with width 0: nothing at a
  uint8_t width;
  bool present, read_only, ram;
};

TEST(FpgaDecode, AddressesDecodeToTheirRegisterOrRamWord) {
  using F = sim::SimFpga;
  namespace map = sim::map;
  const bus::addr_t drive1 = map::host_reg(map::REG_DUT_DRIVE0 + 1),
                    read3 = map::host_reg(map::REG_DUT_READ0 + 3);
  const bus::addr_t version = map::host_reg(map::REG_VERSION), nand_cfg = map::host_reg(map::REG_NAND_CFG);
  const DecodeCase cases[] = {
      // The FPGA window: 16-bit registers in 4-byte slots, the 32-bit version register.
      {0x0100, 1, drive1 + 3, drive1, 2, true, false, false},
      {0x0100, 1, read3, read3, 2, true, true, false},
      {0x0100, 1, version + 2, version, 4, true, true, false},
      {0x0100, 1, nand_cfg, nand_cfg, 2, true, false, false},
      {0x0100, 1, map::FPGA_HOST_REGS + 4 * 4, 0, 0, false, false, false},   // index 4 lies in the block
      {0x0100, 1, map::FPGA_HOST_REGS + 4 * 10, 0, 0, false, false, false},  // no such register
      {0x0100, 1, map::FPGA_WINDOW + 0xE, map::FPGA_WINDOW + 0xC, 2, true, false, false},  // scope pin
      {0x0100, 1, map::FPGA_CMP_MASK + 2, map::FPGA_CMP_MASK, 2, true, false, false},
      {0x0100, 1, map::FPGA_CMP_MASK + 4, 0, 0, false, false, false},
      {0x0100, 1, map::FREE_RUN_COUNTER + 1, map::FREE_RUN_COUNTER, 2, true, true, false},
      // The sequencer block on an FPGA without a sequencer: its registers and RAMs are absent.
      {0x0100, 1, F::NAND_CTRL + 1, F::NAND_CTRL, 4, true, false, false},
      {0x0100, 1, F::SM_CTRL, F::SM_CTRL, 4, false, false, false},
      {0x0100, 1, F::PAGE_RAM + 5, F::PAGE_RAM + 4, 4, false, false, true},
      // With one, by revision: busy-poll delay, DUT CE, second page RAM.
      {0xF110, 3, F::SM_COMP_Q, F::SM_COMP_Q, 4, true, true, false},
      {0xF110, 3, F::SM_SWITCH3 + 4, 0, 0, false, false, false},
      {0xF110, 3, F::SM_BUSYWAIT, F::SM_BUSYWAIT, 4, false, false, false},
      {0xF110, 6, F::SM_BUSYWAIT, F::SM_BUSYWAIT, 4, true, false, false},
      {0xF110, 4, F::DUT_CE, F::DUT_CE, 4, false, false, false},
      {0xF111, 5, F::DUT_CE, F::DUT_CE, 4, true, false, false},
      {0xF110, 3, F::PAGE_RAM2, F::PAGE_RAM2, 4, false, false, true},
      {0xF110, 4, F::PAGE_RAM2 + F::PAGE_RAM_SIZE - 1, F::PAGE_RAM2 + F::PAGE_RAM_SIZE - 4, 4, true, false,
       true},
      {0xF110, 3, F::ADDR_RAM + F::ADDR_RAM_SIZE - 4, F::ADDR_RAM + F::ADDR_RAM_SIZE - 4, 4, true, false,
       true},
      {0xF110, 3, F::ADDR_RAM + F::ADDR_RAM_SIZE, F::ADDR_RAM + F::ADDR_RAM_SIZE, 4, false, false, true},
      {0xF110, 3, F::BITERR_TABLE, F::BITERR_TABLE, 4, false, true, true},
      {0xF116, 0, F::BITERR_TABLE + 6, F::BITERR_TABLE + 4, 4, true, true, true},
      {0xF116, 0, F::PAGE_BUF_START, F::PAGE_BUF_START, 4, false, false, false},
      // The page-buffer FPGA: start register, loader, its page RAM and the loader's window.
      {0xF112, 2, F::PAGE_BUF_START, F::PAGE_BUF_START, 4, true, false, false},
      {0xF112, 2, F::PAGE_RAM, F::PAGE_RAM, 4, false, false, true},
      {0xF112, 2, F::MS_CTRL, F::MS_CTRL, 4, true, false, false},
      {0xF112, 2, F::MS_LEN1 + 4, 0, 0, false, false, false},
      {0xF112, 2, F::MS_BRAM_ADDR + 3, F::MS_BRAM_ADDR, 4, true, false, false},
      {0xF112, 2, F::VZ_PAGE_RAM + F::VZ_PAGE_RAM_SIZE - 1, F::VZ_PAGE_RAM + F::VZ_PAGE_RAM_SIZE - 4, 4, true,
       false, true},
      {0xF112, 2, F::VZ_PAGE_RAM + F::VZ_PAGE_RAM_SIZE, 0, 0, false, false, false},
      {0xF117, 0, F::LOADER_WINDOW + F::LOADER_WINDOW_SIZE - 1, F::LOADER_WINDOW + F::LOADER_WINDOW_SIZE - 4,
       4, true, false, true},
      {0xF117, 0, F::LOADER_WINDOW + F::LOADER_WINDOW_SIZE, 0, 0, false, false, false},
      {0xF117, 0, F::BITERR_TABLE, F::BITERR_TABLE, 4, true, true, true},
  };
  sim::SimProgrammer prog;
  for (const DecodeCase& c : cases) {
    prog.fpga->set_version(c.version, c.revision);
    const F::RegSpec r = prog.fpga->spec(c.a);
    SCOPED_TRACE(testing::Message() << std::hex << c.version << " rev " << int(c.revision) << " at " << c.a);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.base, c.base);
    EXPECT_EQ(r.present, c.present);
    EXPECT_EQ(r.read_only, c.read_only);
    EXPECT_EQ(r.ram, c.ram);
  }
}
