// The sequencer, page-buffer and mass-storage operations of the FPGA access
// layer against the simulated FPGA and devices.
#include <gtest/gtest.h>

#include <vector>

#include "algorithm/AlgorithmTypes.h"
#include "sim/SimOS.h"
#include "tests/nandhw/NandHwFixture.h"

namespace {

struct FpgaKind {
  uint16_t version;
  uint8_t revision;
  const char* name;
};
void PrintTo(const FpgaKind& k, std::ostream* os) { *os << k.name; }

class Sequencer : public NandHw, public ::testing::WithParamInterface<FpgaKind> {
 protected:
  void SetUp() override {
    NandHw::SetUp();
    Init(GetParam().version, GetParam().revision);
    // In the algorithm's order: the defaults clear the pin switch that
    // InitPins sets for the sequencer.
    hw->SetFPGADefaults();
    NAND_API_PARMS p{2112, 5, 8, 0, 1, 0};
    hw->SM_InitNandParameters(&p);
    InitDevicePins();
    PowerUp();
    hw->SM_Clear();
    hw->SM_SetSwitchMask(2, 1);
  }
  // Address record of page `page` in block `block[d]` per DUT.
  static void Record(const uint32_t block[4], uint32_t page, uint32_t rec[5]) {
    for (int w = 0; w < 5; ++w) rec[w] = 0;
    for (int d = 0; d < 4; ++d) {
      const uint32_t row = block[d] * 64 + page;
      for (int k = 0; k < 3; ++k) rec[2 + k] |= ((row >> (8 * k)) & 0xFF) << (8 * d);
    }
  }
  static std::vector<uint8_t> Page(uint8_t seed) {
    std::vector<uint8_t> v(2112);
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(seed + i * 7 + (i >> 8));
    return v;
  }
  void Program(const uint32_t block[4], uint32_t page, const std::vector<uint8_t>& data, bool buffer1) {
    uint32_t rec[5];
    Record(block, page, rec);
    hw->SM_SetNandAddr(rec, buffer1);
    hw->CopyData2BRAM(data.data(), buffer1, uint32_t(data.size()));
    hw->SM_DataWriteBuff8(uint32_t(data.size()), buffer1);
  }
  void Compare(const uint32_t block[4], uint32_t page, const std::vector<uint8_t>& data, bool buffer1) {
    uint32_t rec[5];
    Record(block, page, rec);
    hw->SM_SetNandAddr(rec, buffer1);
    hw->CopyData2BRAM(data.data(), buffer1, uint32_t(data.size()));
    hw->SM_DataCompareBuff8(uint32_t(data.size()), buffer1, true);
  }
};

// Program and compare through both page buffers, per-socket addresses, a
// flipped bit, a failing page, interleaved verify and timeouts.
TEST_P(Sequencer, ProgramsComparesAndReportsPerSocket) {
  const uint32_t blocks[4] = {3, 4, 5, 6};
  const auto a = Page(1), b = Page(2);
  Program(blocks, 0, a, false);
  EXPECT_EQ(hw->SM_ProgData_GetResult(), 0);
  Program(blocks, 1, b, true);
  EXPECT_EQ(hw->SM_ProgData_GetResult(), 0);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(prog.chip(d).raw_page(prog.chip(d).row(blocks[d], 0)), a) << d;
    EXPECT_EQ(prog.chip(d).raw_page(prog.chip(d).row(blocks[d], 1)), b) << d;
  }
  EXPECT_EQ(fpga.cycles_while_routed, 0u);

  // Compare: a match, then two bits off on DUT 2 at byte 100.
  Compare(blocks, 1, b, false);
  EXPECT_EQ(hw->SM_VerData_GetResult(), 0);
  prog.chip(2).flip_on_read(prog.chip(2).row(blocks[2], 1), 100, 0x81);
  Compare(blocks, 1, b, true);
  EXPECT_EQ(hw->SM_VerData_GetResult(), 0x04);
  const bool table = GetParam().version == 0xF116 || GetParam().version == 0xF117;
  EXPECT_EQ(bus::read32(sim::SimFpga::SM_BITERR_STATUS), table ? 2u << 16 : 2u << 8);
  if (table) {
    EXPECT_EQ(bus::read32(sim::SimFpga::BITERR_TABLE), (100u << 16) | (2u << 8));
  }

