/*
 * Drives one simulated NAND chip with raw command, address and data cycles and checks its data,
 * status bytes and counters. The helpers send whole program, read, erase and feature sequences.
 * The chip's busy time runs on the simulated clock, so nothing finishes until a test or the status
 * poll advances it.
 */
#include "sim/SimNand.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/SimOS.h"

namespace {

// One device driven cycle by cycle, as the FPGA drives it.
class Nand : public ::testing::Test {
 protected:
  sim::SimNand chip;
  void SetUp() override { chip.set_vcc(true); }
  // Column goes first, then row, low byte first: row 4096 * 64 = 0x40000 is sent as 0x00, 0x00,
  // 0x04.
  void Addr5(uint32_t row, uint32_t col) {
    chip.address(uint8_t(col));
    chip.address(uint8_t(col >> 8));
    chip.address(uint8_t(row));
    chip.address(uint8_t(row >> 8));
    chip.address(uint8_t(row >> 16));
  }
  // Leaves the chip in status output, so the caller's next read_data() is the status byte. Polling
  // stops after 100000 tries without failing the test.
  void WaitReady() {
    chip.command(0x70);
    for (int i = 0; i < 100000 && !(chip.read_data() & 0x40); ++i) sim::os::advance_us(1);
  }
  uint8_t Program(uint32_t row, const std::vector<uint8_t>& data, uint32_t col = 0) {
    chip.command(0x80);
    Addr5(row, col);
    for (uint8_t b : data) chip.write_data(b);
    chip.command(0x10);
    WaitReady();
    return uint8_t(chip.read_data());
  }
  std::vector<uint8_t> Read(uint32_t row, uint32_t col, size_t n) {
    chip.command(0x00);
    Addr5(row, col);
    chip.command(0x30);
    WaitReady();
    // The wait left status output selected; this second 0x00 returns to the page data at the
    // column set above.
    chip.command(0x00);
    std::vector<uint8_t> v;
    for (size_t i = 0; i < n; ++i) v.push_back(uint8_t(chip.read_data()));
    return v;
  }
  uint8_t Erase(uint32_t block) {
    // Erase takes row cycles only. Block 1 starts at row 64 and covers rows 64 to 127.
    const uint32_t row = block * 64;
    chip.command(0x60);
    chip.address(uint8_t(row));
    chip.address(uint8_t(row >> 8));
    chip.address(uint8_t(row >> 16));
    chip.command(0xD0);
    WaitReady();
    return uint8_t(chip.read_data());
  }
  // Does not wait for the feature to take effect; callers advance the clock by 1 us before going
  // on.
  void SetEcc(bool on) {
    chip.command(0xEF);
    chip.address(0x90);
    for (uint8_t p : {uint8_t(on ? 0x08 : 0x00), uint8_t(0), uint8_t(0), uint8_t(0)}) chip.write_data(p);
  }
};

}  // namespace

