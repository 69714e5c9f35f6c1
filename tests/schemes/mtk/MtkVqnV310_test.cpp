// "MTK VQN/PX4/RM8 Style V310" (232) on the scheme bench: the layout read
// from the IM file header per socket with bad blocks that differ per socket,
// every page it hands out (the 528-byte sector format, the BRLYT, CBR, list,
// space and block-table pages with their BCH-4 parity, the remark block)
// byte for byte, the FS regions' placement and per-socket mapping tables,
// the refusals of image values and the socket failures, the read-back of
// programmed devices, and the same on a 16-bit device.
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
using bbmtest::Page;
using bbmtest::PowerUpResult;
using bbmtest::SchemeBench;
using namespace mtktest;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;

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
  uint32_t pageSize = 2048, blockSize = 8, ioWidth = 8, featureSet = 0, fdmVer = 0x0500, eccVer = 3,
           imexVer = 1;
  std::vector<Entry> boot = {{1, 2, 0, 3}, {3, 1, 0, 0}};
  std::vector<Entry> images = {{4, 4, 0, 0}, {6, 3, 1, 5}, {9, 2, 0x40, 0}};
  std::vector<uint32_t> ctrl;
  uint32_t bootAt = 64, imagesAt = 160, ctrlAt = 512, normalCbr = 1, ctrlCount = 0;  // 0: the list's size
  Im() {
    for (uint32_t p = 0; p < 40; ++p) ctrl.push_back(2 * p);
  }
};

// Writes bytes given in the device's byte order into image page (blk, p)
// from byte `at` (the image holds a 16-bit device's byte pairs swapped).
void PutDev(SchemeBench& b, uint32_t blk, uint32_t p, uint32_t at, const Bytes& bytes) {
  uint8_t* pg = b.ImagePage(blk, p);
  const bool wide = b.geo().width_bits == 16;
  for (size_t i = 0; i < bytes.size(); ++i) pg[wide ? (at + i) ^ 1 : at + i] = bytes[i];
}
Bytes Words(std::initializer_list<uint32_t> v) {
  Bytes out(4 * v.size());
  size_t i = 0;
  for (uint32_t w : v) Le32(&out[4 * i++], w);
  return out;
}

void WriteIm(SchemeBench& b, const Im& im) {
  Bytes page(2048, 0);
  uint8_t* h = page.data();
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
  PutDev(b, 0, 0, 0, page);
  // The CBR area's normal block count, when image entry 0 is a code image.
  if (!im.images.empty() && !(im.images[0].flags & 4))
    PutDev(b, im.images[0].first, 0, 20, Words({im.normalCbr}));
}

void Make(SchemeBench& b, const Im& im = Im{}) {
  WriteIm(b, im);
  b.host().disabled[1].insert(0);  // the job leaves the IM file block out
  b.Build(232);
}

// The sector format of an image page: sector i = main 512 i.., spare 16 i..;
// with parity, the BCH-4 code of every sector (of a 16-bit device's sectors
// in the device's byte order).
Bytes Sectors(const Bytes& page, bool parity, bool wide = false) {
  Bytes out(page.size());
  for (uint32_t i = 0; i < 4; ++i) {
    std::memcpy(&out[528 * i], &page[512 * i], 512);
    std::memcpy(&out[528 * i + 512], &page[2048 + 16 * i], 16);
  }
  if (!parity) return out;
  if (wide) out = PairSwapped(out);
  for (uint32_t i = 0; i < 4; ++i) ecc::mtk::Bch4Sector(&out[528 * i]);
  return wide ? PairSwapped(out) : out;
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
        const Bytes expect =
            it != rewritten.end() ? Sectors(it->second, true) : Sectors(ImagePage(b, kv.first, p), false);
        const Bytes got = DevicePage(b, d, kv.second, p);
        EXPECT_EQ(got, expect) << "DUT " << d << " logical " << kv.first << " page " << p << ": "
                               << Diff(got, expect);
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
  // clang-format off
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
  };
  // clang-format on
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
    // The host's default list (every block enabled): block 0 is among the
    // blocks the scheme disabled before it asks, so nothing is refused; the
    // commit leaves block 0 and the entries' blocks in the list.
    SchemeBench b(Small(), 12);
    WriteIm(b, Im{});
    b.Build(232);
    EXPECT_TRUE(b.host().pending[1].empty());
    for (uint32_t blk : {0u, 1u, 2u, 3u, 4u, 7u, 8u, 10u})
      EXPECT_EQ(b.host().disabled[1].count(blk), 0u) << blk;
    for (uint32_t blk : {11u, 12u, 500u}) EXPECT_EQ(b.host().disabled[1].count(blk), 1u) << blk;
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
  ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 2));
}

