// Whole jobs through the job runner on every FPGA kind: reads and blank
// checks of a partition layout whose blocks outside the partitions have no
// place on any socket, and interleaved verify within the bit-error budget.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/nandjob/Job.h"
#include "tools/nandjob/Report.h"
#include "tools/nandjob/Runner.h"

namespace {

constexpr uint32_t kPage = 2112, kPages = 64;

std::string TempDir(const std::string& name) {
  std::string d = ::testing::TempDir() + "stdnand_job_" + name + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
  nandjob::MakeDirs(d);
  return d;
}

void WriteImage(const std::string& dir, uint32_t blocks) {
  std::ofstream out(dir + "/image.bin", std::ios::binary);
  std::vector<uint8_t> page(kPage, 0xFF);
  for (uint32_t b = 0; b < blocks; ++b)
    for (uint32_t p = 0; p < kPages; ++p) {
      for (uint32_t i = 0; i < 2048; ++i) page[i] = uint8_t((b * 7 + p * 13 + i) & 0xFF);
      out.write(reinterpret_cast<const char*>(page.data()), page.size());
    }
}

nandjob::RunResult RunJob(const std::string& dir, const std::string& text) {
  nandjob::Job job = nandjob::ParseJobText(text, dir);
  nandjob::RunOptions opt;
  nandjob::Runner runner(job, opt);
  return runner.Run();
}

std::string Results(const nandjob::RunResult& r) {
  std::ostringstream os;
  for (const auto& op : r.operations) os << op.name << "=" << op.result << " ";
  for (const auto& s : r.sockets)
    for (const auto& f : s.failures)
      os << "socket " << s.socket << ": " << f.operation << " at 0x" << std::hex << f.address << std::dec
         << " ";
  return os.str();
}

const char* const kFpgas[] = {"standard", "accelerated", "pagebuffer"};

// Partitions from block 2 on: blocks 0 and 1 and the partitions' unused
// blocks have no place on any socket.  Blank check and read pass over them;
// nothing fails.
TEST(StdNandJobs, PartitionLayoutReadsAndChecksOnlyBlocksWithAPlace) {
  const std::string dir = TempDir("qmp");
  WriteImage(dir, 12);
  for (const char* fpga : kFpgas) {
    std::ostringstream job;
    job << "image = \"image.bin\"\noperations = [\"erase\", \"blankcheck\", \"program\", \"verify\", "
           "\"read\"]\n"
        << "window_blocks = 4\nfpga = \"" << fpga << "\"\n[features]\n\"Bad block handling type\" = 26\n";
    const uint32_t parts[2][3] = {{2, 5, 2}, {6, 11, 3}};
    for (int p = 0; p < 16; ++p) {
      job << "\"QMP Partition " << p + 1 << " Start\" = " << (p < 2 ? parts[p][0] : 0xFFFFFFFFu) << "\n"
          << "\"QMP Partition " << p + 1 << " End\" = " << (p < 2 ? parts[p][1] : 0xFFFFFFFFu) << "\n"
          << "\"QMP Partition " << p + 1 << " Length\" = " << (p < 2 ? parts[p][2] : 0) << "\n";
    }
    job << "[socket.2]\nbad_blocks = [3]\n";
    const nandjob::RunResult r = RunJob(dir, job.str());
    ASSERT_TRUE(r.ran) << fpga << ": " << r.error;
    for (const auto& op : r.operations)
      EXPECT_EQ(op.result, 0) << fpga << " " << op.name << ": " << Results(r);
    for (const auto& s : r.sockets)
      EXPECT_FALSE(s.failed) << fpga << " socket " << s.socket << ": " << Results(r);
  }
}

// "Verify After Programming" on the accelerated FPGA: bit errors within
// "Error bits allowed in one page" pass the program's read-back as they pass
// a separate verify; beyond it the socket fails.
TEST(StdNandJobs, InterleavedVerifyWithinTheBitErrorBudget) {
  const std::string dir = TempDir("interleaved");
  WriteImage(dir, 2);
  for (int bits : {2, 3}) {
    std::ostringstream job;
    job << "image = \"image.bin\"\noperations = [\"program\", \"verify\"]\nfpga = \"accelerated\"\n"
        << "[features]\n\"Bad block handling type\" = 1\n\"Verify After Programming\" = 1\n"
        << "\"Error bits allowed in one page\" = 2\n"
        << "[socket.3]\nbit_flips = [{ block = 1, page = 9, byte = 77, bits = " << bits << " }]\n";
    const nandjob::RunResult r = RunJob(dir, job.str());
    ASSERT_TRUE(r.ran) << r.error;
    EXPECT_EQ(r.sockets[2].failed, bits > 2) << Results(r);
    for (const auto& op : r.operations) EXPECT_EQ(op.result, 0) << op.name << ": " << Results(r);
    for (int s : {0, 1, 3}) EXPECT_FALSE(r.sockets[s].failed) << s;
    if (bits > 2) {
      ASSERT_EQ(r.sockets[2].failures.size(), 1u) << Results(r);
      EXPECT_EQ(r.sockets[2].failures[0].address, (1u << 12) | 9);
    }
  }
}

}  // namespace
