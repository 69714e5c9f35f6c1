// The image operations on the simulated programmer: the module is loaded
// through its handshake, powered up with scheme 1 (or the image test
// scheme), and an image is programmed, verified and read window by window.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "algorithm/StdNand.h"
#include "devices/MTI_29F4G08ABADA_TSOP48_W7741.h"
#include "loadmodule/lm_alg.h"
#include "platform/LM_Phapi.h"
#include "sim/SimProgrammer.h"
#include "tests/TestSupport.h"
#include "tests/algorithm/ImageScheme.h"
#include "tests/algorithm/TestScheme.h"
#include "tests/devices/SkipTestDevices.h"

class ImageOpsTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kPages = 64;
  static constexpr uint32_t kPageBytes = 2112;
  static constexpr uint32_t kBlockBytes = kPages * kPageBytes;

  sim::SimProgrammer prog;
  sim::SimHost& host = prog.host;
  sim::SimFpga& fpga = *prog.fpga;
  QuarnAlgorithm* view = nullptr;
  StdNand* alg = nullptr;
  std::set<uint32_t> bad[4];  // factory bad blocks per DUT
  bool wide = false;          // the device is this build's on a 16-bit bus

  void SetUp() override {
    LM_Phapi::LMRegisterAPI(&host);
    host.features["Bad block handling type"] = 1;
    // The test schemes' answers start as configured by no test.
    TestScheme() = TestSchemeConfig{};
    ImageScheme() = ImageSchemeConfig{};
  }
  // A test that loads another device definition leaves this build's to the next.
  void TearDown() override { LmAlgSetCreator(&AlgoCreate); }

  // The device definition and the chips of the 16-bit device (before
  // Start): the same pages, of 1024 + 32 words.
  void UseWideDevice() {
    wide = true;
    LmAlgSetCreator(skipdevice::CreatorOf(skipdevice::kWide16));
    auto store = std::make_shared<sim::PageStore>();
    for (int d = 0; d < 4; ++d) {
      prog.chips[d] = std::make_unique<sim::SimNand>(skipdevice::Chips(skipdevice::kWide16), store);
      fpga.attach_chip(d, prog.chips[d].get());
    }
  }

  sim::SimNand& chip(int dut) { return prog.chip(dut); }
  void MarkBad(int dut, uint32_t block) {
    chip(dut).mark_bad(block);
    bad[dut].insert(block);
  }

  // Image bytes: a pattern per block, page and byte; the spare byte at the
  // bad-block mark position stays 0xFF (on a 16-bit device the mark word).
  static uint8_t Pattern(uint32_t block, uint32_t page, uint32_t byte) {
    if (byte == 2048) return 0xFF;
    return uint8_t((block * 37 + page * 11 + byte * 7 + (byte >> 8)) & 0xFF);
  }
  void MakeImage(uint32_t blocks) {
    host.image.assign(size_t(blocks) * kBlockBytes, 0);
    for (uint32_t b = 0; b < blocks; ++b)
      for (uint32_t p = 0; p < kPages; ++p)
        for (uint32_t k = 0; k < kPageBytes; ++k)
          host.image[(size_t(b) * kPages + p) * kPageBytes + k] = wide && k == 2049 ? 0xFF : Pattern(b, p, k);
  }
  uint8_t* ImagePage(uint32_t block, uint32_t page) {
    return host.image.data() + (size_t(block) * kPages + page) * kPageBytes;
  }

  void Start() {
    view = prog.Load();
    ASSERT_NE(view, nullptr);
    alg = StdNand::FromQuarn(view);
    ASSERT_EQ(alg->Initialize(), 0);
    alg->PowerUp();
  }

  // A window of blocks [first, first + count) over `data` (the host's image
  // when null).
  ImagePageInfo Window(uint32_t first, uint32_t count, uint8_t* data = nullptr) {
    ImagePageInfo w{};
    const size_t off = size_t(first) * kBlockBytes;
    w.beg_data_p = data != nullptr ? data : host.image.data() + off;
    w.end_data_p = w.beg_data_p + size_t(count) * kBlockBytes - 1;
    w.img_offset_lo = uint32_t(off);
    w.start_sector = first;
    w.num_sectors = count;
    w.b15 = 1;
    w.h16 = w.h18 = 1;
    w.data_source = 1;
    w.ms_offset_hi = w.ms_offset_lo = 0xFFFFFFFFu;
    return w;
  }

  // The physical block of logical block `logical` on DUT d with bad blocks
  // skipped.
  uint32_t Phys(int d, uint32_t logical) const {
    uint32_t b = 0;
    for (uint32_t n = 0;; ++b) {
      if (bad[d].count(b)) continue;
      if (n++ == logical) return b;
    }
  }
  uint32_t Row(uint32_t block, uint32_t page = 0) const { return block * kPages + page; }

  // The row of DUT d holds the image page `page` (kPageBytes from there):
  // the image holds a 16-bit word's high byte first, the device its low
  // byte.
  bool ChipHolds(int d, uint32_t row, const uint8_t* page) {
    const std::vector<uint8_t> got = chip(d).raw_page(row);
    if (got.size() != kPageBytes) return false;
    for (uint32_t k = 0; k < kPageBytes; ++k)
      if (got[k] != page[wide ? k ^ 1u : k]) return false;
    return true;
  }
  // Every page of logical blocks [first, first + count) sits in its
  // physical block on every DUT, exactly as the image holds it.
  void ExpectChipsHold(uint32_t first, uint32_t count) {
    for (int d = 0; d < 4; ++d)
      for (uint32_t b = first; b < first + count; ++b)
        for (uint32_t p = 0; p < kPages; ++p)
          ASSERT_TRUE(ChipHolds(d, Row(Phys(d, b), p), ImagePage(b, p)))
              << "DUT " << d << " block " << b << " page " << p;
  }

  static sim::HostException ErrorOf(const std::function<void()>& f) { return testsupport::ErrorOf(f); }
  bool Logged(const std::string& text) const { return testsupport::LogHas(host, text); }
  std::vector<sim::SocketFailure> FailuresOf(AlgorithmTypes::DEV_OP_E op) const {
    return testsupport::FailuresOf(host, op);
  }
};
