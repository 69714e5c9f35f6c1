// The FlashFX 3.3 schemes (206, 208) and FlashFX Tera (263) on the scheme
// bench: the reserved area and its replacements per socket, the dBBM5.00
// header byte for byte (fields, remap table, CRC-32, 16-bit byte order), the
// header pages' spare bytes, the features, messages and socket failures.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bbm/codec/HammingCodes.h"
#include "schemes/ftl/BBMgr_Datalight_FlashFX_Tera.h"
#include "schemes/ftl/BBMgr_Datalight_v33.h"
#include "schemes/ftl/DbbmHeader.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/DescriptorFields.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;

namespace {

// CRC-32 of IEEE 802.3, bit by bit.
uint32_t Crc32(const uint8_t* d, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= d[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

void Le(std::vector<uint8_t>& h, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) h[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The header a socket should get: RA reserve blocks, the next header block,
// remap entries {block, value}.
std::vector<uint8_t> Header(const Geometry& g, uint32_t RA, uint32_t serial, uint32_t next,
                            const std::map<uint32_t, uint32_t>& remap) {
  const uint32_t N = g.dev_blocks, L = 48 + 4 * RA;
  std::vector<uint8_t> h(L, 0xFF);
  const char* tag = "dBBM5.00";
  std::memcpy(h.data(), tag, 8);
  Le(h, 8, serial, 4);
  Le(h, 12, 12, 4);
  Le(h, 16, g.pages_per_blk, 2);
  h[18] = g.main_bytes() == 512 ? 9 : g.main_bytes() == 2048 ? 11 : 12;
  h[19] = 0;
  Le(h, 20, RA, 2);
  Le(h, 22, 0, 2);
  Le(h, 24, N - RA, 4);
  Le(h, 28, RA, 4);
  Le(h, 32, 1, 4);
  Le(h, 36, next, 3);
  h[39] = 0;
  Le(h, 40, 0, 4);
  Le(h, 44, 0, 4);
  for (auto [blk, v] : remap) Le(h, 44 + 4 * (N - blk), v, 4);
  Le(h, 44, Crc32(h.data(), L), 4);
  return h;
}

std::vector<uint8_t> PairSwapped(std::vector<uint8_t> v) {
  for (size_t i = 0; i + 1 < v.size(); i += 2) std::swap(v[i], v[i + 1]);
  return v;
}

// The header page as a socket holds it: the header over the main area (0xFF
// past its end), the image's spare bytes.
std::vector<uint8_t> HeaderPage(SchemeBench& b, uint32_t log, const std::vector<uint8_t>& header) {
  const uint8_t* img = b.ImagePage(log, 0);
  std::vector<uint8_t> p(img, img + b.geo().page_bytes());
  std::memset(p.data(), 0xFF, b.geo().main_bytes());
  std::memcpy(p.data(), header.data(), header.size());
  return p;
}

constexpr uint32_t kTag = 0x10000000u;

}  // namespace

// FlashFX 3.3 on this build's device: R0 = 96, RA = 98, L = 440, the header
// block 4094, per socket its two highest good blocks and its replacements.
TEST(Datalight33, HeaderAndReplacementsPerSocket) {
  for (uint32_t id : {206u, 208u}) {
    SCOPED_TRACE(id);
    SchemeBench b(Geometry::ThisBuild(), 16);
    b.PadImage(4096);
    b.SetFeature("Serial Number", 0x12345678);
    b.Build(id);
    // DUT 0 none; DUT 1 block 4095; DUT 2 block 5 and 4093.
    b.SetBadBlocks(1, {4095});
    b.SetBadBlocks(2, {5, 4093});
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_EQ(b.scheme()->m_blk_bad_max, 96u);
    const std::vector<uint8_t> h[3] = {
        Header(b.geo(), 98, 0x12345678, 4095, {{4095, kTag + 4095}, {4094, kTag + 4094}}),
        Header(b.geo(), 98, 0x12345678, 4094, {{4095, 4095}, {4094, kTag + 4094}, {4093, kTag + 4093}}),
        Header(b.geo(), 98, 0x12345678, 4095,
               {{4095, kTag + 4095}, {4094, kTag + 4094}, {4093, 4093}, {4092, 5}}),
    };
    const uint32_t headerAt[3] = {4094, 4093, 4094};
    auto* core = b.as<dbbm::HeaderCore>();
    for (int d = 0; d < 3; ++d) {
      EXPECT_EQ(core->m_HeaderPhyBlock[d], headerAt[d]) << d;
      EXPECT_EQ(std::vector<uint8_t>(core->m_pHeader[d], core->m_pHeader[d] + 440), h[d]) << "DUT " << d;
    }
    EXPECT_EQ(b.Phys(2, 5), 4092u);
    EXPECT_EQ(b.Phys(2, 4094), 4094u);
    EXPECT_EQ(b.Phys(1, 4094), 4093u);
    // The reserved area is out of the program list but the header block.
    EXPECT_EQ(b.host().disabled[1].count(4000), 1u);
    EXPECT_EQ(b.host().disabled[1].count(4095), 1u);
    EXPECT_EQ(b.host().disabled[1].count(4094), 0u);
    EXPECT_EQ(b.host().disabled[1].count(3999), 0u);
    EXPECT_TRUE(Logged(b.host(),
                       "Please note the blocks from #4000 to #4095 of data file will be truncated as this "
                       "is bad block reserved area!\n"));
    EXPECT_TRUE(Logged(b.host(), "Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n"));
  }
}

// The header page as programmed: 206 leaves the image's spare; 208 writes
// its marks, the sector codes and the spare code (2048-byte and 512-byte
// pages); on a 16-bit device every byte pair stands swapped.
TEST(Datalight33, HeaderPagesOnEveryGeometry) {
  for (const Geometry& g : {Geometry::ThisBuild(), Geometry::Small512(), Geometry::Wide16()}) {
    for (uint32_t id : {206u, 208u}) {
      SCOPED_TRACE(std::string(g.label) + " scheme " + std::to_string(id));
      SchemeBench b(g, 4);  // the header block is image block 2
      uint8_t* img = b.ImagePage(2, 0);
      std::mt19937 rng(g.dev_blocks + id);
      for (uint32_t i = 0; i < g.spare_bytes(); ++i) img[g.main_bytes() + i] = uint8_t(rng() >> 24);
      b.Build(id);
      ASSERT_FALSE(b.PowerUp().stop);
      b.Program();
      const uint32_t N = g.dev_blocks, R0 = N * 24 / 1024, RA = R0 + 2;
      auto header = Header(g, RA, 0, N - 1, {{N - 1, kTag + N - 1}, {N - 2, kTag + N - 2}});
      if (g.width_bits == 16) header = PairSwapped(header);
      auto want = HeaderPage(b, 2, header);
      if (id == 208) {
        // In device byte order: marks, sector codes, spare code.
        if (g.width_bits == 16) want = PairSwapped(want);
        uint8_t* sp = want.data() + g.main_bytes();
        const uint32_t n = g.main_bytes() / 512, at = g.main_bytes() == 512 ? 8 : 32;
        if (g.main_bytes() == 512) {
          const uint8_t m[5] = {0x42, 0x64, 0xD9, 0x12, 0x0F};
          std::memcpy(sp, m, 5);
        } else {
          const uint8_t m[5] = {0x0F, 0x42, 0x64, 0xD9, 0x12};
          std::memcpy(sp + 1, m, 5);
        }
        for (uint32_t k = 0; k < n; ++k) {
          const uint32_t e = ecc::hamming::NANDCalcSwEcc(want.data() + 512 * k, 512);
          for (uint32_t i = 0; i < 3; ++i) sp[at + 3 * k + i] = uint8_t(~(e >> (8 * i)));
        }
        std::vector<uint8_t> blk(512, 0xFF);
        std::memcpy(blk.data(), sp, g.main_bytes() == 512 ? 8 : 32);
        const uint32_t c = ecc::hamming::NANDCalcSwEcc(blk.data(), 512);
        sp[at + 3 * n] = uint8_t(~c);
        sp[at + 3 * n + 1] = uint8_t((~(c >> 12) & 0xF) | (~(c >> 16) & 0xF) << 4);
        if (g.width_bits == 16) want = PairSwapped(want);
      }
      const auto* got = b.DevicePage(0, N - 2, 0);
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(*got, want);
      b.ExpectPageIsImage(0, N - 2, 1, 2, 1);
      EXPECT_TRUE(b.Verify().empty());
      EXPECT_TRUE(
          b.LogHas("WARNNING!!!!Only #4 blocks had been supported by the algo while this chips has #" +
                   std::to_string(N) + " blocks, Please note the block#2th within your data file"));
    }
  }
}

TEST(Datalight33, Bcm5892EccStartFromTheJob) {
  struct Case {
    uint32_t value;
    uint16_t taken;
    const char* warning;
  };
  const Case cases[] = {
      {50, 50, nullptr},  // 50 + 12 + 2 = 64
      {51, 32, "WARNNING! The value 51 of [ECC store from] is invalid, max #50 allowed\n"},
  };
  for (const Case& c : cases) {
    SchemeBench b;
    b.SetFeature("ECC store from", c.value);
    b.Build(208);
    EXPECT_TRUE(Logged(
        b.host(), "ECC result store from #" + std::to_string(c.taken) + " byte of spare area, 0 based.\n"));
    if (c.warning) {
      EXPECT_TRUE(Logged(b.host(), c.warning));
    }
  }
}

// Tera: R0 = 80, RA = 82, L = 376; the header in the last image block on the
// highest good block, the next location below it; marks and sector codes.
TEST(DatalightTera, HeaderOnTheHighestGoodBlock) {
  SchemeBench b(Geometry::ThisBuild(), 16);
  b.PadImage(4096);
  b.SetFeature("ECC store from", 32);
  b.Build(263);
  b.SetBadBlocks(3, {4095});
  ASSERT_FALSE(b.PowerUp().stop);
  auto* core = b.as<dbbm::HeaderCore>();
  EXPECT_EQ(core->m_HeaderBytes, 376u);
  EXPECT_EQ(core->m_HeaderPhyBlock[0], 4095u);
  EXPECT_EQ(core->m_HeaderPhyBlockNext[0], 4094u);
  EXPECT_EQ(core->m_HeaderPhyBlock[3], 4094u);
  EXPECT_EQ(core->m_HeaderPhyBlockNext[3], 4093u);
  EXPECT_EQ(std::vector<uint8_t>(core->m_pHeader[0], core->m_pHeader[0] + 376),
            Header(b.geo(), 82, 0, 4094, {{4095, kTag + 4095}, {4094, kTag + 4094}}));
  EXPECT_EQ(std::vector<uint8_t>(core->m_pHeader[3], core->m_pHeader[3] + 376),
            Header(b.geo(), 82, 0, 4093, {{4095, 4095}, {4094, kTag + 4094}, {4093, kTag + 4093}}));
  EXPECT_EQ(b.Phys(0, 4095), 4095u);
  EXPECT_EQ(b.host().disabled[1].count(4016), 1u);
  EXPECT_EQ(b.host().disabled[1].count(4094), 1u);
  EXPECT_EQ(b.host().disabled[1].count(4095), 0u);
  EXPECT_EQ(b.host().disabled[1].count(4015), 0u);
}

TEST(DatalightTera, HeaderPageSpare) {
  for (const Geometry& g : {Geometry::ThisBuild(), Geometry::Small512(), Geometry::Wide16()}) {
    SCOPED_TRACE(g.label);
    SchemeBench b(g, 3);  // the header block is image block 2
    b.SetFeature("ECC store from", g.main_bytes() == 512 ? 6 : 32);
    b.Build(263);
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    const uint32_t N = g.dev_blocks, RA = N * 20 / 1024 + 2;
    auto header = Header(g, RA, 0, N - 2, {{N - 1, kTag + N - 1}, {N - 2, kTag + N - 2}});
    if (g.width_bits == 16) header = PairSwapped(header);
    auto want = HeaderPage(b, 2, header);
    if (g.width_bits == 16) want = PairSwapped(want);
    uint8_t* sp = want.data() + g.main_bytes();
    if (g.main_bytes() == 2048) {
      const uint8_t m[6] = {0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12};
      std::memcpy(sp, m, 6);
      sp[44] = sp[45] = 0xC2;
    } else {
      const uint8_t m[6] = {0x42, 0x64, 0xD9, 0x12, 0x0F, 0xFF};
      std::memcpy(sp, m, 6);
      sp[11] = sp[12] = 0xC2;
    }
    const uint32_t n = g.main_bytes() / 512, at = g.main_bytes() == 512 ? 6 : 32;
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t e = ecc::hamming::NANDCalcSwEcc(want.data() + 512 * k, 512);
      for (uint32_t i = 0; i < 3; ++i) sp[at + 3 * k + i] = uint8_t(~(e >> (8 * i)));
    }
    if (g.width_bits == 16) want = PairSwapped(want);
    const auto* got = b.DevicePage(1, N - 1, 0);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*got, want);
    EXPECT_TRUE(b.Verify().empty());
  }
}

// Missing, or putting the four sectors' 12 code bytes past the 64 spare
// bytes: error 545, a value given named with the largest one allowed.
TEST(DatalightTera, EccStoreFromIsRequiredAndMustFitTheSpare) {
  struct Case {
    int value;        // -1: missing
    const char* msg;  // null: accepted
  };
  const Case cases[] = {
      {-1, "<<ECC store from>> missed, check Database !!!"},
      {60, "<<ECC store from>> 60 puts the sector ECC beyond the spare area, max #52 allowed"},
      {53, "<<ECC store from>> 53 puts the sector ECC beyond the spare area, max #52 allowed"},
      {52, nullptr},
  };
  for (const Case& c : cases) {
    SchemeBench b;
    if (c.value >= 0) b.SetFeature("ECC store from", uint32_t(c.value));
    const auto e = ErrorOf([&] { b.Build(263); });
    EXPECT_EQ(e.code, c.msg ? 545u : 0u) << c.value;
    if (c.msg) {
      EXPECT_EQ(e.msg, c.msg);
    }
  }
}

// The searches that fail a socket, each line naming the block it searched,
// and replacements that would have to come from data blocks.
TEST(DatalightHeader, SocketFailures) {
  struct Case {
    uint32_t id;
    std::vector<uint32_t> bad;
    const char* line;
  };
  // "BB: max allowed" = 4: the reserved area is 4092 .. 4095.  The search
  // of the highest good block posts the "...Next" line and the one below
  // it the other, whichever of the two takes the header (206: the lower,
  // 263: the higher).
  const Case cases[] = {
      {206, {4095, 4094, 4093}, "FAILED to found m_HeaderPhyBlockNext at dut2"},
      {206, {4094, 4093, 4092}, "FAILED to found m_HeaderPhyBlock at dut2"},
      {263, {4095, 4094, 4093}, "FAILED to found m_HeaderPhyBlockNext at dut2"},
      {263, {4094, 4093, 4092}, "FAILED to found m_HeaderPhyBlock at dut2"},
      {206, {10, 20, 30}, "FAILED to found a replacement block at dut2"},
      {263, {10, 20, 30}, "FAILED to found a replacement block at dut2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SchemeBench b;
    b.SetFeature("BB: max allowed", 4);
    b.SetFeature("ECC store from", 32);
    b.Build(c.id);
    b.SetBadBlocks(2, c.bad);
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), c.line));
    ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 1u << 2));
    // No data block is handed out as a replacement.
    for (uint32_t blk : c.bad)
      if (blk < 4092) {
        EXPECT_EQ(b.Phys(2, blk), blk);
      }
  }
  // Enough room: 4095 and 4094 keep the headers, the reserve's last block
  // 4092 (N - R0) is free as well: 10 -> 4093, 20 -> 4092.
  for (uint32_t id : {206u, 263u}) {
    SchemeBench b;
    b.SetFeature("BB: max allowed", 4);
    b.SetFeature("ECC store from", 32);
    b.Build(id);
    b.SetBadBlocks(1, {10, 20});
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS).empty()) << id;
    EXPECT_EQ(b.Phys(1, 10), 4093u);
    EXPECT_EQ(b.Phys(1, 20), 4092u);
  }
}

