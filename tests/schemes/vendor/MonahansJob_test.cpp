// The Monahans relocation-table schemes and the boot-ROM scheme in whole
// jobs: the job runner, the module and four simulated sockets (kept, as the
// replacements sit in the device's top blocks).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "bbm/Monahans_BCH.h"
#include "bbm/codec/HammingCodes.h"
#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

namespace {

struct Case {
  uint32_t id;
  const char* features;
  // The spare bytes the scheme computes over the table page as the chip
  // holds it: offset and bytes (empty: not checked).
  std::vector<uint8_t> (*spare)(const std::vector<uint8_t>& page);
  uint32_t spare_at;
};

std::vector<uint8_t> Six(const std::vector<uint8_t>& p) {
  std::vector<uint8_t> out;
  for (int k = 0; k < 4; ++k) {
    uint8_t e[6];
    ECC_Monahans_6BYTE(p.data() + 512 * k, e, 1);
    out.insert(out.end(), e, e + 6);
  }
  return out;
}
std::vector<uint8_t> Atmel(const std::vector<uint8_t>& p) {
  std::vector<uint8_t> out;
  for (int k = 0; k < 4; ++k) {
    uint8_t e[6];
    ecc::hamming::ECC_Monahans_2_3BByte(p.data() + 512 * k, e);
    out.insert(out.end(), e, e + 6);
  }
  return out;
}
std::vector<uint8_t> Bch(const std::vector<uint8_t>& p) {
  uint8_t par[30];
  CalBootRomEcc(p.data(), par);
  std::vector<uint8_t> out;
  for (int i = 29; i >= 0; --i) out.push_back(par[i]);
  return out;
}

const char* const kMonahans = R"("MON: Number of Reserved blocks" = 16
"Spare area" = 1
)";

const char* const kBootRom = R"("RBA area: Number of blocks" = 16
)";

const Case kCases[] = {
    {108, kMonahans, Six, 40}, {201, kMonahans, Atmel, 40}, {230, kMonahans, nullptr, 0},
    {233, kMonahans, Six, 40}, {248, kMonahans, Bch, 32},   {286, kMonahans, Six, 40},
    {225, kBootRom, Bch, 32},
};

void PrintTo(const Case& c, std::ostream* os) { *os << "scheme " << c.id; }

}  // namespace

class MonahansJob : public ::testing::TestWithParam<Case> {};

INSTANTIATE_TEST_SUITE_P(Schemes, MonahansJob, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return "Id" + std::to_string(i.param.id);
                         });

TEST_P(MonahansJob, ReplacesAndWritesItsTablePerSocket) {
  const Case& c = GetParam();
  SCOPED_TRACE(c.id);
  const std::string dir = jobtest::TempDir("monahans" + std::to_string(c.id));
  jobtest::WriteImage(dir, 4);
  const KeptJob k = RunKept(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
[features]
"Bad block handling type" = )" + std::to_string(c.id) +
                                     "\n" + c.features + R"(
[socket.2]
bad_blocks = [2, 4090]
[socket.3]
bad_blocks = [3, 2000]
)");
  const nandjob::RunResult& r = k.result;
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0) << r.error;
  // Socket 2 (DUT 2): 2 -> 4095, 4090 (in the pool) written 0xFFFF;
  // socket 3 (DUT 1): 3 -> 4095, 2000 (no data) -> 4094; socket 1: none.
  for (uint32_t p : {0u, 62u}) {
    EXPECT_EQ(MainArea(k.Page(2, 4095, p)), MainArea(jobtest::ImagePage(2, p)));
    EXPECT_EQ(MainArea(k.Page(3, 4095, p)), MainArea(jobtest::ImagePage(3, p)));
    EXPECT_EQ(MainArea(k.Page(1, 2, p)), MainArea(jobtest::ImagePage(2, p)));
  }
  EXPECT_FALSE(k.Programmed(3, 4094, 0));
  const auto t2 = k.Page(2, 0, 63), t3 = k.Page(3, 0, 63), t1 = k.Page(1, 0, 63);
  EXPECT_EQ(std::vector<uint8_t>(t2.begin(), t2.begin() + 12),
            (std::vector<uint8_t>{0x4E, 0x52, 2, 0, 2, 0, 0xFF, 0x0F, 0xFA, 0x0F, 0xFF, 0xFF}));
  EXPECT_EQ(std::vector<uint8_t>(t3.begin(), t3.begin() + 12),
            (std::vector<uint8_t>{0x4E, 0x52, 2, 0, 3, 0, 0xFF, 0x0F, 0xD0, 0x07, 0xFE, 0x0F}));
  EXPECT_EQ(std::vector<uint8_t>(t1.begin(), t1.begin() + 5), (std::vector<uint8_t>{0x4E, 0x52, 0, 0, 0xFF}));
  // Behind the table the image's page.
  const auto img = jobtest::ImagePage(0, 63);
  EXPECT_TRUE(std::equal(img.begin() + 68, img.begin() + 2048, t2.begin() + 68));
  if (c.spare) {
    for (const auto* t : {&t1, &t2, &t3}) {
      const auto want = c.spare(*t);
      EXPECT_TRUE(std::equal(want.begin(), want.end(), t->begin() + 2048 + c.spare_at));
    }
  }
}