// ---------------------------------------------------------------------------
// File-system images

// An FS region: its first image block, header fields and block table
// (entries physical block << 8 | group).
struct Region {
  uint32_t at, headerBlks, groups, dataBlks, rsvStart, tableSize;
  std::vector<uint32_t> table;
  uint32_t physCount = 0;  // PhysicalBlkNum; 0: the table's size
};
void WriteRegion(SchemeBench& b, const Region& r) {
  Bytes h(48 + 4 * r.table.size(), 0);
  Le32(&h[0], r.headerBlks);
  Le32(&h[4], r.groups);
  Le32(&h[8], r.physCount != 0 ? r.physCount : uint32_t(r.table.size()));
  Le32(&h[12], r.dataBlks);
  Le32(&h[20], r.rsvStart);
  Le32(&h[28], r.tableSize);
  for (size_t x = 0; x < r.table.size(); ++x) Le32(&h[48 + 4 * x], r.table[x]);
  PutDev(b, r.at, 0, 0, h);
}
constexpr uint32_t G0 = 0, G1 = 1;
uint32_t E(uint32_t phys, uint32_t group) { return phys << 8 | group; }

// The IM file of the cases with an FS image at 12 (10 blocks) after the code
// images: region 0 at 12 (a header block, two map blocks for a 9216-byte
// table, data blocks 15..17 in two groups, reserve from entry 3, the map
// blocks from entry 9 down) and region 1 at 18 (a header block, map block
// 19, data blocks 20..21, one group, reserve from entry 2).
struct Fs {
  Im im;
  // clang-format off
  std::vector<Region> regions = {
      {12, 1, 2, 3, 3, 9216,
       {E(100, G0), E(101, G1), E(102, G0), E(103, G0), E(104, G1), E(105, G0), E(106, G1), E(107, G0),
        E(108, G0),
        E(109, G0)}},
      {18, 1, 1, 2, 2, 2048, {E(200, G0), E(201, G0), E(202, G0), E(203, G0)}},
  };
  // clang-format on
  Fs() { im.images.push_back({12, 10, 4, 0}); }
};
constexpr uint32_t kFsBlocks = 22;

void MakeFs(SchemeBench& b, const Fs& fs = Fs{}) {
  for (const Region& r : fs.regions) WriteRegion(b, r);
  Make(b, fs.im);
}

// An image page with 16-bit little-endian values at main bytes (device
// order).
Bytes Patched(SchemeBench& b, uint32_t blk, uint32_t p, const std::map<uint32_t, uint16_t>& values) {
  const bool wide = b.geo().width_bits == 16;
  Bytes dev = ImagePage(b, blk, p);
  if (wide) dev = PairSwapped(dev);
  for (const auto& kv : values) Le16(&dev[kv.first], kv.second);
  return wide ? PairSwapped(dev) : dev;
}