TEST(DatalightHeader, AStopAnswerEndsThePowerUp) {
  SchemeBench b;
  b.SetFeature("BB: max allowed", 4);
  b.Build(206);
  b.host().fail_policy = [](const sim::SocketFailure&) { return false; };
  b.SetBadBlocks(0, {10, 20, 30});
  EXPECT_TRUE(b.PowerUp().stop);
}

namespace {

desctest::Fields List(const dbbm::HeaderRules& r) {
  desctest::Fields f;
  f.Num("reserve_per_1024", r.format.reserve_per_1024);
  f.Num("header_from_end", r.format.header_from_end);
  f.Enum("header_on", r.format.header_on, {"kSecondHighest", "kHighest"});
  return f;
}

}  // namespace

// How the members differ: what each one's descriptor changes from the
// default-made one (206's); 208 takes 206's.
TEST(DatalightHeader, MembersDescriptors) {
  struct Member {
    const char* name;
    const dbbm::HeaderRules& rules;
    const char* format;  // the fields it changes, with their values
  };
  const Member members[] = {
      {"206 FlashFX Pro 3.3", BBMgrDatalight_v33::kRules, ""},
      {"263 FlashFX Tera", BBMgr_Datalight_FlashFX_Tera::kRules,
       "reserve_per_1024=20 header_from_end=1 header_on=kHighest"},
  };
  const desctest::Fields reference = List(dbbm::HeaderRules());
  EXPECT_EQ(desctest::All(reference), "reserve_per_1024=24\nheader_from_end=2\nheader_on=kSecondHighest\n");
  for (const Member& m : members) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(desctest::Changed(List(m.rules), reference), m.format);
  }
}