// A pool moved below the top: the job runs while the replacements land on
// blocks the image does not reach; a socket whose replacement would land on
// a block of image data fails with its line, the others pass.
TEST(MonahansJobs, MovedPoolServesWhereTheImageLeavesItFree) {
  struct Case {
    const char* what;
    uint32_t id;
    uint32_t image_blocks, pad_to;
    const char* features;
    uint32_t bad, replacement;  // socket 1's bad block and where its data goes
    const char* line;           // socket 1's failure (nullptr: it passes)
  };
  const Case cases[] = {
      {"108, pool 3992..3999 over a 2-block image", 108, 2, 0,
       "\"MON: Number of Reserved blocks\" = 8\n\"MON: Next Block of Reserved Area\" = 4000\n", 1, 3999,
       nullptr},
      {"225, area 3000..3080 over a 4-block image", 225, 4, 0,
       "\"RBA area: Number of blocks\" = 81\n\"RBA area: Start block\" = 3000\n", 2, 3080, nullptr},
      {"108, the image padded over the pool 32..39", 108, 2, 40,
       "\"MON: Number of Reserved blocks\" = 8\n\"MON: Next Block of Reserved Area\" = 40\n", 1, 39,
       "Bad block 1 on Skt1 would be replaced by block 39, which holds image data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir =
        jobtest::TempDir("monahanspool" + std::to_string(c.id) + "_" + std::to_string(c.pad_to));
    jobtest::WriteImage(dir, c.image_blocks);
    const KeptJob k =
        RunKept(dir, std::string(R"(
image = "image.bin"
operations = ["program", "verify"]
)") + (c.pad_to ? "pad_to_blocks = " + std::to_string(c.pad_to) + "\n" : std::string()) +
                         "[features]\n\"Bad block handling type\" = " + std::to_string(c.id) + "\n" +
                         c.features + "[socket.1]\nbad_blocks = [" + std::to_string(c.bad) + "]\n");
    const nandjob::RunResult& r = k.result;
    ASSERT_TRUE(r.ran) << r.error;
    if (c.line == nullptr) {
      EXPECT_EQ(r.exit_code(), 0) << r.error;
      for (uint32_t p : {0u, 63u}) EXPECT_EQ(k.Page(1, c.replacement, p), jobtest::ImagePage(c.bad, p));
      continue;
    }
    EXPECT_EQ(r.exit_code(), 1);
    EXPECT_TRUE(r.sockets[0].failed);
    EXPECT_TRUE(jobtest::AnyHas(r.event_log, c.line));
    for (int s = 1; s < 4; ++s) EXPECT_FALSE(r.sockets[s].failed) << "socket " << s + 1;
    EXPECT_FALSE(k.Programmed(1, c.replacement, 0));
  }
}
