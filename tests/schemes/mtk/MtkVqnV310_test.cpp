// "MTK VQN/PX4/RM8 Style V310" (232) on the scheme bench: the layout read
// from the IM file header per socket with bad blocks that differ per socket,
// every page it hands out (the 528-byte sector format, the BRLYT, CBR, list,
// space and block-table pages with their BCH-4 parity, the remark block)
// byte for byte, the header's refusals and the socket failures.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bbm/codec/MtkSectorCode.h"
#include "schemes/mtk/BBMgr_MTK_VQN_V310.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/mtk/MtkTestSupport.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using namespace mtktest;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;

namespace {

Geometry Small() { return Geometry{"mtk 2048+64 x8, 4 pages", 1024, 4, 2048, 64, 8, 40, 0}; }

// One list entry: first block, blocks, flags, reserve.
struct Entry {
  uint32_t first, count, flags, reserve;
};

// The IM file of the cases: boot entries at 1 (2 blocks, reserve 3) and 3;
// the CBR area at 4 (4 positions, one normal CBR block, so blocks 4..5), code
// image 1 at 6 (3 blocks, a block table, reserve 5) and code image 2 at 9 (2
// blocks, its table block placed last); the control list names the even
// blocks 0, 2, .. 78.
struct Im {
  uint32_t pageSize = 2048, blockSize = 8, ioWidth = 8, featureSet = 0, fdmVer = 0x0500, eccVer = 3, imexVer = 1;
  std::vector<Entry> boot = {{1, 2, 0, 3}, {3, 1, 0, 0}};
  std::vector<Entry> images = {{4, 4, 0, 0}, {6, 3, 1, 5}, {9, 2, 0x40, 0}};
  std::vector<uint32_t> ctrl;
  uint32_t bootAt = 64, imagesAt = 160, ctrlAt = 512, normalCbr = 1, ctrlCount = 0;  // 0: the list's size
  Im() {
    for (uint32_t p = 0; p < 40; ++p) ctrl.push_back(2 * p);
  }
};

void WriteIm(SchemeBench& b, const Im& im) {
  uint8_t* h = b.ImagePage(0, 0);
  std::memset(h, 0, 2048);
  Le16(h, im.pageSize);
  Le16(h + 2, im.blockSize);
  h[8] = uint8_t(im.ioWidth);
  h[9] = uint8_t(im.featureSet);
  Le16(h + 12, im.fdmVer);
  Le16(h + 14, im.eccVer);
  Le32(h + 16, im.imexVer);
  Le32(h + 32, im.bootAt);
  Le32(h + 36, im.imagesAt);
  Le32(h + 40, im.ctrlAt);
  Le16(h + 44, uint32_t(im.boot.size()));
  Le16(h + 46, uint32_t(im.images.size()));
  auto put = [&](uint32_t at, const std::vector<Entry>& l) {
    if (at + 16 * l.size() > 2048) return;  // a list the header points past
    for (size_t i = 0; i < l.size(); ++i) {
      Le32(h + at + 16 * i, l[i].first);
      Le32(h + at + 16 * i + 4, l[i].count);
      Le32(h + at + 16 * i + 8, l[i].flags);
      Le32(h + at + 16 * i + 12, l[i].reserve);
    }
  };
  put(im.bootAt, im.boot);
  put(im.imagesAt, im.images);
  Le32(h + im.ctrlAt, im.ctrlCount != 0 ? im.ctrlCount : uint32_t(im.ctrl.size()));
  for (size_t i = 0; i < im.ctrl.size(); ++i) Le32(h + im.ctrlAt + 4 + 4 * i, im.ctrl[i]);
  Le32(b.ImagePage(im.images[0].first, 0) + 20, im.normalCbr);
}

void Make(SchemeBench& b, const Im& im = Im{}) {
  WriteIm(b, im);
  b.host().disabled[1].insert(0);  // the job leaves the IM file block out
  b.Build(232);
}

// The sector format of an image page: sector i = main 512 i.., spare 16 i..;
// with parity, the BCH-4 code of every sector.
Bytes Sectors(const Bytes& page, bool parity) {
  Bytes out(page.size());
  for (uint32_t i = 0; i < 4; ++i) {
    std::memcpy(&out[528 * i], &page[512 * i], 512);
    std::memcpy(&out[528 * i + 512], &page[2048 + 16 * i], 16);
    if (parity) ecc::mtk::Bch4Sector(&out[528 * i]);
  }
  return out;
}

TEST(MtkVqnV310, SectorParityKnownAnswers) {
  uint8_t s[528];
  std::memset(s, 0xFF, sizeof s);
  BBMgr_MTK_VQN_V310::make_ecc_512_4bit_v31(s);
  const uint8_t ones[6] = {0x26, 0x20, 0x98, 0x1B, 0x87, 0x6E};
  EXPECT_EQ(std::memcmp(s + 520, ones, 6), 0);
  EXPECT_EQ(s[526], 0xFC);  // bits 4..7 and byte 527 kept
  EXPECT_EQ(s[527], 0xFF);
  std::memset(s, 0, sizeof s);
  s[519] = 1;
  BBMgr_MTK_VQN_V310::make_ecc_512_4bit_v31(s);
  const uint8_t one[6] = {0x38, 0x5F, 0xDD, 0x7B, 0xDF, 0xDA};
  EXPECT_EQ(std::memcmp(s + 520, one, 6), 0);
  EXPECT_EQ(s[526], 0x01);
}

TEST(MtkVqnV310, LayoutAndPagesPerSocket) {
  SchemeBench b(Small(), 12);
  Make(b);
  // DUT 0 none; DUT 1: physical 1 (boot entry 0) and the last block; DUT 2:
  // physical 10 (the first CBR position) and 20 (code image 1); DUT 3:
  // physical 8 (boot entry 1) and the two last blocks.
  b.SetBadBlocks({{1, 2}, {1023, 10}, {1022, 8}, {10, 4}, {20, 4}, {8, 8}});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  const std::map<uint32_t, uint32_t> place[4] = {
      {{0, 1023}, {1, 0}, {2, 1}, {3, 8}, {4, 10}, {5, 12}, {6, 18}, {7, 20}, {8, 22}, {9, 30}, {10, 28}},
      {{0, 1022}, {1, 0}, {2, 2}, {3, 8}, {4, 10}, {5, 12}, {6, 18}, {7, 20}, {8, 22}, {9, 30}, {10, 28}},
      {{0, 1023}, {1, 0}, {2, 1}, {3, 8}, {4, 14}, {5, 12}, {6, 18}, {7, 22}, {8, 24}, {9, 30}, {10, 28}},
      {{0, 1021}, {1, 0}, {2, 1}, {3, 10}, {4, 12}, {5, 14}, {6, 20}, {7, 22}, {8, 24}, {9, 32}, {10, 30}},
  };
  // Per DUT: boot region start / end and entry 1's record (pages); last boot,
  // first code and last CBR positions; code images 1 and 2 {start, limit}
  // pages and their space records; the block tables' positions.
  struct Want {
    uint32_t bootStart, bootEnd, lastBoot, firstCode, lastCbr;
    uint32_t code[3][2];
    uint32_t space[3][3];
    uint32_t table6[2], table9;
  };
  const Want want[4] = {
      {16, 20, 4, 5, 8, {{}, {36, 55}, {56, 63}}, {{}, {9, 11, 13}, {14, 15, 15}}, {10, 11}, 14},
      {16, 20, 4, 5, 8, {{}, {36, 55}, {56, 63}}, {{}, {9, 11, 13}, {14, 15, 15}}, {10, 11}, 14},
      {16, 20, 4, 5, 8, {{}, {36, 55}, {56, 63}}, {{}, {9, 12, 13}, {14, 15, 15}}, {11, 12}, 14},
      {20, 24, 5, 6, 9, {{}, {40, 59}, {60, 67}}, {{}, {10, 12, 14}, {15, 16, 16}}, {11, 12}, 15},
  };
  for (int d = 0; d < 4; ++d) {
    const Want& w = want[d];
    std::map<std::pair<uint32_t, uint32_t>, Bytes> rewritten;
    Bytes brlyt = ImagePage(b, 1, 1);
    Le32(&brlyt[12], w.bootStart);
    Le32(&brlyt[16], w.bootEnd);
    Le32(&brlyt[20 + 8], w.bootStart);
    Le32(&brlyt[20 + 12], w.bootEnd);
    rewritten[{1, 1}] = brlyt;
    Bytes cbr = ImagePage(b, 4, 0);
    Le32(&cbr[64], w.firstCode);
    rewritten[{4, 0}] = cbr;
    Bytes list = ImagePage(b, 4, 2);
    Le32(&list[20], w.lastBoot);
    Le32(&list[24], w.firstCode);
    Le32(&list[28], w.lastCbr);
    for (uint32_t c = 1; c <= 2; ++c) {
      Le32(&list[16 * c + 36], w.code[c][0]);
      Le32(&list[16 * c + 40], w.code[c][1]);
    }
    rewritten[{4, 2}] = list;
    Bytes space = ImagePage(b, 4, 3);
    for (uint32_t c = 1; c <= 2; ++c)
      for (uint32_t k = 0; k < 3; ++k) Le32(&space[8 + 12 * (c - 1) + 4 * k], w.space[c][k]);
    std::memset(&space[128], 0xFF, 16);
    Le32(&space[268], Sum67(space.data()));
    rewritten[{4, 3}] = space;
    Bytes t6 = ImagePage(b, 6, 0);
    Le32(&t6[0], w.table6[0]);
    Le32(&t6[4], w.table6[1]);
    rewritten[{6, 0}] = t6;
    Bytes t9 = ImagePage(b, 9, 0);
    Le32(&t9[0], w.table9);
    rewritten[{9, 0}] = t9;

    for (const auto& kv : place[d]) {
      if (kv.first == 0) continue;
      for (uint32_t p = 0; p < 4; ++p) {
        auto it = rewritten.find({kv.first, p});
        const Bytes expect = it != rewritten.end() ? Sectors(it->second, true) : Sectors(ImagePage(b, kv.first, p), false);
        const Bytes got = DevicePage(b, d, kv.second, p);
        EXPECT_EQ(got, expect) << "DUT " << d << " logical " << kv.first << " page " << p << ": " << Diff(got, expect);
      }
    }
    // The remark block on the last good block.
    Bytes remark(2112, 0xFF);
    std::memcpy(remark.data(), "REMARKED BLOCK", 14);
    remark[512] = 0x34;
    remark[513] = 0x12;
    EXPECT_EQ(DevicePage(b, d, place[d].at(0), 0), remark) << "DUT " << d;
    for (uint32_t p = 1; p < 4; ++p) EXPECT_EQ(DevicePage(b, d, place[d].at(0), p), Bytes(2112, 0xFF));
    // Nothing else was written.
    std::set<uint32_t> blocks;
    for (const auto& kv : place[d]) blocks.insert(kv.second);
    EXPECT_EQ(b.WrittenBlocks(d), blocks) << "DUT " << d;
  }
  EXPECT_TRUE(b.Verify().empty());
}

TEST(MtkVqnV310, RemarkPatternAndBiPerJob) {
  {
    SchemeBench b(Small(), 12);
    b.host().string_features["MTK: Rmark pattern"] = "OURS";
    b.SetFeature("MTK: Rmark pattern BI", 0xAB5678);
    Make(b);
    ASSERT_FALSE(b.PowerUp().stop);
    const Handed h = HandOut(b, 0, 0);
    EXPECT_EQ(h.mode, BadBlockMgr::DM_IMAGE_PAGE);
    Bytes want(2112, 0xFF);
    std::memcpy(want.data(), "OURS", 4);
    want[512] = 0x78;
    want[513] = 0x56;
    EXPECT_EQ(h.page[0], want);
  }
  // The next job without the features has the default again.
  SchemeBench b(Small(), 12);
  Make(b);
  ASSERT_FALSE(b.PowerUp().stop);
  const Handed h = HandOut(b, 0, 0);
  EXPECT_EQ(h.page[0][512], 0x34);
  EXPECT_EQ(h.page[0][513], 0x12);

  SchemeBench l(Small(), 12);
  l.host().string_features["MTK: Rmark pattern"] = std::string(513, 'x');
  WriteIm(l, Im{});
  l.host().disabled[1].insert(0);
  const sim::HostException e = ErrorOf([&] { l.Build(232); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "MTK: Rmark pattern is longer than 512 bytes.");
}

TEST(MtkVqnV310, Refusals) {
  struct Case {
    const char* name;
    std::function<void(Im&)> edit;
    const char* msg;
  };
  const std::vector<Case> cases = {
      {"feature set", [](Im& m) { m.featureSet = 1; }, "IM File is not supported"},
      {"FDM version", [](Im& m) { m.fdmVer = 0x0400; }, "IM File is not supported"},
      {"ECC version", [](Im& m) { m.eccVer = 2; }, "IM File is not supported"},
      {"IMEX version", [](Im& m) { m.imexVer = 2; }, "IM File is not supported"},
      {"page size", [](Im& m) { m.pageSize = 4096; }, "IM File is unmatch with device"},
      {"block size", [](Im& m) { m.blockSize = 128; }, "IM File is unmatch with device"},
      {"io width", [](Im& m) { m.ioWidth = 16; }, "IM File is unmatch with device"},
      {"entry past the blocks", [](Im& m) { m.images[1] = {980, 5, 0, 0}; }, "IM File Error.\n"},
      {"entry on block 0", [](Im& m) { m.boot[0] = {0, 2, 0, 3}; }, "IM File Error.\n"},
      {"reserve past the device", [](Im& m) { m.images[2].reserve = 5000; }, "IM File Error.\n"},
      {"control count", [](Im& m) { m.ctrlCount = 2000; }, "IM File Error.\n"},
      {"control entry", [](Im& m) { m.ctrl[3] = 1024; }, "IM File Error.\n"},
      {"list offset", [](Im& m) { m.imagesAt = 0x7FFFFFF0; }, "IM File Error.\n"},
      {"CBR count", [](Im& m) { m.normalCbr = 5000; }, "IM File Error.\n"},
      {"B-Image inside", [](Im& m) { m.images[1].flags |= 0x80; }, "B-Image is not the last code image"},
      {"U-Image without B", [](Im& m) { m.images[1].flags |= 0x10; }, "U-Image is not the last code image"},
      {"FS image", [](Im& m) { m.images.push_back({20, 4, 4, 0}); },
       "BBMgr_MTK_VQN_V310: file-system images are not supported."},
  };
  for (const Case& c : cases) {
    SchemeBench b(Small(), 12);
    Im im;
    c.edit(im);
    WriteIm(b, im);
    b.host().disabled[1].insert(0);
    const sim::HostException e = ErrorOf([&] { b.Build(232); });
    EXPECT_EQ(e.code, 553u) << c.name;
    EXPECT_EQ(e.msg, c.msg) << c.name;
  }
  {
    SchemeBench b(Small(), 12);
    WriteIm(b, Im{});
    const sim::HostException e = ErrorOf([&] { b.Build(232); });
    EXPECT_EQ(e.msg, "DummyBlk shouldn't be programmed!");
  }
  {
    SchemeBench b(Small(), 12);
    b.SetFeature("bad block detection", 1);
    WriteIm(b, Im{});
    b.host().disabled[1].insert(0);
    const sim::HostException e = ErrorOf([&] { b.Build(232); });
    EXPECT_EQ(e.msg,
              "BBMgr_MTK_VQN_V310: the read-back of programmed devices (bad block detection) is not supported.");
  }
}

TEST(MtkVqnV310, AreaPastItsReserveFailsTheSocket) {
  // Code image 1 with a reserve of its own 3 blocks: a bad block at one of
  // its positions on DUT 1 would push it onto code image 2's first position.
  SchemeBench b(Small(), 12);
  Im im;
  im.images[1].reserve = 3;
  Make(b, im);
  b.SetBadBlocks({{20, 2}});
  b.PowerUp();
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks on SKT 3 \n"));
  const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].mask, 2);
}

}  // namespace
