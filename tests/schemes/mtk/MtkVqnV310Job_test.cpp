// "MTK VQN/PX4/RM8 Style V310" (232) in a whole job: an IM file with two
// boot entries, the CBR area and one code image with a block table, onto
// sockets with different bad blocks, programmed and verified; an FS image
// with the read-back asked for, on the small test device.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bbm/codec/MtkSectorCode.h"
#include "tests/devices/SkipTestJob.h"
#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

namespace {

void Le16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The image page in the 528-byte sector format, with parity when rewritten.
std::vector<uint8_t> Sectors(const std::vector<uint8_t>& page, bool parity) {
  std::vector<uint8_t> out(page.size());
  for (uint32_t i = 0; i < 4; ++i) {
    std::memcpy(&out[528 * i], &page[512 * i], 512);
    std::memcpy(&out[528 * i + 512], &page[2048 + 16 * i], 16);
    if (parity) ecc::mtk::Bch4Sector(&out[528 * i]);
  }
  return out;
}

TEST(MtkVqnV310Job, ProgramsAndVerifiesPerSocket) {
  const std::string dir = jobtest::TempDir("mtkvqnv310");
  const std::string image = jobtest::WriteImage(dir, 8);
  // Boot entries at 1 (2 blocks, reserve 3) and 3; the CBR area at 4 (four
  // positions, one normal CBR block: blocks 4..5); code image 1 at 6 (2
  // blocks, a block table); the control list names blocks 10..29.
  std::vector<uint8_t> header(2048, 0);
  header[0] = 0x00, header[1] = 0x08;  // page size 2048
  header[2] = 128;                     // block size in KiB
  header[8] = 8;
  header[12] = 0x00, header[13] = 0x05;
  header[14] = 3;
  header[16] = 1;
  Le32(&header[32], 64);
  Le32(&header[36], 128);
  Le32(&header[40], 256);
  header[44] = 2;
  header[46] = 2;
  const uint32_t boot[2][4] = {{1, 2, 0, 3}, {3, 1, 0, 0}}, images[2][4] = {{4, 4, 0, 0}, {6, 2, 1, 0}};
  for (int i = 0; i < 2; ++i)
    for (int w = 0; w < 4; ++w) {
      Le32(&header[64 + 16 * i + 4 * w], boot[i][w]);
      Le32(&header[128 + 16 * i + 4 * w], images[i][w]);
    }
  Le32(&header[256], 20);
  for (uint32_t p = 0; p < 20; ++p) Le32(&header[260 + 4 * p], 10 + p);
  uint8_t cbr[4];
  Le32(cbr, 1);
  {
    std::fstream f(image, std::ios::binary | std::ios::in | std::ios::out);
    f.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    f.seekp(std::streamoff(4 * kBlock + 20));
    f.write(reinterpret_cast<const char*>(cbr), 4);
    // In the sector format main byte 2000 lands on the page's bad-block
    // mark, which the algorithm finds erased in every image page.
    for (uint32_t pg = 0; pg < 8 * kPages; ++pg) {
      f.seekp(std::streamoff(pg * kPage + 2000));
      f.put(char(0xFF));
    }
  }
  // The host's default program list (every block) and one without the IM
  // file block: the scheme's own list is the same.
  for (const char* list : {"", "program_blocks = [[1, 7]]\n"}) {
    SCOPED_TRACE(list);
    const KeptJob k = RunKept(dir, std::string(R"(
image = "image.bin"
operations = ["program", "verify"]
)") + list + R"(
[features]
"Bad block handling type" = 232
[socket.2]
bad_blocks = [1, 15, 4095]
)");
    const nandjob::RunResult& r = k.result;
    ASSERT_NO_FATAL_FAILURE(ExpectAllPassed(r));
    ASSERT_EQ(r.operations.size(), 2u);
    for (const nandjob::SocketResult& sr : r.sockets) EXPECT_FALSE(sr.failed) << "socket " << sr.socket;
    std::vector<uint8_t> file(8 * kBlock);
    {
      std::ifstream f(image, std::ios::binary);
      f.read(reinterpret_cast<char*>(file.data()), std::streamsize(file.size()));
    }
    auto imagePage = [&](uint32_t b, uint32_t p) {
      const uint8_t* at = file.data() + b * kBlock + p * kPage;
      return std::vector<uint8_t>(at, at + kPage);
    };
    for (int s = 1; s <= 4; ++s) {
      const bool two = s == 2;
      // Boot entry 0 from physical 0 (socket 2: past block 1), entry 1 at
      // position 4 (block 14) after entry 0's reserve; the CBR at positions
      // 5..6 (socket 2: block 15 replaced from position 7), code image 1 at
      // positions 9..10 after the CBR area's four.
      const uint32_t at[8] = {two ? 4094u : 4095u, 0, two ? 2u : 1u, 14, two ? 17u : 15u, 16, 19, 20};
      for (uint32_t b : {2u, 3u, 5u, 7u})
        for (uint32_t p : {0u, 1u, kPages - 1})
          EXPECT_EQ(k.Page(s, at[b], p), Sectors(imagePage(b, p), false)) << "socket " << s << " block " << b;
      std::vector<uint8_t> brlyt = imagePage(1, 1);
      Le32(&brlyt[12], 4 * 64);  // entry 1's start page
      Le32(&brlyt[16], 5 * 64);  // the boot region's end
      Le32(&brlyt[28], 4 * 64);
      Le32(&brlyt[32], 5 * 64);
      EXPECT_EQ(k.Page(s, at[1], 1), Sectors(brlyt, true)) << "socket " << s;
      std::vector<uint8_t> cbrPage = imagePage(4, 0);
      Le32(&cbrPage[64], 5);
      EXPECT_EQ(k.Page(s, at[4], 0), Sectors(cbrPage, true)) << "socket " << s;
      std::vector<uint8_t> table = imagePage(6, 0);
      Le32(&table[0], 10);  // position of block 7
      EXPECT_EQ(k.Page(s, at[6], 0), Sectors(table, true)) << "socket " << s;
      const std::vector<uint8_t> remark = k.Page(s, at[0], 0);
      EXPECT_EQ(std::string(remark.begin(), remark.begin() + 14), "REMARKED BLOCK") << "socket " << s;
      EXPECT_EQ(remark[512], 0x34);
      EXPECT_EQ(remark[513], 0x12);
    }
  }
}

}  // namespace

// An FS image on the small 64-block device, the job asking for the
// read-back (the fresh devices then go by their factory marks): boot entry
// 0 at 1, the CBR area at 2, code image 1 at 4 and an FS image of one region
// at 5 (header block 5, map block 6, data blocks 7 and 8; table entries 40
// .. 44 in one group, the reserve from entry 2).  Socket 2 replaces data
// block 7's bad block 40 from the reserve and writes its own table page;
// socket 3 takes the map block below its bad top entry 44.
namespace {

void FsImageEdit(uint32_t b, uint32_t p, std::vector<uint8_t>& page) {
  // Main byte 2000 goes to the page's factory-mark byte in the sector format.
  page[2000] = 0xFF;
  if (p != 0) return;
  if (b == 0) {
    std::fill(page.begin(), page.begin() + 2048, 0);
    page[1] = 0x08;  // page size 2048
    page[2] = 32;    // block size in KiB
    page[8] = 8;
    page[13] = 0x05;
    page[14] = 3;
    page[16] = 1;
    Le32(&page[32], 64);
    Le32(&page[36], 128);
    Le32(&page[40], 256);
    page[44] = 1;
    page[46] = 3;
    const uint32_t boot[4] = {1, 1, 0, 0}, images[3][4] = {{2, 2, 0, 0}, {4, 1, 0, 0}, {5, 4, 4, 0}};
    for (int w = 0; w < 4; ++w) {
      Le32(&page[64 + 4 * w], boot[w]);
      for (int i = 0; i < 3; ++i) Le32(&page[128 + 16 * i + 4 * w], images[i][w]);
    }
    Le32(&page[256], 20);
    for (uint32_t x = 0; x < 20; ++x) Le32(&page[260 + 4 * x], 10 + x);
  }
  if (b == 2) Le32(&page[20], 1);  // one normal CBR block
  if (b == 5) {
    const uint32_t header[8] = {1, 1, 5, 2, 0, 2, 0, 2048};
    for (int w = 0; w < 8; ++w) Le32(&page[4 * w], header[w]);
    for (uint32_t x = 0; x < 5; ++x) Le32(&page[48 + 4 * x], (40 + x) << 8);
  }
}

TEST(MtkVqnV310Job, FsImageWithReadBack) {
  using skipjob::ImagePage;
  const skipdevice::Shape& dev = skipdevice::kSmall2K;
  const std::string dir = jobtest::TempDir("mtkvqnv310fs");
  skipjob::WriteImage(dir, dev, 9, FsImageEdit);
  // The bad blocks read 0x00 all over their first page, the BI word at
  // byte 512 included.
  for (const auto& sb : {std::pair<int, uint32_t>{2, 40}, {3, 44}})
    skipjob::WriteDump(dir + "/s" + std::to_string(sb.first) + ".bin", dev,
                       [&](uint32_t b, uint32_t p, std::vector<uint8_t>& page) {
                         if (b == sb.second && p == 0) std::fill(page.begin(), page.end(), 0x00);
                       });
  skipjob::Job j =
      skipjob::RunJob(dir, dev,
                      skipjob::Head(232, "\"bad block detection\" = 2\n", "program_blocks = [[1, 8]]\n",
                                    R"(["erase", "program", "verify"])") +
                          "[socket.2]\nbad_blocks = [40]\ninitial = \"s2.bin\"\n[socket.3]\nbad_blocks = "
                          "[44]\ninitial = \"s3.bin\"\n");
  skipjob::ExpectPassed(j.result);
  auto imagePage = [&](uint32_t b, uint32_t p) {
    std::vector<uint8_t> page = ImagePage(dev, b, p);
    FsImageEdit(b, p, page);
    return page;
  };
  for (int s = 1; s <= 4; ++s) {
    const uint32_t map = s == 3 ? 43 : 44, data7 = s == 2 ? 42 : 40, data8 = 41;
    for (uint32_t p : {0u, 1u, 15u}) {
      EXPECT_EQ(j.Page(s, data7, p), Sectors(imagePage(7, p), false)) << "socket " << s << " page " << p;
      EXPECT_EQ(j.Page(s, data8, p), Sectors(imagePage(8, p), false)) << "socket " << s << " page " << p;
    }
    std::vector<uint8_t> table = imagePage(6, 0);
    if (s == 2) {
      Le16(&table[2 * 0], 2);      // T = reserve entry 2 / one group
      Le16(&table[2048 - 16], 3);  // the group's T + 1
    }
    EXPECT_EQ(j.Page(s, map, 0), Sectors(table, s == 2)) << "socket " << s;
    EXPECT_EQ(j.Page(s, map, 1), Sectors(imagePage(6, 1), false)) << "socket " << s;
    EXPECT_FALSE(j.Programmed(s, 5, 0)) << "socket " << s;  // nothing of the header block
  }
}

// The read-back with a device programmed before (its last block carries
// the remark word) beside fresh ones: the programmed one leaves the job,
// the fresh ones go by their factory marks at power-up and again at
// power-down, so socket 2's bad block 9 is no change.
TEST(MtkVqnV310Job, ReadBackOfAProgrammedDeviceAmongFreshOnes) {
  const skipdevice::Shape& dev = skipdevice::kSmall2K;
  const std::string dir = jobtest::TempDir("mtkvqnv310mixed");
  skipjob::WriteImage(dir, dev, 9, FsImageEdit);
  skipjob::WriteDump(dir + "/s1.bin", dev, [&](uint32_t b, uint32_t p, std::vector<uint8_t>& page) {
    if (b != dev.blocks - 1 || p != 0) return;
    page[512] = 0x34;
    page[513] = 0x12;
  });
  skipjob::Job j = skipjob::RunJob(dir, dev,
                                   skipjob::Head(232, "\"bad block detection\" = 2\n") +
                                       "[socket.1]\ninitial = \"s1.bin\"\n[socket.2]\nbad_blocks = [9]\n");
  ASSERT_TRUE(j.result.ran) << j.result.error;
  EXPECT_TRUE(jobtest::AnyHas(j.result.event_log, "BYTE 8 will to disable re-program ones"));
  EXPECT_FALSE(jobtest::AnyHas(j.result.event_log, "Inconsistent Bad Block Info"));
  EXPECT_TRUE(j.Socket(1).failed);
  for (int s = 2; s <= 4; ++s) EXPECT_FALSE(j.Socket(s).failed) << "socket " << s;
  EXPECT_EQ(j.Socket(2).bad_blocks, (std::vector<uint32_t>{9}));
  for (const auto& op : j.result.operations) EXPECT_EQ(op.result, 0) << op.name;
  std::vector<uint8_t> data7 = skipjob::ImagePage(dev, 7, 0);
  FsImageEdit(7, 0, data7);
  EXPECT_EQ(j.Page(2, 40, 0), Sectors(data7, false));
}

}  // namespace
