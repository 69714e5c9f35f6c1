// Schemes 282, 260, 250 and 253: partitions from the image's own header,
// extra blocks that receive only the prepared erase-counter page.
#include "schemes/partition/UbiPartitionMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/codec/SectorCodes.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;

namespace {

using Bytes = std::vector<uint8_t>;
// Phys gives this value when an image block has no device block on a socket, for example an extra
// block that a bad block has pushed out of its partition.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// One partition, counted in blocks. lstart is relative to the block after the header, so the data
// begins at image block lstart + 1, while pstart is a device block as it stands. Header() stores
// the four words as a 16-byte row and the ubi flag in a byte array of its own.
struct Entry {
  uint32_t lstart, lsize, pstart, psize;
  uint8_t ubi;
};

void Le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The header in image block 0; the image's blocks from the first extra
// block on (the end of the entries' data) erased, as an image leaves them.
void Header(SchemeBench& b, uint32_t count, const std::vector<Entry>& entries) {
  // Starts at 1 because image block 0 is the header. For kTwo the ends are 0 + 1 + 10 = 11 and 10
  // + 1 + 5 = 16, so everything from image block 16 on is erased.
  uint32_t firstExtra = 1;
  for (const Entry& e : entries) firstExtra = std::max(firstExtra, e.lstart + 1 + e.lsize);
  const size_t block = size_t(b.geo().block_bytes());
  // An entry may claim more than the image holds: LSize 40 in a 28-block image gives 41 here. The
  // fill must then be skipped, since its begin would lie past its end.
  if (firstExtra * block < b.image().size())
    std::fill(b.image().begin() + std::ptrdiff_t(firstExtra * block), b.image().end(), 0xFF);
  uint8_t* h = b.image().data();
  std::memset(h, 0xFF, 2112);
  // The count comes from the caller and not from entries.size(), so a test can declare 0 or 16
  // partitions over a table of two rows.
  Le32(h + 4, count);
  for (size_t n = 0; n < entries.size(); ++n) {
    Le32(h + 512 + 16 * n, entries[n].lstart);
    Le32(h + 516 + 16 * n, entries[n].lsize);
    Le32(h + 520 + 16 * n, entries[n].pstart);
    Le32(h + 524 + 16 * n, entries[n].psize);
    // 752 is 512 + 15 * 16, so the flags start right behind the room for 15 rows; a sixteenth row
    // would overwrite them.
    h[752 + n] = entries[n].ubi;
  }
}

// Entry 0 a UBI partition of 10 data blocks on device blocks 0..19, entry 1
// plain, 5 blocks on 20..29: image blocks 1-10, 11-15, extra blocks 16-25.
const std::vector<Entry> kTwo = {{0, 10, 0, 20, 1}, {10, 5, 20, 10, 0}};

// (Scheme 253 puts image block 0 into device block 0: its cases keep that
// block for its boot page.)
const std::vector<Entry> kVr = {{0, 1, 0, 2, 0}, {1, 10, 8, 20, 1}, {11, 5, 40, 10, 0}};

// The UBI partition has 20 device blocks for 10 data blocks, which leaves 10 extra blocks. They
// take image blocks 16 to 25 and continue behind the data on device blocks 10 to 19, hence l - 6
// below. Image blocks 26 and 27 belong to nothing and are disabled, as is the header block.
TEST(Ubi, HeaderPartitionsAndExtraBlocks) {
  for (uint32_t id : {282u, 260u, 250u}) {
    SCOPED_TRACE(id);
    SchemeBench b(Geometry::ThisBuild(), 28);
    Header(b, 2, kTwo);
    b.Build(id);
    const auto& off = b.host().disabled[1];
    EXPECT_EQ(off.count(0), 1u);
    for (uint32_t blk : {1u, 10u, 11u, 16u, 25u}) EXPECT_EQ(off.count(blk), 0u) << blk;
    EXPECT_EQ(off.count(26), 1u);
    EXPECT_EQ(off.count(27), 1u);
    // The second number is a mask with one bit per socket counted from 0, so 0x2 makes block 3 bad
    // on socket 1 alone.
    b.SetBadBlocks({{3, 0x2}});
    ASSERT_FALSE(b.PowerUp().stop);
    for (uint32_t l = 1; l <= 10; ++l) EXPECT_EQ(b.Phys(0, l), l - 1);
    for (uint32_t l = 11; l <= 15; ++l) EXPECT_EQ(b.Phys(0, l), l + 9);
    for (uint32_t l = 16; l <= 25; ++l) EXPECT_EQ(b.Phys(0, l), l - 6);
    EXPECT_EQ(b.Phys(1, 4), 4u);  // image block 4 goes past the bad block
    // Every block behind the bad one moves up by one: 16 goes from 10 to 11 and 24 from 18 to 19.
    // Image block 25 would need device block 20, which is the plain partition's.
    EXPECT_EQ(b.Phys(1, 16), 11u);
    EXPECT_EQ(b.Phys(1, 24), 19u);
    EXPECT_EQ(b.Phys(1, 25), kNone);  // no good block left in the partition
    b.Program();
    // An extra block holds only page 0.
    EXPECT_TRUE(b.Programmed(0, 10, 0));
    EXPECT_FALSE(b.Programmed(0, 10, 1));
    // Each triple is socket, image block, device block.
    b.ExpectBlocksAt({{0, 1, 0}, {0, 11, 20}, {1, 4, 4}});
    EXPECT_TRUE(b.Verify().empty());
  }
}

TEST(Ubi, PreparedPagesFromTheImage) {
  struct Case {
    uint32_t id, at;
  };
  for (const Case& c : {Case{282, 2112}, Case{260, 2112}}) {
    SCOPED_TRACE(c.id);
    SchemeBench b(Geometry::ThisBuild(), 28);
    Header(b, 2, kTwo);
    uint8_t* page = b.image().data() + c.at;
    // The pattern runs over all 2112 bytes, so the comparison below also proves that the spare
    // bytes are taken from the image and not generated.
    for (uint32_t i = 0; i < 2112; ++i) page[i] = uint8_t(i * 3 + 1);
    const Bytes prepared(page, page + 2112);
    b.Build(c.id);
    b.PowerUp();
    b.Program();
    // Device block 15 is one of the extra blocks 10 to 19; the expected bytes were copied before
    // Build, so they don't depend on what the scheme does to the image.
    EXPECT_EQ(*b.DevicePage(2, 15, 0), prepared);
  }
}

TEST(Ubi, ErasedDataBlockBecomesAnEmptyEraseblock) {
  for (uint32_t id : {260u, 250u, 282u}) {
    SCOPED_TRACE(id);
    SchemeBench b(Geometry::ThisBuild(), 28);
    Header(b, 2, kTwo);
    // Only page 0 is erased; the other pages of image block 5 keep the bench's pattern. Schemes
    // 260 and 250 therefore judge the block by its first page, and pages 1 to 63 stay unprogrammed
    // although the image has data for them.
    std::memset(b.ImagePage(5, 0), 0xFF, 2112);
    b.Build(id);
    b.PowerUp();
    b.Program();
    if (id == 282) {  // no blank test: the block is the image's
      EXPECT_TRUE(b.Programmed(0, 4, 1));
      continue;
    }
    EXPECT_TRUE(b.Programmed(0, 4, 0));
    for (uint32_t p = 1; p < 64; ++p) EXPECT_FALSE(b.Programmed(0, 4, p)) << p;
    EXPECT_EQ(*b.DevicePage(0, 4, 0), *b.DevicePage(0, 10, 0));  // the prepared page
  }
}

// Cuts n bytes out of the spare area, with at counted from its start at byte 2048.
Bytes Spare(const Bytes& page, uint32_t at, uint32_t n) {
  return Bytes(page.begin() + 2048 + at, page.begin() + 2048 + at + n);
}

TEST(Ubi, GeneratedEraseCounterPages) {
  for (uint32_t id : {250u, 253u}) {
    SCOPED_TRACE(id);
    SchemeBench b(Geometry::ThisBuild(), 28);
    // The UBI partition's first image block is 1 (250) or 2 (253); its
    // third extra block is device block 12 or 20.
    Header(b, id == 250 ? 2 : 3, id == 250 ? kTwo : kVr);
    // The image sequence number sits at byte 24 of the partition's first page. The generated
    // header must repeat these four bytes in this order for both schemes, even for 250, whose
    // other header words are byte-reversed.
    const uint8_t seq[4] = {0x12, 0x34, 0x56, 0x78};
    std::memcpy(b.ImagePage(id == 250 ? 1 : 2, 0) + 24, seq, 4);
    b.Build(id);
    b.PowerUp();
    b.Program();
    const Bytes page = *b.DevicePage(3, id == 250 ? 12 : 20, 0);
    const Bytes head(page.begin(), page.begin() + 28);
    if (id == 250) {
      EXPECT_EQ(head,
                (Bytes{0x23, 0x49, 0x42, 0x55, 0,    0,    0,    1,    0,    0,    0,    0,    0,    0,
                       0,    0,    0x00, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x12, 0x34, 0x56, 0x78}));
      EXPECT_EQ(Bytes(page.begin() + 60, page.begin() + 64), (Bytes{0x10, 0x8A, 0x73, 0x48}));
      for (int i = 0; i < 4; ++i) {
        Bytes data(page.begin() + 512 * i, page.begin() + 512 * i + 512);
        // The code covers the 512 data bytes and the nine spare bytes ahead of it, which are 0xFF.
        // Nine bytes and seven code bytes fill a 16-byte spare row, so for i = 3 the code ends at
        // spare byte 63.
        data.resize(521, 0xFF);
        Bytes code(7);
        ecc::sector::Bch4M14(data.data(), code.data());
        EXPECT_EQ(Spare(page, 9 + 16 * i, 7), code) << i;
        EXPECT_EQ(page[2048 + 16 * i + 8], 0xFF);
      }
    } else {
      EXPECT_EQ(head,
                (Bytes{0x55, 0x42, 0x49, 0x23, 1,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                       0,    0,    0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x12, 0x34, 0x56, 0x78}));
      EXPECT_EQ(Bytes(page.begin() + 60, page.begin() + 64), (Bytes{0xF0, 0xEF, 0x31, 0x82}));
      for (int i = 0; i < 4; ++i) {
        Bytes code(13);
        ecc::sector::Bch8M13Reflected(&page[512 * i], code.data());
        // The four 13-byte codes lie back to back behind 12 free bytes: the last begins at 12 + 39
        // = 51 and ends with the spare area at byte 63.
        EXPECT_EQ(Spare(page, 12 + 13 * i, 13), code) << i;
      }
      EXPECT_EQ(Spare(page, 0, 12), Bytes(12, 0xFF));
    }
    EXPECT_EQ(Bytes(page.begin() + 28, page.begin() + 60), Bytes(32, 0));
    // The header is 64 bytes long; the data area behind it stays erased.
    EXPECT_EQ(page[64], 0xFF);
  }
}

TEST(Ubi, Vr4410eBootRecordPerSocket) {
  SchemeBench b(Geometry::ThisBuild(), 28);
  Header(b, 3, {{0, 1, 0, 2, 0}, {1, 10, 8, 20, 1}, {11, 5, 40, 10, 0}});
  b.Build(253);
  // Both bad blocks are on socket 0 and change its boot record. Bytes 24 to 27 read 0x240 = (8 +
  // 1) * 64, with one bad block below device block 8, and bytes 28 to 31 read 0xA80 = (40 + 2) *
  // 64, with two below block 40.
  b.SetBadBlocks({{2, 0x1}, {9, 0x1}});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  const Bytes page = *b.DevicePage(0, 0, 0);
  EXPECT_EQ(Bytes(page.begin(), page.begin() + 32),
            (Bytes{0x53, 0x34, 0x35, 0x33, 0x1F, 0x0B, 0x0E, 0x0E, 0x0F, 0x0E, 0x00,
                   0x00, 0x33, 0x00, 0x00, 0x00, 0x05, 0x03, 0x03, 0x01, 0x40, 0x40,
                   0x01, 0x01, 0x40, 0x02, 0x00, 0x00, 0x80, 0x0A, 0x00, 0x00}));
  EXPECT_EQ(Bytes(page.begin() + 32, page.begin() + 48), Bytes(16, 0xFF));
  EXPECT_EQ(Bytes(page.begin() + 48, page.begin() + 60),
            (Bytes{0, 4, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  // Socket 1 without bad blocks: 8 * 64 and 40 * 64.
  b.ExpectPageBytes(1, 0, 0, 24, {0x00, 0x02, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00});
  for (uint32_t p = 1; p < 64; ++p) EXPECT_FALSE(b.Programmed(0, 0, p));
  // Image block 0 is enabled for the boot page, block 1 (entry 0's data) is not.
  EXPECT_EQ(b.host().disabled[1].count(0), 0u);
  EXPECT_EQ(b.host().disabled[1].count(1), 1u);
}

// kTwo asks for extra blocks up to image block 25, but this image ends at 19. Scheme 282 keeps the
// four that exist, 16 to 19.
TEST(Ubi, UbifsCutsExtraBlocksAtTheImageEnd) {
  SchemeBench b(Geometry::ThisBuild(), 20);
  Header(b, 2, kTwo);
  b.Build(282);
  EXPECT_EQ(b.host().disabled[1].count(0), 0u);  // image block 0 programmed
  EXPECT_EQ(b.host().disabled[1].count(1), 0u);
  // Block 30 lies behind both partitions, which end at 29, yet it costs socket 1 the place of
  // image block 0. Socket 0 keeps that block at 4095, the device's last.
  b.SetBadBlocks({{30, 0x2}});
  b.PowerUp();
  EXPECT_EQ(b.Phys(0, 0), 4095u);
  EXPECT_EQ(b.Phys(1, 0), kNone);
  EXPECT_EQ(b.Phys(0, 19), 13u);
  b.Program();
  EXPECT_TRUE(b.Programmed(0, 4095, 0));
  EXPECT_FALSE(b.Programmed(0, 4095, 1));
  // The other schemes refuse it.
  SchemeBench k(Geometry::ThisBuild(), 20);
  Header(k, 2, kTwo);
  const sim::HostException e = ErrorOf([&] { k.Build(260); });
  EXPECT_EQ(e.code, 32u);
  EXPECT_EQ(e.msg, "assert failed: dwEnd < m_img_blocks");
}

TEST(Ubi, APartitionWithoutRoomFailsItsSocketAndStillMaps) {
  SchemeBench b(Geometry::ThisBuild(), 28);
  Header(b, 2, kTwo);
  b.Build(250);
  // Six bad blocks in the plain partition's 10 device blocks (5 spare).
  b.SetBadBlocks({{20, 0x4}, {21, 0x4}, {22, 0x4}, {23, 0x4}, {24, 0x4}, {25, 0x4}});
  // Running out of room fails only the socket concerned, so power-up must not ask for a stop.
  EXPECT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(testsupport::Logged(b.host(), "Not enough blocks in partition 1 on SKT 2 \n")) << b.EventLog();
  ASSERT_TRUE(testsupport::OneFailureOn(b.host().failures, 0x4));
  // Blocks 20 to 25 are bad, so image block 11 starts at 26 and the fifth block lands on 30, one
  // past the partition's last block 29.
  EXPECT_EQ(b.Phys(2, 11), 26u);
  EXPECT_EQ(b.Phys(2, 15), 30u);  // past the partition's end
}

// A 16-bit device: the header's table bytes come pair-swapped, the count
// does not.
TEST(Ubi, SixteenBitDevicesSwapTheTableInPairs) {
  // The label counts 16-bit words; in bytes the page is still 2048 + 64, so the header offsets
  // don't change.
  const Geometry g{"1024+32 x16, 64 pages", 2048, 64, 1024, 32, 16, 40, 0};
  SchemeBench b(g, 28);
  Header(b, 2, kTwo);
  uint8_t* t = b.image().data() + 512;
  // 240 bytes are the 15 rows, 512 to 751. The flags from 752 on are left as they are, and image
  // block 16 on device block 10 shows that entry 0 is still read as UBI.
  for (int i = 0; i < 240; i += 2) std::swap(t[i], t[i + 1]);
  b.Build(250);
  b.PowerUp();
  EXPECT_EQ(b.Phys(0, 1), 0u);
  EXPECT_EQ(b.Phys(0, 11), 20u);
  EXPECT_EQ(b.Phys(0, 16), 10u);
  b.Program();
  // The generated page is swapped in pairs too: the magic reads 49 23 55 42.
  b.ExpectPageBytes(0, 10, 0, 0, {0x49, 0x23, 0x55, 0x42});
}

TEST(Ubi, HeadersThatDoNotFitAreRefused) {
  struct Case {
    uint32_t count;
    std::vector<Entry> entries;
    const char* msg;
  };
  // clang-format off
  const Case cases[] = {
      {0, kTwo, "Image Error: Number of Partitions set to 0."},
      {16, kTwo, "Image Error: Number of Partitions 16 exceeds 15."},
      {1, {{0, 40, 0, 50, 0}}, "Image Error: Partition 0 LStart 0 + LSize 40 exceeds the image (28 blocks)."},
      {1, {{0, 10, 4090, 10, 0}},
       "Image Error: Partition 0 PStart 4090 + PSize 10 exceeds the device (4096 blocks)."},
      {1, {{0, 10, 0, 5, 0}}, "Image Error: Partition 0 LSize 10 exceeds its PSize 5."},
      {2, {{0, 5, 0, 10, 0}, {6, 5, 10, 10, 0}},
       "Image Error: Partition 1 LStart 6 is not 5, the end of the partitions before it."},
      {3, {{0, 5, 0, 10, 0}, {5, 0, 10, 10, 0}, {5, 5, 20, 10, 0}},
       "Image Error: Partition 2 follows a partition of LSize 0."},
      {2, {{0, 5, 0, 10, 0}, {5, 5, 9, 10, 0}},
       "Image Error: Partition 1 PStart 9 lies inside the partition before it (to 9)."},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The expected text names the trace because every case shares code 553, so only the message
    // tells which check refused the header. In the last case "to 9" is inclusive: PStart 0 with
    // PSize 10 covers blocks 0 to 9.
    SCOPED_TRACE(c.msg);
    SchemeBench b(Geometry::ThisBuild(), 28);
    Header(b, c.count, c.entries);
    const sim::HostException e = ErrorOf([&] { b.Build(250); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, c.msg);
  }
  // No header is written here, since the page size alone must lead to the refusal.
  for (uint32_t id : {253u, 260u}) {
    SchemeBench b(Geometry::Small512(), 28);
    const sim::HostException e = ErrorOf([&] { b.Build(id); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, "This scheme needs pages of 2048 + 64 bytes and 64 pages a block.");
  }
}

}  // namespace

// Real UBI images from ubinize (mtd-utils): the erase-counter header the
// schemes generate is the one ubinize writes for the same image sequence.
namespace {

// Returns the first page of a ubinize image, padded with 0xFF to 2112 bytes because ubinize writes
// no spare area. Any failure, from an unwritable file to a short read, gives an empty vector. The
// -Q value is 0x12345678 in decimal.
Bytes UbinizedPeb0(const std::string& dir) {
  const std::string ini = dir + "/u.ini", out = dir + "/u.ubi";
  FILE* f = std::fopen(ini.c_str(), "w");
  if (!f) return {};
  std::fputs("[vol]\nmode=ubi\nvol_id=0\nvol_type=dynamic\nvol_name=data\nvol_size=1MiB\n", f);
  std::fclose(f);
  const std::string cmd =
      "ubinize -o '" + out + "' -p 128KiB -m 2048 -s 2048 -Q 305419896 '" + ini + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return {};
  f = std::fopen(out.c_str(), "rb");
  if (!f) return {};
  Bytes page(2048);
  const size_t n = std::fread(page.data(), 1, page.size(), f);
  std::fclose(f);
  if (n != page.size()) return {};
  page.resize(2112, 0xFF);
  return page;
}

TEST(UbiReal, GeneratedHeadersMatchUbinize) {
  const std::string dir = testing::TempDir();
  const Bytes peb0 = UbinizedPeb0(dir);
  // An empty result fails the test instead of skipping it.
  ASSERT_EQ(peb0.size(), 2112u) << "ubinize (mtd-utils) is needed; scripts/setup.sh installs it";
  ASSERT_EQ(std::string(peb0.begin(), peb0.begin() + 4), "UBI#");
  for (uint32_t id : {253u, 250u, 260u}) {
    SCOPED_TRACE(id);
    SchemeBench b(Geometry::ThisBuild(), 28);
    Header(b, id == 253 ? 3 : 2, id == 253 ? kVr : kTwo);
    // Schemes 250 and 253 take the image sequence from this page; without it their headers could
    // not agree with the ubinize one.
    std::copy(peb0.begin(), peb0.end(), b.ImagePage(id == 253 ? 2 : 1, 0));  // the partition's first PEB
    std::copy(peb0.begin(), peb0.end(), b.ImagePage(0, 1));                  // 260's prepared page
    b.Build(id);
    b.PowerUp();
    b.Program();
    const Bytes page = *b.DevicePage(0, id == 253 ? 20 : 12, 0);
    if (id == 260) {
      EXPECT_EQ(page, peb0);
      continue;
    }
    Bytes h(page.begin(), page.begin() + 64);
    if (id == 250) {
      Bytes r(64);
      // Mirrors the index inside its word: 4 reads 7, 5 reads 6, 6 reads 5 and 7 reads 4.
      for (int i = 0; i < 64; ++i) r[size_t(i)] = h[size_t(i - i % 4 + 3 - i % 4)];
      h = r;  // the target's view: every word reversed
      const uint32_t crc = ecc::sector::Crc32Ubi(h.data(), 60);
      EXPECT_EQ(Bytes(h.begin() + 60, h.end()),
                (Bytes{uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)}));
      // Bytes 24 to 27 are left out because the scheme copies the sequence unreversed, so this
      // reversal turns it round. The checksum covers those bytes and differs from ubinize's too,
      // which is why it is computed above.
      EXPECT_EQ(Bytes(h.begin(), h.begin() + 24), Bytes(peb0.begin(), peb0.begin() + 24));
      EXPECT_EQ(Bytes(h.begin() + 28, h.begin() + 60), Bytes(peb0.begin() + 28, peb0.begin() + 60));
      continue;
    }
    EXPECT_EQ(h, Bytes(peb0.begin(), peb0.begin() + 64));
  }
}

}  // namespace
