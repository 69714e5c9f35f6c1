// Base bookkeeping, page delivery, the skip walk and the copy services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "bbm/BBMgr_Skip.h"
#include "bbm/BadBlockMgr.h"
#include "sim/SimOS.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;

namespace {

// A scheme that defines only what it must.
class MinimalScheme : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override {
    for (int s = 0; s < 4; ++s) phys[s] = logBlk;
  }
  uint32_t NumBlocksProgGet() override { return prog; }
  uint32_t NumBlocksReadGet() override { return read; }
  uint32_t prog = 8, read = 8;
};

class PageBudgetScheme : public MinimalScheme {
 public:
  using MinimalScheme::MinimalScheme;
  int ErrorBitsAllowedPerPage(int) override { return 3; }
};

uint32_t Code(const std::function<void()>& fn, std::string* msg = nullptr) {
  const sim::HostException e = testsupport::ErrorOf(fn);
  if (msg) *msg = e.msg;
  return e.code;
}

class BaseFixture : public ::testing::Test {
 protected:
  BaseFixture() {}
  std::unique_ptr<MinimalScheme> Make(uint32_t img_blocks = 16) {
    const Geometry g = bench.geo();
    auto* s = new (BadBlockMgr::ALIGNED_BUF_POOL)
        MinimalScheme(g.dev_blocks, img_blocks, g.pages_per_blk, g.blk_bad_max, g.page_words, g.spare_words,
                      &bench.host(), g.width_bits, 0, 0, 0, 0, 0, 0);
    return std::unique_ptr<MinimalScheme>(s);
  }
  SchemeBench bench;
};

}  // namespace

TEST_F(BaseFixture, DefaultsOfAMinimalScheme) {
  auto s = Make();
  EXPECT_EQ(s->NumWordsProgPerPageGet(0, 0), 2048u);  // no spare before Initialize
  s->Initialize();
  EXPECT_EQ(s->NumWordsProgPerPageGet(0, 0), 2112u);
  EXPECT_EQ(s->NumWordsReadPerPageGet(3, 7), 2112u);
  EXPECT_EQ(s->GetBadBlockMarkOffset(), 0u);
  EXPECT_FALSE(s->HasSpecialBBmark());
  EXPECT_EQ(s->GetSpecialBBmark(), nullptr);
  EXPECT_EQ(s->GetNumBlocksPreProg(), 0u);
  uint32_t phys[4] = {9, 9, 9, 9};
  EXPECT_EQ(s->GetPreProgBlock(0, phys), 0xFFFFFFFFu);
  EXPECT_EQ(phys[0], 9u);
  EXPECT_EQ(s->GetBlocksToMarkBad(nullptr, nullptr, nullptr, nullptr), 2);
  EXPECT_EQ(s->BB_QueryStyle(), 0);
  EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
  EXPECT_EQ(s->BB_MarkAnalyzePageResult(0, 0, nullptr), 0xFF00);
  EXPECT_EQ(s->ErrorBitsAllowedPerPage(0), -1);
  EXPECT_EQ(s->ErrorBitsAllowedPerSector(0), -1);
  EXPECT_EQ(s->TotallyErrorBitsAllowedInBlock(0), -1);
  EXPECT_EQ(s->QueryExpOnChipECCState(0), 0u);
  s.release()->DeleteObj();

  const Geometry g = bench.geo();
  BadBlockMgr* p = new (BadBlockMgr::ALIGNED_BUF_POOL) PageBudgetScheme(
      g.dev_blocks, 4, g.pages_per_blk, 8, g.page_words, g.spare_words, &bench.host(), 8, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(p->ErrorBitsAllowedPerSector(5), 3);
  p->DeleteObj();
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 0u);
}

