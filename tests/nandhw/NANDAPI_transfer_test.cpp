#include <gtest/gtest.h>

#include <vector>

#include "sim/SimOS.h"
#include "tests/nandhw/NandHwFixture.h"

namespace {

// The layer on a standard FPGA with the device's pins, driving the four
// simulated devices through the gang port as the algorithm does.
class Transfer : public NandHw {
 protected:
  void SetUp() override {
    NandHw::SetUp();
    Init(0x0100, 1);
    InitDevicePins();
    PowerUp();
  }
  void Cmd(uint8_t c) {
    hw->SetCLE(true);
    bus::write16(hw->m_GangSktData_p, c);
    hw->SetCLE(false);
  }
  void Addr(uint8_t a) {
    hw->SetALE(true);
    bus::write16(hw->m_GangSktData_p, a);
    hw->SetALE(false);
  }
  // Five address cycles, a different block per DUT.
  void Address(const uint32_t block[4], uint32_t page, uint32_t column, bool rowOnly = false) {
    uint16_t cyc[5][4];
    for (int d = 0; d < 4; ++d) {
      const uint32_t row = block[d] * 64 + page;
      cyc[0][d] = uint16_t(column & 0xFF);
      cyc[1][d] = uint16_t(column >> 8);
      cyc[2][d] = uint16_t(row & 0xFF);
      cyc[3][d] = uint16_t((row >> 8) & 0xFF);
      cyc[4][d] = uint16_t((row >> 16) & 0xFF);
    }
    for (int i = rowOnly ? 2 : 0; i < 5; ++i) hw->AddrWriteSet(cyc[i]);
  }
  void Address(uint32_t block, uint32_t page, uint32_t column) {
    const uint32_t b[4] = {block, block, block, block};
    Address(b, page, column);
  }
  // READ STATUS and polls until ready; returns the sockets still busy.
  uint16_t WaitReady(int polls, uint16_t expect = 0x40, uint16_t care = 0x40) {
    bus::write16(hw->m_CompareData_p, expect);
    bus::write16(sim::map::FPGA_CMP_MASK, uint16_t(~care));
    Cmd(0x70);
    uint16_t m = 0;
    for (int i = 0; i < polls; ++i)
      if ((m = bus::read16(hw->m_GangSktData_p)) == 0) break;
    bus::write16(sim::map::FPGA_CMP_MASK, 0xFF00);
    return m;
  }
  void ReadPage(uint32_t block, uint32_t page, uint32_t column) {
    Cmd(0x00);
    Address(block, page, column);
    Cmd(0x30);
    ASSERT_EQ(WaitReady(30), 0);
    Cmd(0x00);
  }
  void ProgramPage(uint32_t block, uint32_t page, const std::vector<uint8_t>& data) {
    Cmd(0x80);
    Address(block, page, 0);
    hw->DataWriteBuff8(data.data(), uint32_t(data.size()));
    Cmd(0x10);
  }
  sim::SimNand& chip(int d) { return prog.chip(d); }
};

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7 + (i >> 8));
  return v;
}

}  // namespace