  // A page whose status shows FAIL on DUT 1 is a failure, not a success.
  prog.chip(1).program_fail_rows.insert(prog.chip(1).row(blocks[1], 2));
  Program(blocks, 2, a, false);
  EXPECT_EQ(hw->SM_ProgData_GetResult(), 0x02);
  // Interleaved verify: DUT 3 reads back a flipped bit.
  prog.chip(3).flip_on_read(prog.chip(3).row(blocks[3], 3), 7, 0x10);
  hw->SM_SetInterleavedVerify(true);
  Program(blocks, 3, a, true);
  EXPECT_EQ(hw->SM_ProgData_GetResult(), 0x08);
  hw->SM_SetInterleavedVerify(false);

  // DUTs 0 and 2 never report ready to the sequencer.
  fpga.seq_timeout_duts = 0x5;
  Compare(blocks, 0, a, false);
  EXPECT_EQ(hw->SM_VerData_GetResult(), 0x55);
  EXPECT_EQ(NANDHardwareAPI::ResultSockets(0x55), 0x5);
  fpga.seq_timeout_duts = 0;
  // Pins not routed to the sequencer: nothing reaches the devices.
  hw->SM_ResetSwitchMask();
  Program(blocks, 5, a, false);
  EXPECT_EQ(hw->SM_ProgData_GetResult(), 0xFF & (0xF * 0x11));
  EXPECT_FALSE(prog.chip(0).is_programmed(prog.chip(0).row(blocks[0], 5)));
}

INSTANTIATE_TEST_SUITE_P(Kinds, Sequencer,
                         ::testing::Values(FpgaKind{0xF110, 3, "F110rev3"}, FpgaKind{0xF111, 5, "F111rev5"},
                                           FpgaKind{0xF116, 0, "F116"}, FpgaKind{0xF117, 0, "F117"}),
                         [](const ::testing::TestParamInfo<FpgaKind>& i) {
                           return std::string(i.param.name);
                         });

// A streamed page starts anywhere in the page-buffer FPGA's page RAM (the
// start address wrapping); the address set is the one of the buffer the
// operation names, whatever the start address.
TEST_F(NandHw, PageBufferOpStartsAnywhereWithTheAddressSetOfItsBuffer) {
  Init(0xF117, 0);
  hw->SetFPGADefaults();
  NAND_API_PARMS parms{2112, 5, 8, 0, 1, 0};
  hw->SM_InitNandParameters(&parms);
  InitDevicePins();
  PowerUp();
  hw->SM_Clear();
  hw->SM_SetSwitchMask(2, 1);
  struct Start {
    uint32_t page, bramAddr;
    bool buffer1;
  } starts[] = {{0, 2 * 2112, false}, {1, 3 * 2112, true}, {2, 0x4800 - 64, false}};
  for (const Start& st : starts) {
    uint32_t rec[5] = {0, 0, st.page * 0x01010101u, 0, 0};  // block 0 on every DUT
    hw->SM_SetNandAddr(rec, st.buffer1);
    for (uint32_t i = 0; i < 2112; ++i)
      fpga.set_ram_byte(sim::SimFpga::VZ_PAGE_RAM + (st.bramAddr + i) % 0x4800, uint8_t(st.page * 31 + i));
    hw->VZ_StartOp(AlgorithmTypes::DEV_OP_PROGRAM, 2112, st.bramAddr, true, false, st.buffer1);
    EXPECT_EQ(hw->SM_ProgData_GetResult(), 0) << st.page;
  }
  for (int d = 0; d < 4; ++d)
    for (const Start& st : starts) {
      const std::vector<uint8_t> got = prog.chip(d).raw_page(prog.chip(d).row(0, st.page));
      ASSERT_EQ(got.size(), 2112u);
      for (uint32_t i = 0; i < 2112; ++i) ASSERT_EQ(got[i], uint8_t(st.page * 31 + i)) << d << " " << st.page;
    }
}

