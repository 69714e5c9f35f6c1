// The job report tells the truth per socket: a socket the job did not
// finish is not "pass", image blocks are counted where they landed, every
// reason names its own socket, and an error names the file and the devices
// behind it.  Each test runs the smallest job that shows it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/devices/SkipTestJob.h"
#include "tests/schemes/SchemeJob.h"
#include "tests/tools/JobTestSupport.h"

using namespace jobtest;
using nandjob::RunResult;

namespace {

// A job's keys up to its features; `top` adds keys of the job itself.
std::string Head(uint32_t scheme, const std::string& operations = "[\"program\"]",
                 const std::string& top = "") {
  return "image = \"image.bin\"\noperations = " + operations + "\n" + top +
         "[features]\n\"Bad block handling type\" = " + std::to_string(scheme) + "\n";
}

// The socket's entry in report.json, up to its failures.
std::string SocketEntry(const std::string& report, int socket) {
  const size_t at = report.find("{\"socket\": " + std::to_string(socket) + ", ");
  if (at == std::string::npos) return "";
  return report.substr(at, report.find('\n', at) - at);
}

}  // namespace

// A job that ended early leaves the sockets that did not fail incomplete;
// an operation a module error ended is reported with that error.
TEST(JobTruth, SocketsTheJobDidNotFinishAreIncomplete) {
  const std::string dir = TempDir("incomplete");
  WriteImage(dir, 16);
  const RunResult r = RunText(dir, Head(1, "[\"program\", \"verify\"]", "fail_policy = \"stop\"\n") +
                                       "[socket.1]\nprogram_fail = [{ block = 1, page = 5 }]\n");
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 1);
  const std::string report = ReadText(dir + "/out/report.json");
  EXPECT_TRUE(Has(SocketEntry(report, 1), "\"result\": \"fail\"")) << report;
  const std::string summary = Summary(r);
  for (int s = 2; s <= 4; ++s) {
    EXPECT_TRUE(Has(SocketEntry(report, s), "\"result\": \"incomplete\"")) << s;
    EXPECT_TRUE(Has(summary, "     " + std::to_string(s) + "  yes      incomplete")) << summary;
  }

  // The CPU path counts no bit errors per chip: the module ends the verify.
  const std::string dir2 = TempDir("moduleerror");
  WriteImage(dir2, 2);
  const RunResult e = RunText(
      dir2, Head(1, "[\"program\", \"verify\", \"read\"]") + "\"Error bits allowed per chip\" = 10\n");
  EXPECT_EQ(e.exit_code(), 2);
  const std::string report2 = ReadText(dir2 + "/out/report.json");
  EXPECT_TRUE(Has(report2,
                  "{\"name\": \"verify\", \"ran\": true, \"result\": null, \"result_name\": \"error\", "
                  "\"error\": \"module error 552 in "))
      << report2;
  EXPECT_TRUE(
      Has(report2, "{\"name\": \"read\", \"ran\": false, \"result\": null, \"result_name\": \"not run\"}"));
  EXPECT_TRUE(Has(SocketEntry(report2, 1), "\"result\": \"incomplete\""));
  EXPECT_TRUE(Has(Summary(e), "verify         error")) << Summary(e);
}

// Scheme 273 leaves an image block out on a socket whose block is bad: that
// socket's count, a warning naming it and the block, and exit 1.  A socket
// that failed is left out.
TEST(JobTruth, ImageBlocksAreCountedPerSocket) {
  const std::string dir = TempDir("persocket");
  WriteImage(dir, 4);
  const RunResult r =
      RunText(dir, Head(273, "[\"program\", \"verify\"]") +
                       "[socket.2]\nbad_blocks = [2]\n"
                       "[socket.3]\nbad_blocks = [2]\nprogram_fail = [{ block = 1, page = 0 }]\n");
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 1);
  EXPECT_FALSE(r.sockets[1].failed);
  EXPECT_TRUE(r.sockets[2].failed);
  EXPECT_EQ(r.warnings, (std::vector<std::string>{
                            "program: socket 2: image block 2 holding data reached no block of its device "
                            "(3 of 4 placed there)"}));
  const std::string report = ReadText(dir + "/out/report.json");
  EXPECT_TRUE(
      Has(report, "\"blocks_placed\": 4, \"data_blocks_left_out\": 0, \"per_socket\": {\"1\": 4, \"2\": 3, "))
      << report;
  EXPECT_TRUE(Has(Summary(r), "4 of 4 placed (socket 2: 3)\n")) << Summary(r);
}