TEST_F(BaseFixture, ByteSizesFollowTheWidth) {
  auto s = Make();
  EXPECT_EQ(s->m_page_sz_bytes, 2112u);
  EXPECT_EQ(s->m_dev_word_size, 1u);
  s.release()->DeleteObj();
  BadBlockMgr* w = new (BadBlockMgr::ALIGNED_BUF_POOL)
      MinimalScheme(2048, 4, 64, 40, 1024, 32, &bench.host(), 16, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(w->m_mainarea_sz_bytes, 2048u);
  EXPECT_EQ(w->m_spare_sz_bytes, 64u);
  EXPECT_EQ(w->m_page_sz_bytes, 2112u);
  EXPECT_EQ(w->m_page_tot_size, 1056u);
  EXPECT_EQ(w->m_dev_word_size, 2u);
  w->DeleteObj();
}

TEST_F(BaseFixture, NotificationsNeedInitialize) {
  auto s = Make();
  std::string msg;
  EXPECT_EQ(Code([&] { s->ReportBadBlock(1, 5); }, &msg), 32u);
  EXPECT_EQ(msg, "not intialized");
  EXPECT_EQ(Code([&] { s->NewDevicesNotify(); }), 32u);
  s->Initialize();
  EXPECT_EQ(s->ReportBadBlock(0x30, 5), 0);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(s->m_bad_blk_found[d], 0u);
  s.release()->DeleteObj();
}

TEST(BaseBookkeeping, TooManyBadBlocks) {
  SchemeBench b;
  b.Build(1);
  std::vector<uint32_t> bad;
  for (uint32_t i = 0; i < 90; ++i) bad.push_back(10 + 3 * i);
  b.SetBadBlocks(0, bad);
  b.SetBadBlocks(2, {7});
  const auto r = b.PowerUp();
  BadBlockMgr* s = b.scheme();
  EXPECT_EQ(s->m_bad_blk_found[0], 90u);
  EXPECT_EQ(s->m_bad_blk_listed[0], 80u);  // 81 held, cut to the maximum
  EXPECT_TRUE(b.LogHas("Skt4 bad blocks= <90> found(only 81 listed) 10, 13,"));
  EXPECT_TRUE(b.LogHas("To many bad blocks on Skt4, need:90 blocks\n"));
  ASSERT_TRUE(testsupport::OneFailureOn(b.host().failures, 1u));
  EXPECT_EQ(b.host().failures[0].op, AlgorithmTypes::DEV_OP_ACCESS);
  EXPECT_EQ(b.host().failures[0].address, 0u);
  EXPECT_EQ(b.host().failures[0].value, 1u);
  EXPECT_FALSE(r.stop);  // the host took DUT 0 out and goes on
  for (const auto& line : b.host().event_log) EXPECT_LE(line.size(), 85u) << line;
}

TEST(BaseBookkeeping, BlockZeroAndRequiredGoodArea) {
  struct Case {
    uint32_t bad;
    bool fails;
    const char* msg;
  };
  const Case cases[] = {
      {0, true, "Block 0 is bad on Skt2"},
      {109, true, "Bad block in Required good block area on Skt2"},
      {110, false, nullptr},
      {99, false, nullptr},
  };
  for (const auto& c : cases) {
    SchemeBench b;
    b.SetFeature("Required good block area: Start block", 100);
    b.SetFeature("Required good block area: Number of blocks", 10);
    b.Build(1);
    b.SetBadBlocks(2, {c.bad, 2000});
    b.PowerUp();
    EXPECT_EQ(b.host().failures.size(), c.fails ? 1u : 0u) << c.bad;
    if (c.fails) {
      EXPECT_EQ(b.host().failures[0].mask, 4u);
      EXPECT_TRUE(b.LogHas(std::string(c.msg) + "\n")) << c.bad;
    }
  }
}

TEST(BaseBookkeeping, HostRefusalStopsTheJob) {
  SchemeBench b;
  b.host().fail_policy = [](const sim::SocketFailure&) { return false; };
  b.Build(1);
  b.SetBadBlocks(1, {0});
  EXPECT_TRUE(b.PowerUp().stop);
}

TEST(BaseBookkeeping, RequiredAreaBeyondTheDevice) {
  const std::pair<uint32_t, uint32_t> areas[] = {{4090, 7}, {0xFFFFFFF0u, 0x20}, {5000, 0}};
  for (auto& a : areas) {
    SchemeBench b;
    b.SetFeature("Required good block area: Start block", a.first);
    b.SetFeature("Required good block area: Number of blocks", a.second);
    std::string msg;
    EXPECT_EQ(Code([&] { b.Build(1); }, &msg), 553u) << a.first;
    EXPECT_EQ(msg, "NeededGoodBlock area exceeds device size.");
  }
  SchemeBench ok;
  ok.SetFeature("Required good block area: Start block", 4090);
  ok.SetFeature("Required good block area: Number of blocks", 6);
  EXPECT_EQ(Code([&] { ok.Build(1); }), 0u);
}

TEST(BaseBookkeeping, ListingOfDisabledAndLongLists) {
  SchemeBench b;
  b.Build(1);
  std::vector<uint32_t> bad;
  for (uint32_t i = 0; i < 40; ++i) bad.push_back(1000 + 50 * i);
  b.SetBadBlocks(1, bad);
  b.SetActiveDuts(0x7);  // DUT 3 (Skt1) out
  b.PowerUp();
  const auto& log = b.host().event_log;
  EXPECT_NE(std::find(log.begin(), log.end(), "Skt1 bad blocks= <disabled> "), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Skt4 bad blocks= < 0>"), log.end());
  std::string joined;
  size_t lines = 0;
  for (const auto& l : log) {
    EXPECT_LE(l.size(), 85u);
    EXPECT_FALSE(l.empty());
    if (l.rfind("Skt3", 0) == 0 || (!joined.empty() && l[0] == ' ')) {
      joined += l;
      ++lines;
    }
  }
  EXPECT_GT(lines, 1u);
  EXPECT_EQ(joined.rfind("Skt3 bad blocks= <40> 1000, 1050,", 0), 0u);
  EXPECT_NE(joined.find(" 2950,"), std::string::npos);
}

// An inactive socket is listed as disabled, and with its blocks when it
// has some.
TEST(BaseBookkeeping, ListingOfAnInactiveSocketsBlocks) {
  SchemeBench b;
  b.Build(1);
  b.SetActiveDuts(0x7);  // DUT 3 (Skt1) out
  b.scheme()->NewDevicesNotify();
  b.scheme()->ReportBadBlock(0x8, 12);
  b.scheme()->ReportBadBlock(0xC, 300);
  b.scheme()->PostBadBlockInfo();
  const auto& log = b.host().event_log;
  EXPECT_NE(std::find(log.begin(), log.end(), "Skt1 bad blocks= <disabled>  12, 300,"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Skt2 bad blocks= < 1> 300,"), log.end());
}

TEST(BaseBookkeeping, BadBlockTable) {
  SchemeBench b;
  b.Build(1);
  b.SetBadBlocks(3, {4, 9});
  b.PowerUp();
  uint32_t* t = nullptr;
  EXPECT_EQ(b.scheme()->GetBadBlockTable(3, &t), 2u);
  EXPECT_EQ(t[0], 4u);
  EXPECT_EQ(t[1], 9u);
  EXPECT_EQ(t[2], 0u);
  std::string msg;
  EXPECT_EQ(Code([&] { b.scheme()->GetBadBlockTable(4, &t); }, &msg), 32u);
  EXPECT_EQ(msg, "assert failed: nDUT < MAX_SOCKET_NUM");
  EXPECT_EQ(Code([&] { b.scheme()->GetBadBlockTable(0, nullptr); }, &msg), 32u);
  EXPECT_EQ(msg, "assert failed: pBBTable != NULL");
}

TEST(BaseBookkeeping, SpareAreaAndPrivateFeatures) {
  SchemeBench b;
  b.SetFeature("Spare area", 3);
  b.Build(1);
  EXPECT_TRUE(b.LogHas("Spare Area settings = ecc linux\n"));
  b.SetFeature("Spare area", 9);
  b.Build(1);
  EXPECT_TRUE(b.LogHas("Spare Area settings = unkonw option\n"));
  uint32_t v = 0;
  b.SetFeature("QMP Partition 1 Start", 12);
  EXPECT_TRUE(b.scheme()->SFValueGetPrivate("QMP Partition 1 Start", &v, 77, "Caller.cpp"));
  EXPECT_EQ(v, 12u);
  try {
    b.scheme()->SFValueGetPrivate("QMP Partition 2 Start", &v, 77, "Caller.cpp");
    ADD_FAILURE();
  } catch (const sim::HostException& e) {
    EXPECT_EQ(e.code, 553u);
    // The scheme's registered source file with the caller's line; the
    // caller's own file in the debug output.
    EXPECT_EQ(e.line, 77);
    EXPECT_EQ(e.file, "BBMgr_Skip");
    EXPECT_NE(sim::os::debug_output().find("Error 553 of BBMgr_Skip line 77 raised at Caller.cpp line 77\n"),
              std::string::npos);
    EXPECT_EQ(e.msg, "Missing parameter: QMP Partition 2 Start");
  }
  EXPECT_EQ(BadBlockMgr::SocketNumChange(1), 4u);
  EXPECT_EQ(BadBlockMgr::SocketNumChange(4), 1u);
}

TEST(BaseBookkeeping, UserDataSizeCheck) {
  struct Case {
    uint32_t avail, area_beg, area_end, img_beg, img_end, max;
    const char* msg;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 1000,
       "User data image size exceeds maximum available size (5000 bytes provided, 1000 bytes max)"},
      {0, 0, 0, 0, 0, 5000, nullptr},
      {4000, 0, 0, 0, 0, 9000,
       "Whole user data image size exceeds whole maximum available size on the devic (5000 bytes provided, "
       "4000 bytes max)"},
      {6000, 0, 100, 0, 200, 9000,
       "User data image size for the Die exceeds maximum available size on the Die (200 bytes provided, 100 "
       "bytes max)"},
      {6000, 0, 300, 0, 200, 250,
       "User data image size exceeds maximum available size on the Die for the requirement of the "
       "BadBlockScheme (300 bytes provided, 250 bytes max)"},
      {6000, 0, 300, 0, 200, 300, nullptr},
  };
  for (const auto& c : cases) {
    SchemeBench b;
    b.host().dev_parm_strings[18] = "5000";
    b.params().dev_avail_bytes = c.avail;
    b.params().die_area_beg = c.area_beg;
    b.params().die_area_end = c.area_end;
    b.params().die_img_beg = c.img_beg;
    b.params().die_img_end = c.img_end;
    b.Build(1);
    std::string msg;
    const uint32_t code = Code([&] { EXPECT_EQ(b.scheme()->UserDataSizeCheck(c.max), 5000u); }, &msg);
    if (c.msg) {
      EXPECT_EQ(code, 41u);
      EXPECT_EQ(msg, c.msg);
    } else {
      EXPECT_EQ(code, 0u) << msg;
    }
  }
}

// ---------------------------------------------------------------- pages

TEST_F(BaseFixture, PageDataGetWindowLimits) {
  auto s = Make(16);
  s->Initialize();
  std::vector<uint8_t> buf(16 * 64 * 2112);
  ImagePageInfo info{};
  info.beg_data_p = buf.data();
  info.end_data_p = buf.data() + buf.size() - 1;
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DM_SOCKET_BUFFERS;
  uint8_t* bufs[4] = {};
  s->PageDataGet(7, 63, mode, bufs, info);  // last block of the count, last page
  EXPECT_EQ(mode, BadBlockMgr::DM_IMAGE_PAGE);
  EXPECT_EQ(bufs[0], buf.data() + (7 * 64 + 63) * 2112);
  EXPECT_EQ(bufs[3], bufs[0]);
  s->PageDataGet(8, 0, mode, bufs, info);  // equal to the count: accepted
  EXPECT_EQ(Code([&] { s->PageDataGet(9, 0, mode, bufs, info); }), 40u);
  s->read = 12;
  EXPECT_EQ(Code([&] { s->PageDataGet(9, 0, mode, bufs, info); }), 0u);
  EXPECT_EQ(Code([&] { s->PageDataGet(7, 64, mode, bufs, info); }), 40u);  // not the next block's page 0
  EXPECT_EQ(Code([&] { s->PageDataGet(16, 0, mode, bufs, info); }), 40u);  // past the image

  // A window of blocks 2..3 at image offset 0x42000 * ... (block 2 = 0x42000).
  ImagePageInfo w{};
  w.beg_data_p = buf.data();
  w.img_offset_lo = 0x20000;
  w.end_data_p = buf.data() + 0x22000 + 2112 - 1;
  s->PageDataGet(2, 0, mode, bufs, w);
  EXPECT_EQ(bufs[0], buf.data() + 0x22000);
  w.end_data_p -= 1;  // one byte short
  EXPECT_EQ(Code([&] { s->PageDataGet(2, 0, mode, bufs, w); }), 40u);
  w.end_data_p = buf.data() + buf.size() - 1;
  EXPECT_EQ(Code([&] { s->PageDataGet(0, 0, mode, bufs, w); }), 40u);  // before the window

  uint8_t* rb = nullptr;
  s->PageDataGetRead(2, 1, rb, w);
  EXPECT_EQ(rb, buf.data() + 0x22000 + 2112);
  s.release()->DeleteObj();
}

// Image offsets are 64-bit: a window that straddles 4 GiB hands out the
// pages on both sides of it.
TEST_F(BaseFixture, PageDataGetWindowAcross4GiB) {
  auto s = Make(32000);
  s->prog = s->read = 32000;
  s->Initialize();
  const uint64_t bb = 64 * 2112;
  const uint32_t first = uint32_t((uint64_t(1) << 32) / bb);  // the block holding 4 GiB - 1
  std::vector<uint8_t> buf(2 * bb);
  ImagePageInfo w{};
  w.beg_data_p = buf.data();
  w.end_data_p = buf.data() + buf.size() - 1;
  const uint64_t off = first * bb;
  w.img_offset_lo = uint32_t(off);
  w.img_offset_hi = uint32_t(off >> 32);
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DM_IMAGE_PAGE;
  uint8_t* bufs[4] = {};
  s->PageDataGet(first, 63, mode, bufs, w);
  EXPECT_EQ(bufs[0], buf.data() + 63 * 2112);
  s->PageDataGet(first + 1, 5, mode, bufs, w);  // at or above 4 GiB
  EXPECT_EQ(bufs[0], buf.data() + bb + 5 * 2112);
  // A window wholly above 4 GiB; the block before it is refused.
  const uint64_t above = (first + 1) * bb;
  w.img_offset_lo = uint32_t(above);
  w.img_offset_hi = uint32_t(above >> 32);
  s->PageDataGet(first + 1, 0, mode, bufs, w);
  EXPECT_EQ(bufs[0], buf.data());
  EXPECT_EQ(Code([&] { s->PageDataGet(first, 0, mode, bufs, w); }), 40u);
  s.release()->DeleteObj();
}

TEST_F(BaseFixture, SkipWalk) {
  auto s = Make();
  s->Initialize();
  s->NewDevicesNotify();
  s->ReportBadBlock(0x1, 5);
  s->ReportBadBlock(0x1, 6);
  s->ReportBadBlock(0x2, 50);
  s->ReportBadBlock(0x2, 100);
  uint32_t phys[4];
  s->BlockNumTranslate_Skip(5, phys, 0);
  EXPECT_EQ(phys[0], 7u);
  EXPECT_EQ(phys[2], 5u);
  s->BlockNumTranslate_Skip(4, phys, 0);
  EXPECT_EQ(phys[0], 4u);
  s->BlockNumTranslate_Skip(50, phys, 100);
  EXPECT_EQ(phys[1], 50u);
  s->BlockNumTranslate_Skip(100, phys, 100);
  EXPECT_EQ(phys[1], 101u);
  s->BlockNumTranslate_Skip(99, phys, 0);
  EXPECT_EQ(phys[1], 101u);  // 50 and then 100 pushed in turn
  // Beyond the device: an error on an active socket only.
  EXPECT_EQ(Code([&] { s->BlockNumTranslate_Skip(4094, phys, 0); }), 40u);
  bench.SetActiveDuts(0x4 | 0x8);
  EXPECT_EQ(Code([&] { s->BlockNumTranslate_Skip(4094, phys, 0); }), 0u);
  EXPECT_EQ(phys[0], 4096u);
  // The top of the range does not wrap.
  bench.SetActiveDuts(0);
  s->BlockNumTranslate_Skip(0xFFFFFFF0u, phys, 0);
  EXPECT_EQ(phys[0], 0xFFFFFFF2u);  // 5 and 6 counted once
  s.release()->DeleteObj();
}

TEST_F(BaseFixture, SwapEndianAndFlexmemcpy) {
  auto s = Make();
  uint8_t src[8] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  uint8_t dst[8] = {};
  s->BBMgr_SwapEndian(src, 8, dst, 16);
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 8),
            (std::vector<uint8_t>{0x11, 0x00, 0x33, 0x22, 0x55, 0x44, 0x77, 0x66}));
  uint8_t inplace[8] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  s->BBMgr_SwapEndian(inplace, 8, nullptr, 32);
  EXPECT_EQ(std::vector<uint8_t>(inplace, inplace + 8),
            (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x00, 0x77, 0x66, 0x55, 0x44}));
  s->BBMgr_SwapEndian(src, 8, dst, 0);  // device width 8: a copy
  EXPECT_EQ(0, std::memcmp(dst, src, 8));
  std::string msg;
  EXPECT_EQ(Code([&] { s->BBMgr_SwapEndian(src, 3, dst, 16); }, &msg), 553u);
  EXPECT_EQ(msg, "wrong parameters A\n");
  EXPECT_EQ(Code([&] { s->BBMgr_SwapEndian(src, 6, dst, 32); }, &msg), 553u);
  EXPECT_EQ(msg, "wrong parameters A\n");
  EXPECT_EQ(Code([&] { s->BBMgr_SwapEndian(nullptr, 4, nullptr, 8); }, &msg), 553u);
  EXPECT_EQ(msg, "wrong parameters 1\n");
  EXPECT_EQ(Code([&] { s->BBMgr_SwapEndian(src, 4, dst, 24); }, &msg), 553u);
  EXPECT_EQ(msg, "wrong parameters 2\n");

  uint8_t out[8] = {};
  s->BBTable_Flexmemcpy(out, src, 4, 8);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x11, 0x33, 0x55, 0x77}));
  s->BBTable_Flexmemcpy(out, src, 4, 16);
  EXPECT_EQ(0, std::memcmp(out, src, 8));
  EXPECT_EQ(Code([&] { s->BBTable_Flexmemcpy(out, src, 4, 32); }, &msg), 553u);
  EXPECT_EQ(msg, "BBTable_Flexmemcpy Error\n");

  uint16_t units[2];
  BadBlockMgr::BBUnitSet(units, 1, 0xA55A);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(units)[2], 0xA5);
  EXPECT_EQ(BadBlockMgr::BBUnitGet(units, 1), 0xA55Au);
  s.release()->DeleteObj();
}