// The sequencer's page buffers lie where the access layer writes them.
TEST(SequencerBuffers, LayoutByFpga) {
  struct Case {
    uint16_t v;
    uint8_t r;
    bus::addr_t buffer1;
  } cases[] = {{0xF110, 3, sim::SimFpga::PAGE_RAM + 0x1000},
               {0xF111, 4, sim::SimFpga::PAGE_RAM2},
               {0xF117, 0, sim::SimFpga::VZ_PAGE_RAM + 0x2400}};
  for (const auto& c : cases) {
    // Only the addresses: no self test needed.
    NANDHardwareAPI api;
    api.m_usFPGAVersion = c.v;
    api.m_ucFPGARevision = c.r;
    const bool vz = c.v == 0xF117;
    api.m_FPGA_BRAM_p = vz ? sim::SimFpga::VZ_PAGE_RAM : sim::SimFpga::PAGE_RAM;
    api.m_FPGA_BRAM3_p = vz ? sim::SimFpga::VZ_PAGE_RAM + 0x2400 : sim::SimFpga::PAGE_RAM2;
    sim::SimProgrammer prog;
    prog.fpga->set_version(c.v, c.r);
    const uint8_t page[6] = {1, 2, 3, 4, 5, 6};
    api.CopyData2BRAM(page, true, 6);
    EXPECT_EQ(prog.fpga->ram_byte(c.buffer1), 1) << c.v;
    EXPECT_EQ(prog.fpga->ram_byte(c.buffer1 + 5), 6) << c.v;
    EXPECT_EQ(prog.fpga->ram_byte(c.buffer1 + 6), 0xFF) << c.v;  // the partial word is padded
  }
}

// Hangs and a stopped counter end in errors, not in endless loops.
TEST_F(NandHw, SequencerThatNeverEndsAndStoppedCounter) {
  Init(0xF111, 5);
  InitDevicePins();
  hw->SetFPGADefaults();
  fpga.seq_hang = true;
  hw->SM_DataCompareBuff8(16, false, true);
  EXPECT_EQ(hw->SM_VerData_GetResult(), 0xFF);
  EXPECT_EQ(bus::read32(sim::SimFpga::SM_CTRL) & 0xFF, 0u);  // the reset pulse ended it
  fpga.counter_frozen = true;
  const auto e = ErrorOf([&] { hw->SM_Clear(); });
  EXPECT_EQ(e.code, 32u);
  EXPECT_EQ(e.msg, "Clear: free-running counter stopped");
  fpga.counter_frozen = false;
  EXPECT_EQ(ErrorOf([&] { hw->VZ_SetBRAM_Mux(1); }).msg, "assert failed: false");
}

// The page-buffer FPGA's loader and the host's image stream, as the
// simulated host's header states the contract.
class Loader : public NandHw {
 protected:
  void SetUp() override {
    NandHw::SetUp();
    host.image.resize(64 * 1024);
    for (size_t i = 0; i < host.image.size(); ++i) host.image[i] = uint8_t(i * 13 + (i >> 9));
    Init(0xF117, 0);
  }
  uint8_t Ram(uint32_t addr) { return fpga.ram_byte(sim::SimFpga::LOADER_WINDOW + addr % 0x4800); }
};