TEST_F(Transfer, WholeCycleOnFourSockets) {
  chip(2).id[1] = 0xDA;  // wrong device id in DUT 2
  chip(1).mark_bad(5);   // factory bad block 5 in DUT 1
  bus::write16(sim::map::FPGA_CMP_MASK, 0xFF00);

  Cmd(0xFF);
  EXPECT_EQ(WaitReady(500), 0);

  // READ ID: manufacturer on every socket, device id fails on DUT 2.
  Cmd(0x90);
  Addr(0x00);
  EXPECT_EQ(hw->DataCompareBuff8(std::vector<uint8_t>{0x2C}.data(), 1), 0);
  EXPECT_EQ(hw->DataCompareBuff8(std::vector<uint8_t>{0xDC}.data(), 1), 0x4);
  uint16_t ids[4];
  for (int d = 0; d < 4; ++d) ids[d] = bus::read16(hw->m_DutRead_p[d]);
  EXPECT_EQ(ids[2], 0xDA);
  EXPECT_EQ(ids[0], 0xDC);

  // Bad-block mark of block 5 (page 0, spare byte 0).
  ReadPage(5, 0, 2048);
  bus::write16(hw->m_CompareData_p, 0xFFFF);
  EXPECT_EQ(bus::read16(hw->m_GangSktData_p), 0x2);

  // Program page 3 of a different block per DUT, read it back, erase.
  const uint32_t blocks[4] = {10, 11, 12, 13};
  const auto page = Pattern(2112, 0x31);
  Cmd(0x80);
  Address(blocks, 3, 0);
  hw->DataWriteBuff8(page.data(), uint32_t(page.size()));
  Cmd(0x10);
  EXPECT_EQ(WaitReady(750, 0xC0, 0xC1), 0);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(chip(d).raw_page(chip(d).row(blocks[d], 3)), page) << d;
    EXPECT_EQ(chip(d).programmed_rows().size(), d == 1 ? 2u : 1u);
  }

  Cmd(0x00);
  Address(blocks, 3, 0);
  Cmd(0x30);
  ASSERT_EQ(WaitReady(30), 0);
  Cmd(0x00);
  EXPECT_EQ(hw->DataCompareBuff8(page.data(), uint32_t(page.size())), 0);

  Cmd(0x60);
  Address(blocks, 0, 0, true);
  Cmd(0xD0);
  EXPECT_EQ(WaitReady(30000, 0xC0, 0xC1), 0);
  for (int d = 0; d < 4; ++d) {
    EXPECT_FALSE(chip(d).is_programmed(chip(d).row(blocks[d], 3)));
    EXPECT_EQ(chip(d).stats.addressing_faults, 0u);
    EXPECT_EQ(chip(d).stats.busy_violations, 0u);
  }
  EXPECT_TRUE(chip(1).is_programmed(chip(1).row(5, 0)));
}

TEST_F(Transfer, BitCountingBudget) {
  const auto page = Pattern(64, 3);
  ProgramPage(0, 0, page);
  ASSERT_EQ(WaitReady(750), 0);
  chip(1).flip_on_read(0, 10, 0x01);
  chip(1).flip_on_read(0, 20, 0x0C);

  for (int budget : {2, 3}) {
    SCOPED_TRACE(budget);
    ReadPage(0, 0, 0);
    uint32_t rec[4] = {0, 0, 0, 0};
    const uint16_t fail = hw->DataCompareBuff8(page.data(), uint32_t(page.size()), budget, rec);
    if (budget == 2) {
      EXPECT_EQ(fail, 0x2);
      EXPECT_EQ(rec[1], 20u | (3u << 24));
    } else {
      EXPECT_EQ(fail, 0);
      EXPECT_EQ(rec[1], 0u);
    }
    EXPECT_EQ(rec[0] | rec[2] | rec[3], 0u);
  }
  // The plain compare sees the socket that differs at all.
  ReadPage(0, 0, 0);
  EXPECT_EQ(hw->DataCompareBuff8(page.data(), uint32_t(page.size())), 0x2);
}

TEST_F(Transfer, BitCountSaturatesInTheRecord) {
  // An erased page against all-zero data: 8 bits per byte on every socket.
  const std::vector<uint8_t> zeros(64, 0x00);
  ReadPage(0, 0, 0);
  uint32_t rec[4] = {0, 0, 0, 0};
  EXPECT_EQ(hw->DataCompareBuff8(zeros.data(), 64, 254, rec), 0xF);
  // The count passes 254 at byte 31 (256 bits): kept as 255, not wrapped to 0.
  for (uint32_t r : rec) EXPECT_EQ(r, 31u | (255u << 24));
}