TEST(MtkVqnV310, FsRegionsPerSocket) {
  SchemeBench b(Small(), kFsBlocks);
  MakeFs(b);
  // DUT 1: data blocks 0 and 2 of region 0 and its top map entry; DUT 2:
  // data block 1 of region 0 (group 1); DUT 3: data block 1 of region 1.
  b.SetBadBlocks({{100, 2}, {102, 2}, {109, 2}, {101, 4}, {201, 8}});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  const std::map<uint32_t, uint32_t> place[4] = {
      {{13, 109}, {14, 108}, {15, 100}, {16, 101}, {17, 102}, {19, 203}, {20, 200}, {21, 201}},
      {{13, 108}, {14, 107}, {15, 103}, {16, 101}, {17, 105}, {19, 203}, {20, 200}, {21, 201}},
      {{13, 109}, {14, 108}, {15, 100}, {16, 104}, {17, 102}, {19, 203}, {20, 200}, {21, 201}},
      {{13, 109}, {14, 108}, {15, 100}, {16, 101}, {17, 102}, {19, 203}, {20, 200}, {21, 202}},
  };
  // The mapping-table pages each DUT patched: T (the reserve index / groups)
  // at 2k, T + 1 at the group's value (table byte size - 16 + 2g; region
  // 0's at 9200 lies in its second map block, page 0 byte 1008).
  std::map<std::pair<uint32_t, uint32_t>, Bytes> patched[4];
  patched[1][{13, 0}] = Patched(b, 13, 0, {{0, 1}, {4, 2}});
  patched[1][{14, 0}] = Patched(b, 14, 0, {{1008, 3}});
  patched[2][{13, 0}] = Patched(b, 13, 0, {{2, 2}});
  patched[2][{14, 0}] = Patched(b, 14, 0, {{1010, 3}});
  patched[3][{19, 0}] = Patched(b, 19, 0, {{2, 2}, {2032, 3}});
  // A DUT that remapped in a region writes the region's whole table (map
  // block 0's four pages, map block 1's first) with fresh parity.
  auto fresh = [](int d, uint32_t blk, uint32_t p) {
    if (d == 1 || d == 2) return (blk == 13) || (blk == 14 && p == 0);
    return d == 3 && blk == 19 && p == 0;
  };
  for (int d = 0; d < 4; ++d) {
    for (const auto& kv : place[d])
      for (uint32_t p = 0; p < 4; ++p) {
        auto it = patched[d].find({kv.first, p});
        const Bytes page = it != patched[d].end() ? it->second : ImagePage(b, kv.first, p);
        const Bytes want = Sectors(page, fresh(d, kv.first, p));
        const Bytes got = DevicePage(b, d, kv.second, p);
        EXPECT_EQ(got, want) << "DUT " << d << " logical " << kv.first << " page " << p << ": "
                             << Diff(got, want);
      }
    // The FS blocks written are the placed ones; the header blocks have none.
    std::set<uint32_t> fsWritten, fsPlaced;
    for (uint32_t phys : b.WrittenBlocks(d))
      if (phys >= 100 && phys < 1000) fsWritten.insert(phys);
    for (const auto& kv : place[d]) fsPlaced.insert(kv.second);
    EXPECT_EQ(fsWritten, fsPlaced) << "DUT " << d;
    EXPECT_EQ(b.Placement(d).count(12), 0u);
    EXPECT_EQ(b.Placement(d).count(18), 0u);
  }
  // One call hands out the map block's first page: DUT 1 and 2 their own
  // tables, DUT 0 and 3 the image's page.
  const Handed h = HandOut(b, 13, 0);
  EXPECT_EQ(h.mode, BadBlockMgr::DM_SOCKET_BUFFERS);
  EXPECT_EQ(h.page[0], Sectors(ImagePage(b, 13, 0), false));
  EXPECT_EQ(h.page[1], Sectors(patched[1][{13, 0}], true));
  EXPECT_EQ(h.page[2], Sectors(patched[2][{13, 0}], true));
  EXPECT_EQ(h.page[3], Sectors(ImagePage(b, 13, 0), false));
  EXPECT_TRUE(b.Verify().empty());
}

TEST(MtkVqnV310, FsReserveAndMapBlockFailures) {
  struct Case {
    const char* name;
    std::map<uint32_t, uint8_t> bad;
  };
  // Region 1 on DUT 2: the reserve runs out (201..203 bad), or the reserve
  // takes the last group-0 entry the map block needed (201, 202 bad).
  const std::vector<Case> cases = {{"reserve exhausted", {{201, 4}, {202, 4}, {203, 4}}},
                                   {"no map block", {{201, 4}, {202, 4}}}};
  for (const Case& c : cases) {
    SchemeBench b(Small(), kFsBlocks);
    MakeFs(b);
    b.SetBadBlocks(c.bad);
    EXPECT_FALSE(b.PowerUp().stop) << c.name;
    EXPECT_TRUE(Logged(b.host(), "Not enough blocks on SKT 2 \n")) << c.name;
    ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 4)) << c.name;
  }
}