TEST_F(Nand, ProgramAndsEraseRestoresAndStorageIsSparse) {
  EXPECT_EQ(Program(70, {0xF0, 0x3C}), 0xE0);
  EXPECT_EQ(Program(70, {0x0F, 0xFF, 0x7F}), 0xE0);
  // Programming only clears bits: 0xF0 & 0x0F = 0x00, 0xFF & 0x7F = 0x7F, and the untouched fourth
  // byte stays 0xFF.
  EXPECT_EQ(Read(70, 0, 4), (std::vector<uint8_t>{0x00, 0x3C, 0x7F, 0xFF}));
  EXPECT_EQ(Read(70, 1, 1), (std::vector<uint8_t>{0x3C}));
  EXPECT_EQ(chip.stored_pages(), 1u);
  EXPECT_EQ(Erase(1), 0xE0);
  EXPECT_EQ(chip.stored_pages(), 0u);
  EXPECT_EQ(Read(70, 0, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
  // Full-size devices cost nothing while erased.
  std::vector<sim::SimNand> four(4);
  for (auto& c : four) EXPECT_EQ(c.stored_pages(), 0u);
}

TEST_F(Nand, StatusReadResumesAtTheColumnThatWasSet) {
  Program(5, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(Read(5, 2, 2), (std::vector<uint8_t>{3, 4}));
  chip.command(0x70);
  EXPECT_EQ(chip.read_data() & 0x40, 0x40);
  chip.command(0x00);
  // The two reads had moved on to column 4, yet output restarts at column 2, which holds 3.
  EXPECT_EQ(chip.read_data(), 3);
}

TEST_F(Nand, BusyFollowsSimulatedTime) {
  chip.command(0x80);
  Addr5(0, 0);
  chip.write_data(0);
  chip.command(0x10);
  chip.command(0x70);
  EXPECT_EQ(chip.read_data() & 0x40, 0);
  chip.command(0x00);  // ignored while busy
  EXPECT_EQ(chip.stats.busy_violations, 1u);
  sim::os::advance_us(sim::NandTiming::tPROG_us);
  EXPECT_EQ(chip.status(), 0xE0);
  chip.stuck_busy = true;
  EXPECT_EQ(chip.status() & 0x40, 0);
  sim::os::advance_us(1000000);
  EXPECT_EQ(chip.status() & 0x40, 0);
}

TEST_F(Nand, IgnoredWithoutVccOrWithCeHighAndWriteProtect) {
  chip.set_ce(false);
  chip.command(0xFF);
  EXPECT_EQ(chip.read_data(), 0x00FF);
  chip.set_ce(true);
  chip.set_vcc(false);
  chip.command(0x90);
  EXPECT_EQ(chip.stats.commands, 0u);
  // The command and the read with CE high, plus the command without Vcc.
  EXPECT_EQ(chip.stats.ignored_cycles, 3u);
  chip.set_vcc(true);
  chip.set_write_protect(true);
  // Ready (0x40) and failed (0x01), with bit 0x80 clear because of the write protection.
  EXPECT_EQ(Program(0, {0}), 0x61);
  EXPECT_EQ(Erase(0), 0x61);
  EXPECT_EQ(chip.stored_pages(), 0u);
}

TEST_F(Nand, InjectedFailuresAndAddressingFaults) {
  chip.program_fail_rows.insert(9);
  chip.erase_fail_blocks.insert(3);
  EXPECT_EQ(Program(9, {0}), 0xE1);
  EXPECT_EQ(Program(10, {0}), 0xE0);
  EXPECT_EQ(Erase(3), 0xE1);
  EXPECT_EQ(chip.stats.addressing_faults, 0u);
  EXPECT_EQ(Program(4096 * 64, {0}), 0xE1);  // one block beyond the device
  EXPECT_EQ(chip.stats.addressing_faults, 1u);
  // Only row 10 is stored; neither failed program leaves a page.
  EXPECT_EQ(chip.stored_pages(), 1u);
}

TEST_F(Nand, ReadIdAndFeatures) {
  chip.command(0x90);
  chip.address(0x00);
  std::vector<uint16_t> id;
  for (int i = 0; i < 5; ++i) id.push_back(chip.read_data());
  EXPECT_EQ(id, (std::vector<uint16_t>{0x2C, 0xDC, 0x90, 0x95, 0x56}));
  SetEcc(true);
  sim::os::advance_us(1);
  chip.command(0xEE);
  chip.address(0x90);
  sim::os::advance_us(1);
  EXPECT_EQ(chip.read_data(), 0x08);
  EXPECT_EQ(chip.read_data(), 0x00);
  EXPECT_TRUE(chip.ecc_enabled());
  chip.command(0xFF);  // reset keeps the array mode
  EXPECT_TRUE(chip.ecc_enabled());
}

TEST_F(Nand, OnChipEccParityAndCorrection) {
  SetEcc(true);
  sim::os::advance_us(1);
  std::vector<uint8_t> page(2048);
  for (size_t i = 0; i < page.size(); ++i) page[i] = uint8_t(i * 13);
  Program(64, page);
  EXPECT_TRUE(chip.programmed_with_ecc(64));
  auto raw = chip.raw_page(64);
  for (int s = 0; s < 4; ++s) {
    bool parity = false;
    // Bytes 8 to 15 of each sector's 16 spare bytes hold the parity.
    for (int i = 8; i < 16; ++i) parity |= raw[2048 + 16 * s + i] != 0xFF;
    EXPECT_TRUE(parity) << s;
    EXPECT_EQ(raw[2048 + 16 * s], 0xFF);  // mark bytes stay unprogrammed
  }
  // The same data gives the same parity.
  sim::SimNand twin;
  twin.set_vcc(true);
  // The helpers act on chip, so the swap makes them drive the blank device, which needs ECC
  // switched on again.
  std::swap(chip, twin);
  SetEcc(true);
  sim::os::advance_us(1);
  Program(64, page);
  EXPECT_EQ(chip.raw_page(64), raw);

  chip.flip_on_read(64, 10, 0x0F);   // four bits in sector 0: corrected
  chip.flip_on_read(64, 600, 0x1F);  // five in sector 1: not
  auto back = Read(64, 0, 2048);
  EXPECT_EQ(back[10], page[10]);
  // An uncorrectable sector comes back as read: 0x78 ^ 0x1F = 0x67.
  EXPECT_EQ(back[600], uint8_t(page[600] ^ 0x1F));
  chip.command(0x70);
  EXPECT_EQ(chip.read_data() & 0x01, 0x01);
  SetEcc(false);
  sim::os::advance_us(1);
  // The injected flips persist across reads, so with ECC off byte 10 shows them: 0x82 ^ 0x0F =
  // 0x8D.
  EXPECT_EQ(Read(64, 10, 1)[0], uint8_t(page[10] ^ 0x0F));
  Program(128, {1, 2});
  EXPECT_FALSE(chip.programmed_with_ecc(128));
}

TEST_F(Nand, OtpAreaThroughItsEntryCommands) {
  chip.otp_entry = {0x29, 0x17};
  chip.command(0x29);
  chip.command(0x17);
  EXPECT_TRUE(chip.otp_mode());
  EXPECT_EQ(Program(2, {0x12}), 0xE0);
  EXPECT_EQ(Read(2, 0, 1)[0], 0x12);
  EXPECT_EQ(chip.raw_otp_page(2)[0], 0x12);
  // OTP pages are kept apart from the array, so row 2 there is still erased after the reset leaves
  // OTP mode.
  EXPECT_EQ(chip.stored_pages(), 0u);
  chip.command(0xFF);
  WaitReady();
  EXPECT_FALSE(chip.otp_mode());
  EXPECT_EQ(Read(2, 0, 1)[0], 0xFF);
}
