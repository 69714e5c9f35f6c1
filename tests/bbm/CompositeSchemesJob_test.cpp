// The composite schemes 279 and 236 in whole jobs: the image's first blocks
// through the first part, the FlashFX part's two block-map pages with the
// marker near the device's top, on every socket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

TEST(CompositeSchemesJob, BlockMapPagesCarryTheMarker) {
  struct Case {
    uint32_t id;
    const char* name;
    std::string features;
  };
  const Case cases[] = {
      {279, "Qualcomm V2.1 FlashFXPro 4",
       "\"QMP Max Partitions\" = 3\n\"QMP Data Offset\" = 0\n"
       "\"QMP Partition 0 Start\" = 0\n\"QMP Partition 0 End\" = 99\n\"QMP Partition 0 Length\" = 10\n"
       "\"QMP Partition 1 Start\" = 100\n\"QMP Partition 1 End\" = 999\n\"QMP Partition 1 Length\" = 10\n"
       "\"QMP Partition 2 Start\" = 1000\n\"QMP Partition 2 End\" = 4095\n\"QMP Partition 2 Length\" = 0\n"},
      {236, "Monahans_FX41_MIX", "\"MON: Number of Reserved blocks\" = 16\n\"Spare area\" = 1\n"},
  };
  const std::vector<uint8_t> marker = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string dir = jobtest::TempDir("composite" + std::to_string(c.id));
    jobtest::WriteImage(dir, 4);
    const KeptJob k = RunKept(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
pad_to_blocks = 4096
program_blocks = [[0, 3]]
[features]
"Bad block handling type" = )" + std::to_string(c.id) +
                                       "\n" + c.features + R"(
[socket.2]
bad_blocks = [1]
)");
    ASSERT_TRUE(k.result.ran) << k.result.error;
    EXPECT_EQ(k.result.exit_code(), 0) << k.result.error;
    EXPECT_TRUE(jobtest::AnyHas(k.result.event_log, std::string("Bad blocking scheme = ") + c.name));
    EXPECT_TRUE(jobtest::AnyHas(k.result.event_log, "Bad blocking scheme = Datalight FlashFX Pro 4.1"));
    for (int socket = 1; socket <= 4; ++socket) {
      SCOPED_TRACE(socket);
      const auto first = k.Page(socket, 0, 1), image = jobtest::ImagePage(0, 1);
      EXPECT_TRUE(std::equal(image.begin(), image.begin() + 2048, first.begin()));
      std::vector<uint32_t> marked;
      for (uint32_t b = 3900; b < 4096; ++b) {
        const auto p = k.Page(socket, b, 0);
        if (std::equal(marker.begin(), marker.end(), p.begin() + 2048)) {
          marked.push_back(b);
          EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + 4),
                    (std::vector<uint8_t>{0xDB, 0xC0, 0x95, 0x77}));
        }
      }
      EXPECT_EQ(marked.size(), 2u);
    }
  }
}