TEST(MtkVqnV310, FsImageValuesRefused) {
  struct Case {
    const char* name;
    std::function<void(Fs&)> edit;
    std::map<uint32_t, uint8_t> bad;  // for the values only a remap uses
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"no groups", [](Fs& f) { f.regions[0].groups = 0; }, {}},
      {"groups past a byte", [](Fs& f) { f.regions[0].groups = 256; }, {}},
      {"no table", [](Fs& f) { f.regions[1].physCount = 0x10000; }, {}},
      {"data past the table", [](Fs& f) { f.regions[1].dataBlks = 5; }, {}},
      {"reserve past the table", [](Fs& f) { f.regions[1].rsvStart = 5; }, {}},
      {"reserve among the data", [](Fs& f) { f.regions[0].rsvStart = 2; }, {}},
      {"table under 16 bytes", [](Fs& f) { f.regions[1].tableSize = 14; }, {}},
      {"table past the image", [](Fs& f) { f.regions[1].tableSize = 0xFFFFFFFFu; }, {}},
      {"header blocks past the image", [](Fs& f) { f.regions[0].headerBlks = 0xFFFFFFF0u; }, {}},
      {"region past the image",
       [](Fs& f) { f.regions[1].dataBlks = 3, f.regions[1].table.push_back(E(204, G0)); }, {}},
      {"entry past the device", [](Fs& f) { f.regions[1].table[3] = E(1024, G0); }, {}},
      {"entry's group", [](Fs& f) { f.regions[0].table[7] = E(107, 2); }, {}},
      {"FS image past the device", [](Fs& f) { f.im.images.back() = {12, 1000, 4, 0}; }, {}},
      {"group value past the eight",
       [](Fs& f) {
         f.regions[1].groups = 9;
         f.regions[1].table = {E(200, 8), E(201, G0), E(202, 8), E(203, G0)};
       },
       {{200, 1}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SchemeBench b(Small(), kFsBlocks);
    Fs fs;
    c.edit(fs);
    b.SetBadBlocks(c.bad);
    const sim::HostException e = ErrorOf([&] {
      MakeFs(b, fs);
      b.PowerUp();
    });
    EXPECT_EQ(e.code, 553u) << c.name;
    EXPECT_EQ(e.msg, "IM File Error.\n") << c.name;
  }
}

TEST(MtkVqnV310, ImageListWithoutCbrAreaRefused) {
  // Image entry 0 is the CBR area: an IM file without code images (no image
  // entries at all, or an FS image first) has none, and its power-up stops.
  struct Case {
    const char* name;
    std::function<void(Fs&)> edit;
  };
  const std::vector<Case> cases = {
      {"no image entries", [](Fs& f) { f.im.images.clear(); }},
      {"FS image first",
       [](Fs& f) {
         f.im.images = {{12, 10, 4, 0}};
       }},
  };
  for (const Case& c : cases) {
    SchemeBench b(Small(), kFsBlocks);
    Fs fs;
    c.edit(fs);
    const sim::HostException e = ErrorOf([&] {
      MakeFs(b, fs);
      b.PowerUp();
    });
    EXPECT_EQ(e.code, 553u) << c.name;
    EXPECT_EQ(e.msg, "Invalid mImage[0] blocks") << c.name;
  }
}

// ---------------------------------------------------------------------------
// Read-back

TEST(MtkVqnV310, ReadBackOfProgrammedDevices) {
  SchemeBench b(Small(), 12);
  b.SetFeature("bad block detection", 2);
  Make(b);
  // Fresh devices: the factory marks decide (DUT 1: blocks 1 and 1023).
  b.SetBadBlocks({{1, 2}, {1023, 2}});
  PowerUpResult r = b.PowerUp();
  ASSERT_FALSE(r.stop);
  EXPECT_FALSE(r.scheme_map);
  EXPECT_EQ(r.scan_pages, 2 * 1024);
  b.Program();
  const uint32_t remark[4] = {b.Phys(0, 0), b.Phys(1, 0), b.Phys(2, 0), b.Phys(3, 0)};
  EXPECT_EQ(remark[1], 1022u);
  // Bad blocks that read 0x00 at their BI word.
  for (uint32_t blk : {1u, 1023u}) b.SetDevicePage(1, blk, 0, Page(2112, 0x00));

  // Programmed before: the last block that reads either word reads the
  // remark word; the map is the blocks whose word is not erased.
  r = b.PowerUp();
  ASSERT_FALSE(r.stop);
  EXPECT_TRUE(r.scheme_map);
  std::vector<uint8_t> want(1024, 0);
  want[1] = want[1023] = 2;
  EXPECT_EQ(r.map, want);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(b.Phys(d, 0), remark[d]) << "DUT " << d;
  EXPECT_TRUE(b.host().failures.empty());

  // DUT 0 erased again beside the programmed ones: they leave the job.
  b.SetDevicePage(0, remark[0], 0, Page(2112, 0xFF));
  r = b.PowerUp();
  EXPECT_FALSE(r.scheme_map);
  EXPECT_TRUE(Logged(b.host(), "BYTE 14 will to disable re-program ones\n"));
  ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_PROGRAM, 14));
}