TEST_F(Loader, PreloadSeekLoadsWrapAndWindowEnd) {
  uint64_t a = 0, pos = 99, c = 0;
  ASSERT_TRUE(host.MassStorageCtrl(1, &a, &pos, &c));
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(pos, 0u);
  EXPECT_EQ(c, host.image.size());
  EXPECT_EQ(Ram(0), host.image[0]);
  EXPECT_EQ(Ram(8191), host.image[8191]);

  uint64_t to = 1024;
  ASSERT_TRUE(host.MassStorageCtrl(3, nullptr, &to, nullptr));
  EXPECT_EQ(Ram(0), host.image[1024]);
  hw->SD_MassStorageWaitDone();
  hw->VZ_MassStorageSetAddrWrapMode(true);
  hw->VZ_MassStorageSetBRAMAddr(8192);
  EXPECT_EQ(bus::read32(sim::SimFpga::MS_BRAM_ADDR), 16384u);
  // 24 units: 12 KiB past the preload wrap around the 18 KiB page RAM.
  for (int i = 0; i < 3; ++i) {
    hw->SD_MassStorageWaitDone();
    hw->SD_MassStorageLoad(8);
  }
  hw->SD_MassStorageWaitDone();
  EXPECT_EQ(fpga.loader_units, 24u);
  for (uint32_t off : {8192u, 0x4800u - 1, 0x4800u, 8192u + 24 * 512 - 1})
    EXPECT_EQ(Ram(off), host.image[1024 + off]) << off;
  EXPECT_EQ(fpga.loader_addr(), (8192u + 24 * 512) % 0x4800);

  // The CPU reads the page RAM through the loader window, wrapping.
  uint8_t two[8];
  hw->VZ_CopyBRAMBuffer(two, 8, 0x4800 - 4, true);
  EXPECT_EQ(two[3], Ram(0x4800 - 1));
  EXPECT_EQ(two[4], Ram(0));
  EXPECT_EQ(bus::read32(sim::SimFpga::MS_LEN1), 8u);
  EXPECT_EQ(ErrorOf([&] { hw->VZ_CopyBRAMBuffer(two, 6, 0, false); }).msg, "assert failed: (nBytes%4)==0");
  EXPECT_EQ(ErrorOf([&] { hw->VZ_CopyBRAMBuffer(two, 4, 2, false); }).msg, "assert failed: (byte_addr%4)==0");

  // End of the window: the stream continues at its end.
  uint64_t reached = 1024 + 24 * 512, loaded = 24 * 512;
  ASSERT_TRUE(host.MassStorageCtrl(2, nullptr, &reached, &loaded));
  EXPECT_EQ(host.ms_report_mismatches, 0);
  EXPECT_EQ(host.ms_position, 1024u + 24 * 512 + 8192);
  EXPECT_EQ(Ram(0), host.image[1024 + 24 * 512 + 8192]);
  // A report that does not match what was fetched is noticed.
  reached = 5;
  host.MassStorageCtrl(2, nullptr, &reached, &loaded);
  EXPECT_EQ(host.ms_report_mismatches, 1);
  // Seeks past the image fail.
  to = host.image.size() + 1;
  EXPECT_FALSE(host.MassStorageCtrl(3, nullptr, &to, nullptr));
}

TEST_F(Loader, ErrorsAndBusy) {
  hw->VZ_MassStorageSetAddrWrapMode(false);
  hw->VZ_MassStorageSetBRAMAddr(0x4800 - 512);
  hw->SD_MassStorageLoad(2);  // the second unit would pass the end without wrap
  EXPECT_EQ(ErrorOf([&] { hw->SD_MassStorageWaitDone(); }).code, 553u);
  hw->VZ_MassStorageSetAddrWrapMode(true);
  fpga.loader_busy_reads = 1000000;
  hw->VZ_MassStorageSetBRAMAddr(0);
  hw->SD_MassStorageLoad(1);
  EXPECT_EQ(ErrorOf([&] { hw->SD_MassStorageLoad(1); }).code, 553u);
  EXPECT_EQ(ErrorOf([&] { hw->VZ_MassStorageSetBRAMAddr(0); }).msg, "SM_BUSY\n");
  EXPECT_EQ(ErrorOf([&] { hw->SD_MassStorageWaitDone(); }).code, 553u);
  fpga.loader_busy_reads = 0;
  hw->SD_MassStorageWaitDone();
  EXPECT_EQ(hw->VZ_MassStorageGetCurrentBRAMBuffer(), 0);
  hw->SD_MassStorageLoad(true);
  EXPECT_EQ(hw->VZ_MassStorageGetCurrentBRAMBuffer(), 1);
  hw->VZ_Reset();
  EXPECT_EQ(bus::read32(sim::SimFpga::MS_CTRL) & 0x3F800000u, 15u << 24);
}

}  // namespace