TEST_F(Transfer, OddLengthAndUnalignedBuffersKeepBufferOrder) {
  alignas(4) uint8_t buf[16];
  for (int i = 0; i < 16; ++i) buf[i] = uint8_t(0xA0 + i);
  struct Case {
    int offset;
    uint32_t n;
  };
  uint32_t page = 0;
  for (Case c : {Case{0, 8}, Case{0, 3}, Case{1, 8}, Case{3, 5}}) {
    SCOPED_TRACE(testing::Message() << c.offset << "+" << c.n);
    std::vector<uint8_t> data(buf + c.offset, buf + c.offset + c.n);
    ProgramPage(1, page, data);
    ASSERT_EQ(WaitReady(750), 0);
    for (int d = 0; d < 4; ++d) {
      auto raw = chip(d).raw_page(chip(d).row(1, page));
      EXPECT_TRUE(std::equal(data.begin(), data.end(), raw.begin())) << d;
      EXPECT_EQ(raw[c.n], 0xFF);
    }
    ReadPage(1, page, 0);
    EXPECT_EQ(hw->DataCompareBuff8(buf + c.offset, c.n), 0);
    ReadPage(1, page, 0);
    uint32_t rec[4] = {0, 0, 0, 0};
    EXPECT_EQ(hw->DataCompareBuff8(buf + c.offset, c.n, 0, rec), 0);
    ++page;
  }
}

TEST_F(Transfer, SixteenBitTransfersKeepWordOrder) {
  const uint16_t words[5] = {0x1234, 0xABCD, 0x00FF, 0xFF00, 0x5AA5};
  // On the 8-bit devices of this build each word is one data cycle: its low
  // byte; the compare sees the same words in the same order.
  Cmd(0x80);
  Address(2, 0, 0);
  hw->DataWriteBuff16(words, 5);
  Cmd(0x10);
  ASSERT_EQ(WaitReady(750), 0);
  auto raw = chip(0).raw_page(chip(0).row(2, 0));
  EXPECT_EQ(raw[0], 0x34);
  EXPECT_EQ(raw[1], 0xCD);
  EXPECT_EQ(raw[4], 0xA5);
  ReadPage(2, 0, 0);
  const uint16_t expect[5] = {0x34, 0xCD, 0xFF, 0x00, 0xA5};
  EXPECT_EQ(hw->DataCompareBuff16(expect, 5), 0);
  ReadPage(2, 0, 0);
  // Counted over 16 bits: the high bytes 0x12 and 0xAB make 7 bits by word 1.
  bus::write16(sim::map::FPGA_CMP_MASK, 0);
  uint32_t rec[4] = {0, 0, 0, 0};
  EXPECT_EQ(hw->DataCompareBuff16(words, 5, 4, rec), 0xF);
  for (uint32_t r : rec) EXPECT_EQ(r, 1u | (7u << 24));
}

TEST_F(Transfer, LegacyPinsDriveCeThroughTheControlRegister) {
  hw->m_host_p = &host;
  hw->m_bLegacyPins = true;
  hw->InitPins(8, 166, 167, 165, 164);
  EXPECT_EQ(hw->m_dwCleBit, 0x10u);
  EXPECT_EQ(hw->m_dwAleBit, 0x20u);
  EXPECT_TRUE(bus::read16(sim::map::host_reg(sim::map::REG_NAND_CFG)) & 0x100);
  host.set_active_duts(0x5);
  hw->PinSet(8, 1);
  EXPECT_EQ(bus::read32(hw->m_NandCtrl_p) & 0xF, 0xFu);
  hw->PinSet(8, 0);
  EXPECT_EQ(bus::read32(hw->m_NandCtrl_p) & 0xF, 0xAu);
  EXPECT_EQ(ErrorOf([&] { hw->PinSet(8, 2); }).code, 553u);
  // A command reaches only the selected DUTs 0 and 2.
  Cmd(0xFF);
  EXPECT_EQ(chip(0).stats.resets, 1u);
  EXPECT_EQ(chip(2).stats.resets, 1u);
  EXPECT_EQ(chip(1).stats.resets, 0u);
  EXPECT_EQ(ErrorOf([&] { hw->InitPins(8, 166, 167, 165, 189); }).code, 32u);
}