TEST(MtkVqnV310, ReadBackNeitherErasedNorRemarked) {
  SchemeBench b(Small(), 12);
  b.SetFeature("bad block detection", 1);
  b.SetFeature("MTK: Rmark pattern BI", 0x5AA5);
  Make(b);
  // DUT 3 reads 0x00 at every block's BI word; the others are fresh.
  for (uint32_t blk = 0; blk < 1024; ++blk) b.SetDevicePage(3, blk, 0, Page(2112, 0x00));
  const sim::HostException e = ErrorOf([&] { b.PowerUp(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_TRUE(
      Logged(b.host(), "BBMgr_MTK_VQN_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket 1\n"));
  EXPECT_TRUE(FailuresOf(b.host(), AlgorithmTypes::DEV_OP_PROGRAM).empty());
  // The page check asks for the job's remark word at bytes 512..513.
  std::vector<uint16_t> values(1056, 0xFFFF), masks(1056, 0);
  int page = -1;
  b.scheme()->BB_MarkQueryPage(1, 7, page, values.data(), masks.data());
  EXPECT_EQ(page, 0);
  EXPECT_EQ(BadBlockMgr::BBUnitGet(values.data(), 512), 0xA5);
  EXPECT_EQ(BadBlockMgr::BBUnitGet(values.data(), 513), 0x5A);
  EXPECT_EQ(BadBlockMgr::BBUnitGet(masks.data(), 512), 0xFF00);
  EXPECT_EQ(ErrorOf([&] { b.scheme()->BB_MarkAnalyzePageResult(0, 1024, values.data()); }).msg,
            "Parament Error");
}

// ---------------------------------------------------------------------------
// A 16-bit device: numbers as host-order 16-bit units (the high byte at the
// even buffer offset), parity over the device's byte order.

TEST(MtkVqnV310, SixteenBitDevice) {
  const Geometry wide{"mtk 1024+32 x16, 4 pages", 1024, 4, 1024, 32, 16, 40, 0};
  SchemeBench b(wide, kFsBlocks);
  Fs fs;
  fs.im.ioWidth = 16;
  MakeFs(b, fs);
  b.SetBadBlocks({{201, 8}});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  EXPECT_TRUE(b.Verify().empty());
  // The CBR page's first code position (5) on DUT 0, at CBR position 5 (10).
  Bytes cbr = Patched(b, 4, 0, {});
  {
    Bytes dev = PairSwapped(cbr);
    Le32(&dev[64], 5);
    cbr = PairSwapped(dev);
  }
  EXPECT_EQ(DevicePage(b, 0, 10, 0), Sectors(cbr, true, true));
  // DUT 3's region-1 table, and DUT 0's image page.
  EXPECT_EQ(DevicePage(b, 3, 203, 0), Sectors(Patched(b, 19, 0, {{2, 2}, {2032, 3}}), true, true));
  EXPECT_EQ(DevicePage(b, 0, 203, 0), Sectors(ImagePage(b, 19, 0), false));
  EXPECT_EQ(b.Phys(3, 21), 202u);
  // The remark page: the pattern's bytes and the BI word in pairs.
  Bytes remark(2112, 0xFF);
  std::memcpy(remark.data(), "REMARKED BLOCK", 14);
  Le16(&remark[512], 0x1234);
  EXPECT_EQ(DevicePage(b, 2, 1023, 0), PairSwapped(remark));
  // Read back as programmed before.
  b.SetFeature("bad block detection", 1);
  const PowerUpResult r = b.PowerUp();
  EXPECT_TRUE(r.scheme_map);
  EXPECT_FALSE(r.stop);
}

}  // namespace
