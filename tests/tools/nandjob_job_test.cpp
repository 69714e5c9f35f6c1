#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tools/nandjob/Job.h"

using nandjob::Job;
using nandjob::JobError;
using nandjob::ParseJobText;

TEST(JobFile, ParsesTheDocumentedExample) {
  const Job job = ParseJobText(R"(
image = "image.bin"
operations = ["erase", "blankcheck", "program", "verify"]
fpga = "standard"

[features]
"Bad block handling type" = 1
"BB: max allowed" = 80
"Some text" = "abc"

[socket.1]
bad_blocks = [3, 700]
[socket.2]
bad_blocks = [16]
program_fail = [{ block = 20, page = 5 }]
[socket.3]
empty = true
[socket.4]
wrong_id = true
bit_flips = [{ block = 2, page = 0, bits = 3 }]
)",
                               "/jobs");
  EXPECT_EQ(job.image, "/jobs/image.bin");
  EXPECT_EQ(job.operations, (std::vector<std::string>{"erase", "blankcheck", "program", "verify"}));
  EXPECT_EQ(job.features.at("Bad block handling type").number, 1u);
  EXPECT_EQ(job.features.at("BB: max allowed").number, 80u);
  EXPECT_TRUE(job.features.at("Some text").is_string);
  EXPECT_EQ(job.features.at("Some text").text, "abc");
  EXPECT_EQ(job.sockets[0].bad_blocks, (std::vector<uint32_t>{3, 700}));
  ASSERT_EQ(job.sockets[1].program_fail.size(), 1u);
  EXPECT_EQ(job.sockets[1].program_fail[0].block, 20u);
  EXPECT_EQ(job.sockets[1].program_fail[0].page, 5u);
  EXPECT_FALSE(job.sockets[2].present);
  EXPECT_TRUE(job.sockets[3].wrong_id);
  ASSERT_EQ(job.sockets[3].bit_flips.size(), 1u);
  EXPECT_EQ(job.sockets[3].bit_flips[0].bits, 3u);
}

TEST(JobFile, ErrorsNameTheField) {
  struct Case {
    const char* text;
    const char* expect;
  };
  const Case cases[] = {
      {"operations = [\"erase\", \"format\"]", "operations[1]: unknown operation \"format\""},
      {"operations = [\"erase\"]\nfpga = \"fast\"", "fpga: expected"},
      {"operations = [\"erase\"]\n[socket.5]\nempty = true", "socket.5: sockets are numbered 1 to 4"},
      {"operations = [\"erase\"]\n[socket.2]\nbad_blocks = [1, -3]", "socket.2.bad_blocks[1]: out of range"},
      {"operations = [\"erase\"]\n[socket.2]\nbad_block = [1]", "socket.2.bad_block: unknown key"},
      {"operations = [\"erase\"]\n[socket.1]\nbit_flips = [{ page = 1 }]",
       "socket.1.bit_flips[0]: needs a block"},
      {"operations = [\"erase\"]\n[socket.1]\nbit_flips = [{ block = 1, bits = 9 }]", "bits: must be 1..8"},
      {"operations = [\"program\"]", "image: missing"},
      {"image = \"x.bin\"", "operations: missing"},
      {"operations = [\"erase\"]\n[features]\n\"BB: max allowed\" = 1.5",
       "features.\"BB: max allowed\": expected a whole number"},
      {"operations = [\"erase\"\n", "job file: "},
      {"operations = [\"erase\"]\ncolour = 1", "colour: unknown key"},
      {"operations = [\"erase\"]\nfpga_version = 65536", "fpga_version: out of range 0..65535"},
      {"operations = [\"erase\"]\nfpga_revision = 256", "fpga_revision: out of range 0..255"},
      {"operations = [\"erase\"]\n[socket.1]\nempty = true\npresent = true",
       "socket.1: empty = true contradicts present = true"},
      {"operations = [\"erase\"]\n[socket.4]\npresent = false\nempty = false",
       "socket.4: empty = false contradicts present = false"},
      {"operations = [\"read\"]\nread_socket = 2\n[socket.2]\nempty = true",
       "read_socket: socket 2 is empty"},
      {"operations = [\"erase\"]\npad_to_blocks = 8", "pad_to_blocks: there is no image to pad"},
      {"operations = [\"erase\"]\nprogram_blocks = [[5, 2]]", "program_blocks[0]: first block after last"},
      {"operations = [\"erase\"]\nprogram_blocks = [[5]]",
       "program_blocks[0]: expected a block or [first, last]"},
  };
  for (const Case& c : cases) {
    try {
      ParseJobText(c.text, "");
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const JobError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
    }
  }
}

// The README lists every key a job file takes, and says which feature a job
// cannot do without.
TEST(JobFile, ReadmeDocumentsEveryKey) {
  const std::string root = NAND_SOURCE_DIR;
  std::ifstream in(root + "/README.md");
  ASSERT_TRUE(in) << root;
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* const* keys : {nandjob::kJobKeys, nandjob::kSocketKeys})
    for (const char* const* k = keys; *k; ++k) {
      const std::string key = *k;
      const bool listed = readme.find("\n" + key + " =") != std::string::npos ||
                          readme.find("`" + key + "`") != std::string::npos ||
                          readme.find("`" + key + " =") != std::string::npos ||
                          readme.find("[" + key + "]") != std::string::npos ||
                          readme.find("[" + key + ".") != std::string::npos;
      EXPECT_TRUE(listed) << key << " is not in the README";
    }
  EXPECT_NE(readme.find("\"Bad block handling type\" is required"), std::string::npos);
  EXPECT_NE(readme.find("debug.txt"), std::string::npos);
}