TEST_F(Transfer, PinSettingsOnAStandardFpga) {
  hw->InitPins(8, 10, 9, 160, 189);
  EXPECT_EQ(hw->m_dwAleBit, 0x1u);
  EXPECT_EQ(hw->m_dwCleBit, 0x20000000u);
  EXPECT_EQ(ErrorOf([&] { hw->InitPins(8, 10, 9, 192, 189); }).msg, "unsupported setting for ALE pin");
  EXPECT_EQ(ErrorOf([&] { hw->InitPins(8, 10, 11, 188, 189); }).msg, "unsupported setting for OE pin");
  EXPECT_EQ(ErrorOf([&] { hw->InitPins(8, 11, 9, 188, 189); }).code, 33u);
  hw->InitPins(8, 186, 187, 188, 189);
  EXPECT_EQ(bus::read16(sim::map::host_reg(sim::map::REG_PIN_FUNC)) & 0x0F00, 0x0900);
  EXPECT_EQ(hw->m_dwSwitchMask2, 0x0C000000u);
}

TEST_F(NandHw, AcceleratedPinsAndBusyPollDelay) {
  Init(0xF116, 0);
  hw->InitPins(8, 10, 9, 188, 189);
  EXPECT_EQ(hw->m_dwAleBit, 0x10000000u);
  EXPECT_EQ(hw->m_dwCleBit, 0x20000000u);
  EXPECT_EQ(bus::read32(hw->m_SM_PIN_SWITCH_REG), 0x0E000000u);
  EXPECT_EQ(hw->m_dwSwitchMask2, 0x30000000u);
  EXPECT_EQ(hw->m_dwSwitchMask3, 0x3u);
  EXPECT_EQ(ErrorOf([&] { hw->InitPins(8, 10, 9, 160, 189); }).code, 33u);

  hw->SetFPGADefaults();
  NAND_API_PARMS p = {2112, 5, 8, 2, 1, 10};
  sim::os::clear_debug_output();
  hw->SM_InitNandParameters(&p);
  EXPECT_EQ(bus::read32(hw->m_SM_CONFIG_REG), 0x2315u);
  EXPECT_EQ(bus::read32(hw->m_SM_COUNT_REG), 2112u);
  EXPECT_EQ(bus::read32(hw->m_SM_BUSYWAIT_REG), 480u);
  EXPECT_NE(sim::os::debug_output().find(
                "NandAPI params: PageSize=2112\tNumAddrBytes=5\tTwoByteReadCmd=1\tWaitStates=2\n"),
            std::string::npos);
  p.DataWidth = 12;
  EXPECT_EQ(ErrorOf([&] { hw->SM_InitNandParameters(&p); }).msg, "unsupported data width");
}

TEST_F(NandHw, BusyPollDelayUnsupportedOnOlderRevisions) {
  Init(0xF111, 5);
  NAND_API_PARMS p = {2112, 5, 8, 0, 1, 10};
  sim::os::clear_debug_output();
  hw->SM_InitNandParameters(&p);
  EXPECT_EQ(bus::read32(hw->m_SM_BUSYWAIT_REG), 0xFFFFFFFFu);  // this FPGA has no such register
  EXPECT_EQ(fpga.faults(), 0u);
  EXPECT_NE(sim::os::debug_output().find(
                "*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #10!!!!!\n"),
            std::string::npos);
  EXPECT_EQ(hw->m_dwSecondBufCount, 0x4000u);

  // DUT-specific CE lines.
  bus::write16(sim::map::host_reg(sim::map::REG_MODE), 0x0014);
  hw->ExtPinEnable(true);
  EXPECT_EQ(bus::read32(hw->m_DutCE_p), 0x000F00F0u);
  EXPECT_TRUE(bus::read16(sim::map::host_reg(sim::map::REG_MODE)) & 0x4000);
  hw->ExtPinSet(8, 0, 0x5);
  EXPECT_EQ(bus::read32(hw->m_DutCE_p), 0x000A00F0u);
  EXPECT_EQ(ErrorOf([&] { hw->ExtPinSet(100, 0, 1); }).code, 39u);
  EXPECT_EQ(ErrorOf([&] { hw->ExtPinSet(8, 3, 1); }).code, 39u);
  hw->ExtPinEnable(false);
  EXPECT_FALSE(bus::read16(sim::map::host_reg(sim::map::REG_MODE)) & 0x4000);
}