// Each socket's reason is the line the module posted for it, in the
// wording's own numbering; block and page only where the failure has an
// address.  The jobs run on a 64-block device ("BB: max allowed" 8), so that
// the schemes' top blocks are in reach of a small image.
TEST(JobTruth, EveryReasonNamesItsOwnSocket) {
  struct Case {
    const char* name;
    uint32_t scheme;
    std::string top;  // keys of the job itself
    std::string features;
    std::string sockets;
    std::map<int, std::string> reasons;  // the failed sockets
  };
  const Case cases[] = {
      {"dut%d prints the DUT index",
       206,
       "pad_to_blocks = 63\nprogram_blocks = [[0, 3]]\n",
       "\"BB: max allowed\" = 2\n",
       "[socket.1]\nbad_blocks = [2]\n",
       {{1, "FAILED to found a replacement block at dut3"}}},
      {"DUT%d prints the socket",
       116,
       "",
       schemejob::PartitionFeatures({{0, 3, 3}}),
       "[socket.2]\nbad_blocks = [1, 2]\n",
       {{2, "Not enough blocks in partition 0 on DUT2"}}},
      {"one report for two sockets",
       300,
       "",
       [] {
         std::string f;
         const uint32_t parts[6][4] = {{0, 3, 2, 0},         {4, 7, 2, 0x4D42},   {8, 9, 2, 0},
                                       {10, 29, 10, 0x534F}, {30, 31, 0, 0x524F}, {32, 47, 0, 0}};
         for (int p = 0; p < 16; ++p) {
           const std::string n = "\"ZUB Partition " + std::to_string(p + 1);
           const bool used = p < 6;
           f += n + " Start\" = " + std::to_string(used ? parts[p][0] : 0xFFFFFFFFu) + "\n" + n +
                " End\" = " + std::to_string(used ? parts[p][1] : 0xFFFFFFFFu) + "\n" + n +
                " Size\" = " + std::to_string(used ? parts[p][2] : 0) + "\n" + n +
                " ID\" = " + std::to_string(used ? parts[p][3] : 0) + "\n";
         }
         return f;
       }(),
       "[socket.1]\nbad_blocks = [8]\n[socket.3]\nbad_blocks = [9]\n",
       {{1, "1 socket at least one of blk 27 or 28 is bad!!!"},
        {3, "3 socket at least one of blk 27 or 28 is bad!!!"}}},
      {"a line without a label",
       319,
       "pad_to_blocks = 64\nprogram_blocks = [[0, 3]]\n",
       schemejob::PartitionFeatures({{0, 9, 2}, {10, 63, 2}}) +
           [] {
             std::string f;
             for (int p = 1; p <= 16; ++p) f += "\"QMP Partition " + std::to_string(p) + " Attribute\" = 0\n";
             return f;
           }(),
       "[socket.2]\nbad_blocks = [5]\n",
       {{2, "Bootloader partition don't have six contiguous good blocks!"}}},
      {"the posted line over an unexplained report",
       94,
       "",
       "\"BB: max allowed\" = 0\n\"Required good block area: Start block\" = 0\n"
       "\"Required good block area: Number of blocks\" = 10\n",
       "[socket.1]\nbad_blocks = [3, 20]\n",
       {{1, "To many bad blocks on Skt1, need:1 blocks"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = TempDir("reason" + std::to_string(c.scheme));
    skipjob::WriteImage(dir, skipdevice::kSmall2K, 4);
    const skipjob::Job j = skipjob::RunJob(
        dir, skipdevice::kSmall2K, Head(c.scheme, "[\"program\"]", c.top) + c.features + c.sockets, true);
    const RunResult& r = j.result;
    ASSERT_TRUE(r.ran) << r.error;
    const std::string report = ReadText(dir + "/out/report.json");
    for (int s = 1; s <= 4; ++s) {
      const auto it = c.reasons.find(s);
      EXPECT_EQ(r.sockets[s - 1].failed, it != c.reasons.end()) << s;
      if (it == c.reasons.end()) continue;
      EXPECT_TRUE(Has(SocketEntry(report, s), "\"reason\": \"" + it->second + "\", \"failures\": ["))
          << report;
      // Scheme reports carry no device address.
      EXPECT_TRUE(Has(SocketEntry(report, s), "\"block\": null, \"page\": null"));
    }
  }
}

// The host's image area is whole blocks: an image of whole pages that ends
// inside a block has erased pages after its end.
TEST(JobTruth, AnImageOfWholePagesRuns) {
  const std::string dir = TempDir("wholepages");
  {
    std::ofstream out(dir + "/image.bin", std::ios::binary);
    for (uint32_t n = 0; n < 70; ++n) {
      const auto page = ImagePage(n / kPages, n % kPages);
      out.write(reinterpret_cast<const char*>(page.data()), std::streamsize(page.size()));
    }
  }
  const RunResult r = RunText(dir, Head(1, "[\"program\", \"verify\"]"));
  EXPECT_EQ(r.exit_code(), 0) << r.error;
  EXPECT_EQ(r.image_blocks, 2u);
  const auto dump = ReadFile(dir + "/out/socket1.bin");
  EXPECT_EQ(DumpPage(dump, 1, 5), ImagePage(1, 5));
  EXPECT_EQ(DumpPage(dump, 1, 6), std::vector<uint8_t>(kPage, 0xFF));
}

// Every read writes a file of its own and counts what it returned; a read
// without an image reports what it read; a read whose socket fails on the
// way keeps no file.
TEST(JobTruth, EachReadReportsWhatItReturned) {
  const std::string dir = TempDir("reads");
  WriteImage(dir, 4);
  const RunResult r = RunText(dir, Head(1, "[\"program\", \"read\", \"read\"]"));
  EXPECT_EQ(r.exit_code(), 0) << r.error;
  const std::string report = ReadText(dir + "/out/report.json");
  for (const char* name : {"read.bin", "read2.bin"}) {
    const auto rd = ReadFile(dir + "/out/" + name);
    EXPECT_EQ(rd.size(), size_t(4) * kBlock) << name;
    EXPECT_EQ(DumpPage(rd, 3, 63), ImagePage(3, 63)) << name;
    EXPECT_TRUE(
        Has(report, "\"blocks_read\": 4, \"per_socket\": {\"1\": 4}, \"read_socket\": 1, \"output\": \"" +
                        std::string(name) + "\""))
        << report;
  }
  EXPECT_TRUE(Has(Summary(r), "4 of 4 read -> read2.bin\n")) << Summary(r);

  {
    // Without an image the read returns the device's blocks below the
    // scheme's read count: 64 less 8 on this 64-block device.
    const skipjob::Job whole =
        skipjob::RunJob(dir, skipdevice::kSmall2K,
                        "operations = [\"read\"]\n[features]\n\"Bad block handling type\" = 1\n", true);
    EXPECT_EQ(whole.result.exit_code(), 0) << whole.result.error;
    ASSERT_EQ(whole.result.operations.size(), 1u);
    EXPECT_EQ(whole.result.operations[0].blocks_done, 56u);
    EXPECT_TRUE(Has(Summary(whole.result), "56 blocks read -> read.bin\n")) << Summary(whole.result);
  }

  // Socket 2's device sticks busy on a page the read asks for.
  nandjob::RunOptions opt;
  opt.out_dir = dir + "/hang";
  nandjob::Runner runner(nandjob::ParseJobText(Head(1, "[\"program\", \"read\"]", "read_socket = 2\n"), dir),
                         opt);
  sim::SimNand& chip = runner.programmer().chip(2);
  chip.read_hang_rows.insert(chip.row(1, 5));
  const RunResult hang = runner.Run();
  ASSERT_TRUE(hang.ran) << hang.error;
  ASSERT_TRUE(hang.sockets[1].reason() != nullptr);
  EXPECT_TRUE(Has(hang.sockets[1].reason()->reason, "timed out")) << hang.sockets[1].reason()->reason;
  EXPECT_FALSE(Exists(dir + "/hang/read.bin"));
  EXPECT_TRUE(AnyHas(hang.warnings, "read.bin: not written, the read did not pass on socket 2"));
}

// A job a stuck device ended says which sockets' devices stayed busy.
TEST(JobTruth, StuckDevicesNameTheirSockets) {
  struct Case {
    const char* top;
    const char* sockets;
    const char* error;  // what the error adds
    size_t failed;      // sockets that fail
  };
  const Case cases[] = {
      {"",
       "[socket.1]\nstuck_busy = true\n[socket.2]\nstuck_busy = true\n[socket.3]\nstuck_busy = true\n"
       "[socket.4]\nstuck_busy = true\n",
       " (after the devices in sockets 1, 2, 3 and 4 stayed busy)", 4},
      {"fail_policy = \"stop\"\n", "[socket.2]\nstuck_busy = true\n",
       " (after the device in socket 2 stayed busy)", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const std::string dir = TempDir("stuck");
    WriteImage(dir, 1);
    const RunResult r = RunText(dir, Head(1, "[\"program\"]", c.top) + c.sockets);
    EXPECT_EQ(r.exit_code(), 2);
    EXPECT_TRUE(Has(r.error, c.error)) << r.error;
    EXPECT_TRUE(Has(ReadText(dir + "/out/report.json"), c.error));
    const std::string summary = Summary(r);
    size_t rows = 0;
    for (size_t at = summary.find("  FAIL "); at != std::string::npos; at = summary.find("  FAIL ", at + 1))
      rows +=
          Has(summary.substr(at, summary.find('\n', at) - at), "timed out: the device stayed busy") ? 1 : 0;
    EXPECT_EQ(rows, c.failed) << summary;
  }
}

// An error names the file of the code that raised it: the algorithm's own
// file, or for scheme code (a family core included) the scheme's registered
// source file, the core's own file and line going to the debug output.
TEST(JobTruth, ModuleErrorsNameTheFileThatRaisedThem) {
  const std::string dir = TempDir("errorfile");
  WriteImage(dir, 2);
  RunResult r = RunText(dir, Head(1, "[\"verify\"]") + "\"Error bits allowed per chip\" = 10\n");
  EXPECT_TRUE(Has(r.error, "module error 552 in StdNand_engine.cpp line ")) << r.error;

  // 108 without its reserved-block count.
  r = RunText(dir, Head(108));
  const std::string prefix = "module error 553 in BBMgr_Monahans line ";
  ASSERT_EQ(r.error.rfind(prefix, 0), 0u) << r.error;
  const std::string line = r.error.substr(prefix.size(), r.error.find(':') - prefix.size());
  EXPECT_TRUE(Has(ReadText(dir + "/out/debug.txt"), "raised at MonahansTable.h line " + line + "\n")) << line;
}
