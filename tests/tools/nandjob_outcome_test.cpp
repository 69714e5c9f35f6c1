// The job runner never reports success for a job that lost data, and tells
// the operator what happened: exit status, warnings, reasons and outputs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "platform/LM_Phapi.h"
#include "sim/SimOS.h"
#include "tests/tools/JobTestSupport.h"

using namespace jobtest;
using nandjob::RunResult;

namespace {

const char* const kSkip = "[features]\n\"Bad block handling type\" = 1\n";

const nandjob::OperationResult* Op(const RunResult& r, const std::string& name) {
  for (const auto& op : r.operations)
    if (op.name == name) return &op;
  return nullptr;
}

}  // namespace

// Image blocks a scheme leaves out: a job that left data on no device fails
// and names both numbers; erased blocks (padding among them) may be left out.
TEST(JobOutcome, ImageDataTheSchemeLeavesOutFailsTheJob) {
  struct Case {
    const char* name;
    uint32_t file_blocks;
    uint32_t pad_to;
    uint32_t max_bad;  // "BB: max allowed": Skip places device blocks - this
    const char* fpga;
    uint32_t placed;
    uint32_t left_out;
    int exit;
  };
  const Case cases[] = {
      {"all placed", 3, 0, 80, "standard", 3, 0, 0},
      {"one of three placed", 3, 0, 4095, "standard", 1, 2, 1},
      {"one of three placed, page buffer", 3, 0, 4095, "pagebuffer", 1, 2, 1},
      {"padding left out", 2, 8, 4090, "standard", 6, 0, 0},
      {"padding streamed", 2, 5, 80, "pagebuffer", 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = TempDir("placed");
    WriteImage(dir, c.file_blocks);
    const RunResult r =
        RunText(dir, "image = \"image.bin\"\noperations = [\"program\", \"verify\"]\nfpga = \"" +
                         std::string(c.fpga) + "\"\npad_to_blocks = " + std::to_string(c.pad_to) + "\n" +
                         kSkip + "\"BB: max allowed\" = " + std::to_string(c.max_bad) + "\n");
    ASSERT_TRUE(r.ran) << r.error;
    const uint32_t blocks = std::max(c.file_blocks, c.pad_to);
    EXPECT_EQ(r.image_blocks, blocks);
    for (const char* name : {"program", "verify"}) {
      const auto* op = Op(r, name);
      ASSERT_NE(op, nullptr);
      EXPECT_EQ(op->result, 0);
      EXPECT_EQ(op->image_blocks, blocks) << name;
      EXPECT_EQ(op->blocks_done, c.placed) << name;
      EXPECT_EQ(op->data_blocks_left_out, c.left_out) << name;
    }
    EXPECT_EQ(r.exit_code(), c.exit);
    const std::string want = "program placed " + std::to_string(c.placed) + " of the image's " +
                             std::to_string(blocks) + " blocks";
    EXPECT_EQ(AnyHas(r.warnings, want), c.left_out != 0) << want;
    EXPECT_TRUE(Has(ReadText(dir + "/out/report.json"), "\"blocks_placed\": " + std::to_string(c.placed)));
    // The padding never reaches the disk, and the devices hold the file's blocks.
    EXPECT_EQ(ReadFile(dir + "/image.bin").size(), size_t(c.file_blocks) * kBlock);
    const auto dump = ReadFile(dir + "/out/socket1.bin");
    EXPECT_EQ(dump.size(), size_t(std::min(c.placed, c.file_blocks)) * kBlock);
  }
}

// A failed operation with no socket failure (here an operator's abort) is no
// success either.
TEST(JobOutcome, FailedOperationWithoutSocketFailureFailsTheJob) {
  const std::string dir = TempDir("abort");
  WriteImage(dir, 3);
  nandjob::Job job =
      nandjob::ParseJobText(std::string("image = \"image.bin\"\noperations = [\"program\"]\n") + kSkip, dir);
  nandjob::Runner runner(job, nandjob::RunOptions());
  runner.programmer().host.abort_after_polls = 2;
  const RunResult r = runner.Run();
  ASSERT_TRUE(r.ran) << r.error;
  ASSERT_EQ(r.operations.size(), 1u);
  EXPECT_EQ(r.operations[0].result, 1);
  for (const auto& s : r.sockets) EXPECT_FALSE(s.failed) << s.socket;
  EXPECT_EQ(r.exit_code(), 1);
  EXPECT_TRUE(Has(Summary(r), " 1 aborted"));
}

// Every output write is checked; a file that could not be written whole is
// an error naming it, is removed, and is not listed as written.
TEST(JobOutcome, OutputsThatCannotBeWrittenAreErrors) {
  const std::string dir = TempDir("outputs");
  WriteImage(dir, 1);
  const std::string text = std::string("image = \"image.bin\"\noperations = [\"program\"]\n") + kSkip;
  {
    std::FILE* f = std::fopen((dir + "/plain").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  struct Case {
    const char* out;
    const char* error;
  };
  const Case cases[] = {
      {"plain", "plain is not a folder"},
      {"plain/sub", "plain is not a folder"},
  };
  for (const Case& c : cases) {
    nandjob::RunOptions opt;
    opt.out_dir = dir + "/" + c.out;
    const RunResult r = RunText(dir, text, opt);
    EXPECT_EQ(r.exit_code(), 2) << c.out;
    EXPECT_TRUE(Has(r.error, c.error)) << r.error;
    EXPECT_TRUE(r.outputs.empty()) << c.out;
  }
  // A full disk: socket2.bin lands on /dev/full.
  const std::string full = dir + "/full";
  nandjob::MakeDirs(full);
  std::remove((full + "/socket2.bin").c_str());
  ASSERT_EQ(::symlink("/dev/full", (full + "/socket2.bin").c_str()), 0);
  nandjob::RunOptions opt;
  opt.out_dir = full;
  const RunResult r = RunText(dir, text, opt);
  EXPECT_EQ(r.exit_code(), 2);
  EXPECT_TRUE(Has(r.error, "cannot write " + full + "/socket2.bin")) << r.error;
  EXPECT_FALSE(Exists(full + "/socket2.bin"));
  EXPECT_EQ(std::count(r.outputs.begin(), r.outputs.end(), "socket2.bin"), 0);
  EXPECT_EQ(std::count(r.outputs.begin(), r.outputs.end(), "socket1.bin"), 1);
  // The report, written last, tells that the job did not end well.
  EXPECT_TRUE(Has(ReadText(full + "/report.json"), "\"exit_status\": 2"));
  if (::geteuid() != 0) {  // a folder without write permission stops nobody running as root
    const std::string ro = dir + "/ro";
    nandjob::MakeDirs(ro);
    ::chmod(ro.c_str(), 0555);
    opt.out_dir = ro;
    const RunResult r2 = RunText(dir, text, opt);
    EXPECT_EQ(r2.exit_code(), 2);
    EXPECT_TRUE(Has(r2.error, "cannot write there")) << r2.error;
    ::chmod(ro.c_str(), 0755);
  }
}

// A read returns a socket that is present and passed up to the read, or
// nothing at all.
TEST(JobOutcome, ReadReturnsOnlyASocketThatPassed) {
  const std::string dir = TempDir("readsock");
  WriteImage(dir, 2);
  struct Case {
    const char* name;
    const char* job;
    int read_socket;  // the socket read.bin holds; 0: no read.bin
    const char* warning;
    int exit;
  };
  const Case cases[] = {
      {"named socket passed", "read_socket = 2\n", 2, nullptr, 0},
      {"named socket failed before", "read_socket = 2\n", 0, "read: socket 2 failed before the read", 1},
      {"first active skips the failed one", "", 1, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool fail2 = c.warning != nullptr || c.read_socket == 1;
    const RunResult r = RunText(
        dir, std::string("image = \"image.bin\"\noperations = [\"program\", \"read\"]\n") + c.job + kSkip +
                 (fail2 ? "[socket.2]\nprogram_fail = [{ block = 1, page = 3 }]\n"
                        : "[socket.1]\nempty = true\n"));
    ASSERT_TRUE(r.ran) << r.error;
    EXPECT_EQ(r.exit_code(), c.exit);
    EXPECT_EQ(r.read_socket, c.read_socket);
    EXPECT_EQ(Exists(dir + "/out/read.bin"), c.read_socket != 0);
    if (c.warning) {
      EXPECT_TRUE(AnyHas(r.warnings, c.warning));
    }
    if (c.read_socket != 0) {
      const auto rd = ReadFile(dir + "/out/read.bin");
      const auto want = ImagePage(1, 7);
      const auto got = DumpPage(rd, 1, 7);
      EXPECT_TRUE(std::equal(want.begin(), want.begin() + 2048, got.begin()));
    }
  }
  // Naming an empty socket is refused before anything runs; with no socket
  // left, nothing is read.
  try {
    nandjob::ParseJobText("operations = [\"read\"]\nread_socket = 3\n[socket.3]\nempty = true\n", dir);
    ADD_FAILURE() << "an empty read socket is accepted";
  } catch (const nandjob::JobError& e) {
    EXPECT_TRUE(Has(e.what(), "read_socket: socket 3 is empty")) << e.what();
  }
  const RunResult r = RunText(dir, std::string("operations = [\"read\"]\n") + kSkip +
                                       "[socket.1]\nempty = true\n[socket.2]\nempty = true\n"
                                       "[socket.3]\nempty = true\n[socket.4]\nempty = true\n");
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 1);
  EXPECT_TRUE(AnyHas(r.warnings, "no socket is left")) << (r.warnings.empty() ? "" : r.warnings[0]);
  EXPECT_FALSE(Exists(dir + "/out/read.bin"));
}

// Under "stop" the first failure ends the job: later operations do not run,
// and the sockets that did not fail are not blamed.
TEST(JobOutcome, StopEndsTheJobWithoutBlamingGoodSockets) {
  const std::string dir = TempDir("stop");
  WriteImage(dir, 2);
  const RunResult r =
      RunText(dir, std::string("image = \"image.bin\"\noperations = [\"program\", \"verify\"]\n"
                               "fail_policy = \"stop\"\n") +
                       kSkip + "[socket.2]\nprogram_fail = [{ block = 0, page = 5 }]\n");
  ASSERT_TRUE(r.ran) << r.error;
  ASSERT_EQ(r.operations.size(), 2u);
  EXPECT_EQ(r.operations[0].result, 6);
  EXPECT_FALSE(r.operations[1].ran);
  EXPECT_TRUE(r.sockets[1].failed);
  ASSERT_EQ(r.sockets[1].failures.size(), 1u);
  EXPECT_EQ(r.sockets[1].failures[0].operation, "program");
  for (int s : {0, 2, 3}) {
    EXPECT_FALSE(r.sockets[s].failed) << s + 1;
    EXPECT_TRUE(r.sockets[s].failures.empty()) << s + 1;
  }
  EXPECT_EQ(r.exit_code(), 1);
  const std::string report = ReadText(dir + "/out/report.json");
  EXPECT_TRUE(
      Has(report, "{\"name\": \"verify\", \"ran\": false, \"result\": null, \"result_name\": \"not run\"}"));
  EXPECT_TRUE(Has(report, "\"result\": 6, \"result_name\": \"program fail\""));
}

// Features the module never read are warned about with the nearest name it
// asked for; a value of the wrong type is refused before the devices are
// touched.
TEST(JobOutcome, FeaturesAreCheckedAgainstWhatTheModuleRead) {
  const std::string dir = TempDir("features");
  WriteImage(dir, 1);
  struct Case {
    const char* features;
    int exit;
    const char* message;  // a warning when the job ran, else the error
  };
  const Case cases[] = {
      {"\"Bad block handling type\" = 1\n\"BB: max alowed\" = 3\n", 0,
       "features.\"BB: max alowed\": the module never read this feature (did you mean \"BB: max allowed\"?)"},
      {"\"Bad block handling type\" = 1\n\"Bad block handling typo\" = 2\n", 0,
       "(did you mean \"Bad block handling type\"?)"},
      {"\"Bad block handling type\" = 1\n\"BB: max allowed\" = \"0\"\n", 2,
       "features.\"BB: max allowed\": wrong type: the module reads it as a number, the job gives the string "
       "\"0\""},
      {"\"Bad block handling type\" = \"1\"\n", 2,
       "Missing parameter: Bad block handling type (features.\"Bad block handling type\": wrong type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.features);
    nandjob::Job job = nandjob::ParseJobText(
        std::string("image = \"image.bin\"\noperations = [\"program\"]\n[features]\n") + c.features, dir);
    nandjob::Runner runner(job, nandjob::RunOptions());
    const RunResult r = runner.Run();
    EXPECT_EQ(r.exit_code(), c.exit) << r.error;
    if (c.exit == 0) {
      EXPECT_TRUE(AnyHas(r.warnings, c.message));
    } else {
      EXPECT_TRUE(Has(r.error, c.message)) << r.error;
      for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(runner.programmer().chip(dut).stats.programs, 0u);
    }
  }
}

// Job inputs that are not what they claim to be are refused, naming the field.
TEST(JobOutcome, InputsThatAreNotFilesAreRefused) {
  const std::string dir = TempDir("inputs");
  nandjob::MakeDirs(dir + "/folder");
  const std::string fifo = dir + "/fifo";
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  {
    // One page more than the device holds.
    std::FILE* f = std::fopen((dir + "/big.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(::ftruncate(fileno(f), off_t(4096) * kBlock + kPage), 0);
    std::fclose(f);
  }
  struct Case {
    const char* job;
    const char* error;
  };
  const Case cases[] = {
      {"image = \"folder\"\noperations = [\"program\"]\n", "image: "},
      {"image = \"fifo\"\noperations = [\"program\"]\n", "is a FIFO, not a regular file"},
      {"operations = [\"erase\"]\n[socket.1]\ninitial = \"folder\"\n", "socket.1.initial: "},
      {"operations = [\"erase\"]\n[socket.2]\ninitial = \"big.bin\"\n", "socket.2.initial: " /* ... */},
  };
  for (const Case& c : cases) {
    const RunResult r = RunText(dir, c.job);
    EXPECT_EQ(r.exit_code(), 2) << c.job;
    EXPECT_TRUE(Has(r.error, c.error)) << r.error;
  }
  EXPECT_TRUE(Has(RunText(dir, cases[0].job).error, "folder is a folder, not a file"));
  EXPECT_TRUE(Has(RunText(dir, cases[3].job).error, "more than the device's 553648128"));
  try {
    nandjob::ParseJobFile(dir + "/folder");
    ADD_FAILURE() << "a folder is taken as a job file";
  } catch (const nandjob::JobError& e) {
    EXPECT_TRUE(Has(e.what(), "job file: " + dir + "/folder is a folder, not a file")) << e.what();
  }
}

// A window never holds more than the image: an absurd window_blocks runs.
TEST(JobOutcome, WindowIsCappedAtTheImage) {
  const std::string dir = TempDir("window");
  WriteImage(dir, 2);
  const RunResult r =
      RunText(dir, std::string("image = \"image.bin\"\noperations = [\"program\", \"verify\"]\n"
                               "window_blocks = 4294967295\n") +
                       kSkip);
  EXPECT_EQ(r.exit_code(), 0) << r.error;
  const auto dump = ReadFile(dir + "/out/socket3.bin");
  const auto want = ImagePage(1, 63);
  const auto got = DumpPage(dump, 1, 63);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
}

// The report names the blocks the scan found (not the scheme's list cut to
// its limit) and, per failed socket, why it failed.
TEST(JobOutcome, FailedSocketsCarryTheirReason) {
  const std::string dir = TempDir("reasons");
  WriteImage(dir, 1);
  const RunResult r =
      RunText(dir, std::string("image = \"image.bin\"\noperations = [\"program\"]\n") + kSkip +
                       "\"BB: max allowed\" = 0\n"
                       "[socket.2]\nbad_blocks = [5, 9]\n[socket.3]\nstuck_busy = true\n"
                       "[socket.4]\nprogram_fail = [{ block = 0, page = 2 }]\n");
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.sockets[1].bad_blocks, (std::vector<uint32_t>{5, 9}));
  ASSERT_FALSE(r.sockets[1].failures.empty());
  EXPECT_EQ(r.sockets[1].failures[0].reason, "To many bad blocks on Skt2, need:2 blocks");
  ASSERT_FALSE(r.sockets[2].failures.empty());
  EXPECT_TRUE(Has(r.sockets[2].failures[0].reason, "timed out")) << r.sockets[2].failures[0].reason;
  ASSERT_FALSE(r.sockets[3].failures.empty());
  EXPECT_EQ(r.sockets[3].failures[0].reason, "program failed at block 0 page 2");
  EXPECT_FALSE(r.sockets[0].failed);
  const std::string report = ReadText(dir + "/out/report.json");
  EXPECT_TRUE(
      Has(report, "\"bad_blocks\": [5, 9], \"reason\": \"To many bad blocks on Skt2, need:2 blocks\""));
}

// A failure's block and page in the report are those of its address.
TEST(JobOutcome, ReportNamesTheFailingBlockAndPage) {
  const std::string dir = TempDir("failat");
  WriteImage(dir, 2);
  const RunResult r = RunText(dir, std::string("image = \"image.bin\"\noperations = [\"program\"]\n") +
                                       kSkip + "[socket.2]\nprogram_fail = [{ block = 1, page = 37 }]\n");
  ASSERT_TRUE(r.ran) << r.error;
  ASSERT_EQ(r.sockets[1].failures.size(), 1u);
  EXPECT_EQ(r.sockets[1].failures[0].address, (1u << 12) | 37u);
  EXPECT_TRUE(Has(ReadText(dir + "/out/report.json"), "\"block\": 1, \"page\": 37"));
}

// Result codes carry their names, and the summary's columns stay aligned
// however long a socket's bad-block list is.
TEST(JobOutcome, SummaryNamesResultsAndKeepsItsColumns) {
  EXPECT_STREQ(nandjob::ResultName(0), "ok");
  EXPECT_STREQ(nandjob::ResultName(6), "program fail");
  EXPECT_STREQ(nandjob::ResultName(11), "verify fail");
  RunResult r;
  r.started = r.ran = true;
  for (int s = 0; s < 4; ++s) r.sockets[s].socket = s + 1;
  for (uint32_t b = 100; b < 140; ++b) r.sockets[1].bad_blocks.push_back(b);
  r.sockets[2].bad_blocks = {7};
  r.sockets[2].failed = true;
  r.sockets[2].failures.push_back({"verify", 0x1003, 0, "verify failed at block 1 page 3"});
  r.sockets[3].present = false;
  nandjob::OperationResult op;
  op.name = "verify";
  op.result = 11;
  r.operations.push_back(op);
  const std::string s = Summary(r);
  EXPECT_TRUE(Has(s, "11 verify fail")) << s;
  EXPECT_TRUE(Has(s, "40 blocks")) << s;
  // Every socket row has its reason column where the header has it.
  const size_t header = s.find("socket  present");
  ASSERT_NE(header, std::string::npos);
  const size_t col = s.find("reason", header) - header;
  size_t pos = s.find('\n', header) + 1;
  for (int row = 0; row < 4; ++row) {
    const size_t end = s.find('\n', pos);
    const std::string line = s.substr(pos, end - pos);
    ASSERT_GT(line.size(), col) << line;
    EXPECT_NE(line[col], ' ') << line;
    EXPECT_EQ(line[col - 1], ' ') << line;
    pos = end + 1;
  }
  EXPECT_TRUE(Has(s, "     4  no       empty"));
}

// On a terminal every operation shows a bar with its percent, rate and time
// left; otherwise nothing is drawn.
TEST(JobOutcome, ProgressBarForEveryOperation) {
  const std::string dir = TempDir("progress");
  WriteImage(dir, 3);
  const std::string text =
      std::string(
          "image = \"image.bin\"\noperations = [\"idcheck\", \"erase\", \"program\", \"verify\"]\n"
          "window_blocks = 1\n") +
      kSkip;
  for (bool on : {true, false}) {
    char* buf = nullptr;
    size_t len = 0;
    nandjob::RunOptions opt;
    opt.progress = on;
    opt.progress_out = open_memstream(&buf, &len);
    opt.progress_interval_ms = 0;
    const RunResult r = RunText(dir, text, opt);
    std::fclose(opt.progress_out);
    const std::string out(buf, len);
    std::free(buf);
    EXPECT_EQ(r.exit_code(), 0) << r.error;
    if (!on) {
      EXPECT_TRUE(out.empty()) << out;
      continue;
    }
    for (const char* op : {"idcheck", "erase", "program", "verify"})
      EXPECT_TRUE(Has(out, std::string("\r") + op)) << op;
    EXPECT_TRUE(Has(out, "100%"));
    EXPECT_TRUE(Has(out, "MB/s"));
    EXPECT_TRUE(Has(out, " left"));
    EXPECT_TRUE(Has(out, "3/3     blocks")) << out;
    EXPECT_TRUE(Has(out, "done in"));
  }
}

// A dump ends with the last block that holds data: a factory mark the job
// put near the top does not stretch it, and a block holding data only in
// its middle pages is dumped whole.
TEST(JobOutcome, DumpCostsWhatItHolds) {
  const std::string dir = TempDir("dump");
  {
    // An initial content with one page of data: block 2, page 10.
    std::vector<uint8_t> dev(size_t(3) * kBlock, 0xFF);
    const auto page = ImagePage(2, 10);
    std::copy(page.begin(), page.end(), dev.begin() + 2 * kBlock + 10 * kPage);
    std::FILE* f = std::fopen((dir + "/initial.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(dev.data(), 1, dev.size(), f), dev.size());
    std::fclose(f);
  }
  const RunResult r = RunText(dir, std::string("operations = [\"idcheck\"]\n") + kSkip +
                                       "[socket.1]\ninitial = \"initial.bin\"\nbad_blocks = [1, 4000]\n"
                                       "[socket.2]\nbad_blocks = [4000]\n");
  EXPECT_EQ(r.exit_code(), 0) << r.error;
  EXPECT_EQ(r.sockets[0].bad_blocks, (std::vector<uint32_t>{1, 4000}));
  const auto s1 = ReadFile(dir + "/out/socket1.bin");
  ASSERT_EQ(s1.size(), size_t(3) * kBlock);
  EXPECT_EQ(DumpPage(s1, 2, 10), ImagePage(2, 10));
  EXPECT_EQ(DumpPage(s1, 2, 63), std::vector<uint8_t>(kPage, 0xFF));
  EXPECT_EQ(DumpPage(s1, 1, 0)[2048], 0x00);  // the mark inside the dump stays
  EXPECT_TRUE(ReadFile(dir + "/out/socket2.bin").empty());
}

// debug.txt holds what the module wrote to its debug output, and the scheme
// listing is the module's own, in table order.
TEST(JobOutcome, DebugOutputAndSchemeListingAreTheModules) {
  const std::string dir = TempDir("debug");
  const RunResult r = RunText(dir, std::string("operations = [\"idcheck\"]\n") + kSkip);
  EXPECT_EQ(r.exit_code(), 0) << r.error;
  const std::string debug = ReadText(dir + "/out/debug.txt");
  EXPECT_TRUE(Has(debug, "Registered Bad Blocking schemes are:\n")) << debug.substr(0, 400);
  EXPECT_EQ(std::count(r.outputs.begin(), r.outputs.end(), "debug.txt"), 1);

  char* buf = nullptr;
  size_t len = 0;
  std::FILE* f = open_memstream(&buf, &len);
  nandjob::PrintSchemes(f);
  std::fclose(f);
  const std::string listing(buf, len);
  std::free(buf);
  sim::os::clear_debug_output();
  BadBlockMgr::GetAllBBSchemes();
  EXPECT_EQ(listing, sim::os::debug_output());
  const size_t none = listing.find("    None                          \tID=0x 0  FileName=BBMgr_None");
  const size_t skip = listing.find("    Skip Bad Blocks               \tID=0x 1  FileName=BBMgr_Skip");
  ASSERT_NE(none, std::string::npos);
  ASSERT_NE(skip, std::string::npos);
  EXPECT_LT(none, skip);
  EXPECT_EQ(size_t(std::count(listing.begin(), listing.end(), '\n')),
            size_t(BadBlockMgr::RegisteredCount()) + 1);
}

// A job that ends with an error, at Initialize or in an operation, still
// destroys the module's objects: no static-pool block stays live for the
// next job.
TEST(JobOutcome, JobEndingWithAnErrorLeavesThePoolEmpty) {
  const std::string dir = TempDir("poolerr");
  WriteImage(dir, 2);
  {
    // Block 1's mark page carries a bad-block mark: Program refuses the image.
    std::fstream f(dir + "/image.bin", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(kBlock) + 2048);
    f.put('\0');
  }
  struct Case {
    std::string features;
    const char* error;
  };
  const Case cases[] = {
      {std::string(kSkip) + "\"Required good block area: Start block\" = 5000\n",
       "NeededGoodBlock area exceeds"},
      {kSkip, "adjustedBBMarkOffset"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunText(dir, "image = \"image.bin\"\noperations = [\"program\"]\n" + c.features);
    EXPECT_FALSE(r.ran) << c.error;
    EXPECT_TRUE(Has(r.error, c.error)) << r.error;
    EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 0u) << c.error;
  }
}