TEST_F(NandHw, DutSpecificCeNeedsTheFpga) {
  Init(0x0100, 7);
  EXPECT_EQ(ErrorOf([&] { hw->ExtPinEnable(true); }).msg, "assert failed: IsDUTSpecificCESupported()==true");
}

namespace {

class BitErrors : public NandHw {
 protected:
  void SetUp() override {
    NandHw::SetUp();
    host.features["Error bits allowed per sector"] = 2;
  }
  void Table(uint32_t status, std::vector<uint32_t> records) {
    fpga.set_reg(hw->m_SM_BITERR_STATUS_REG, status);
    // The table is the sequencer's: the CPU cannot write it.
    for (size_t r = 0; r < records.size(); ++r)
      for (uint32_t i = 0; i < 4; ++i)
        fpga.set_ram_byte(hw->m_BitErrTable_p + 4 * uint32_t(r) + i, uint8_t(records[r] >> (24 - 8 * i)));
  }
};

}  // namespace

TEST_F(BitErrors, SectorsByStructure) {
  host.features["sector structure for error bits"] = 1;
  Init(0xF116, 0);
  // DUT 0: one bit at byte 2050 (spare of sector 0), two at 2100 (sector 3);
  // DUT 1: three bits at byte 600 (sector 1).
  Table(0x00000303u, {(2050u << 16) | 0x1, (2100u << 16) | 0x2, (600u << 16) | 0x30});
  uint8_t counts[16][4] = {};
  EXPECT_EQ(hw->GetBitErrStatus(counts, 2048, 64), 0x303u);
  EXPECT_EQ(counts[0][0], 1);
  EXPECT_EQ(counts[3][0], 2);
  EXPECT_EQ(counts[1][1], 3);

  // Inactive sockets are not counted; nothing without counts.
  host.set_active_duts(0x1);
  uint8_t again[16][4] = {};
  hw->GetBitErrStatus(again, 2048, 64);
  EXPECT_EQ(again[1][1], 0);
  EXPECT_EQ(hw->GetBitErrStatus(nullptr, 2048, 64), 0x303u);

  // A 16-bit device's records count words: word 300 is byte 600 (sector 1),
  // words 1025 and 1050 are spare bytes 2050 and 2100 (sectors 0 and 3).
  NAND_API_PARMS wide{1056, 5, 16, 0, 1, 0};
  hw->SM_InitNandParameters(&wide);
  host.set_active_duts(0xF);
  Table(0x00000303u, {(1025u << 16) | 0x1, (1050u << 16) | 0x2, (300u << 16) | 0x30});
  uint8_t words[16][4] = {};
  hw->GetBitErrStatus(words, 2048, 64);
  EXPECT_EQ(words[0][0], 1);
  EXPECT_EQ(words[3][0], 2);
  EXPECT_EQ(words[1][1], 3);
}

TEST_F(BitErrors, RecordsOutsideTheSectorTableAreIgnored) {
  host.features["sector structure for error bits"] = 0;
  Init(0xF117, 0);
  // Byte 9000 / 528 = sector 17: outside the 16-sector table.
  Table(0x00000002u, {(9000u << 16) | 0x1, (100u << 16) | 0x1});
  uint8_t counts[17][4] = {};
  hw->GetBitErrStatus(counts, 2048, 64);
  EXPECT_EQ(counts[0][0], 1);
  for (int s = 1; s < 17; ++s) EXPECT_EQ(counts[s][0], 0) << s;
}

TEST_F(BitErrors, AutoSizeSectors) {
  host.features["sector structure for error bits"] = 2;
  Init(0xF116, 0);
  // 2112 / 4 = 528-byte sectors; byte 1100 is sector 2.
  Table(0x00000001u, {(1100u << 16) | 0x1});
  uint8_t counts[16][4] = {};
  hw->GetBitErrStatus(counts, 2048, 64);
  EXPECT_EQ(counts[2][0], 1);
  // A page without a whole sector does not divide by zero.
  uint8_t small[16][4] = {};
  Table(0x00000001u, {(100u << 16) | 0x1});
  hw->GetBitErrStatus(small, 256, 8);
  EXPECT_EQ(small[0][0], 1);
}
