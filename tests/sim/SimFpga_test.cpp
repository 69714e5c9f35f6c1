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
  EXPECT_EQ(bus::read16(sim::map::host_reg(14)), 0x98);
  EXPECT_EQ(bus::read16(sim::map::host_reg(16)), 0xFF);  // empty socket: pulled-up bus
  // A mask of all bits compares nothing.
  bus::write16(sim::map::FPGA_CMP_DATA, 0xDC);
  bus::write16(sim::map::FPGA_CMP_MASK, 0xFFFF);
  EXPECT_EQ(bus::read16(sim::map::FPGA_GANG_PORT), 0);
  // Configuration bit 0x8: each DUT against its own drive register.
  bus::write16(sim::map::host_reg(26), 0x8);
  bus::write16(sim::map::FPGA_CMP_MASK, 0xFF00);
  for (int d = 0; d < 4; ++d) bus::write16(sim::map::host_reg(uint32_t(d)), d == 1 ? 0x90 : 0x95);
  // Third id byte 0x90: DUT 1 expects it, DUTs 0 and 2 expect 0x95, DUT 3 is empty.
  EXPECT_EQ(bus::read16(sim::map::FPGA_GANG_PORT), 0xD);
}

TEST_F(Fpga, SingleSocketPortAndOverride) {
  prog.chip(2).id[0] = 0x01;
  bus::write16(sim::map::host_reg(6), uint16_t((0xF << 12) | (2 << 8)));
  bus::write32(sim::map::SEQ_BASE, CLE);
  bus::write16(sim::map::FPGA_SINGLE_PORT, 0x90);
  bus::write32(sim::map::SEQ_BASE, ALE);
  // Per-DUT address bytes through the override register: DUT 2 gets 0x00.
  bus::write16(sim::map::host_reg(7), 0xFFFF);
  bus::write16(sim::map::host_reg(2), 0x00);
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
