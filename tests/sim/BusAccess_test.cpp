// The module's bus accesses for a small job on every FPGA path, compared
// with the figures the simulation gave before its fast data paths: the same
// number of accesses, in the same order with the same values (a digest of
// the sequence), and the same simulated device time.  A faster simulation
// must not change what the module does or what it sees.
//
// The job: Initialize (only its access count is kept: the FPGA self test
// writes pseudo-random values and its pattern table lives as long as the
// process), power-up with a factory bad block, a blank check of four blocks,
// two program windows with one failing page, verify with one flipped bit,
// read back, power-down.  Every figure is recorded per test process (ctest
// runs each case in a process of its own).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "algorithm/StdNand.h"
#include "platform/LM_Phapi.h"
#include "sim/SimProgrammer.h"

namespace {

constexpr uint32_t kPages = 64;
constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kBlockBytes = kPages * kPageBytes;

struct Figures {
  uint64_t init_accesses;
  uint64_t accesses;
  uint64_t digest;
  uint64_t device_us;
};

struct PathCase {
  const char* name;
  uint16_t version;
  uint8_t revision;
  bool streamed;
  Figures recorded;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class BusAccesses : public ::testing::TestWithParam<PathCase> {
 protected:
  sim::SimProgrammer prog;
  sim::SimHost& host = prog.host;

  void SetUp() override {
    LM_Phapi::LMRegisterAPI(&host);
    host.features["Bad block handling type"] = 1;
  }

  ImagePageInfo Window(uint32_t first, uint32_t count, bool streamed) {
    ImagePageInfo w{};
    const size_t off = size_t(first) * kBlockBytes;
    w.beg_data_p = host.image.data() + off;
    w.end_data_p = w.beg_data_p + size_t(count) * kBlockBytes - 1;
    w.img_offset_lo = uint32_t(off);
    w.start_sector = first;
    w.num_sectors = count;
    w.b15 = 1;
    w.h16 = w.h18 = 1;
    w.data_source = streamed ? 4 : 1;
    w.ms_offset_hi = w.ms_offset_lo = 0xFFFFFFFFu;
    return w;
  }

  Figures RunJob(const PathCase& c) {
    prog.chip(1).mark_bad(1);
    prog.chip(2).program_fail_rows.insert(5);
    prog.chip(3).flip_on_read(kPages + 7, 100, 0x01);
    host.image.assign(3 * kBlockBytes, 0);
    for (size_t i = 0; i < host.image.size(); ++i)
      host.image[i] = (i % kPageBytes) == 2048 ? 0xFF : uint8_t(i * 7 + (i >> 11));
    host.dev_parm_strings[18] = std::to_string(3 * kBlockBytes);
    for (uint32_t b = 4; b < 4096; ++b) host.disabled[1].insert(b);
    prog.fpga->set_version(c.version, c.revision);

    sim::Board& board = sim::Board::instance();
    std::srand(1);
    QuarnAlgorithm* view = prog.Load();
    EXPECT_NE(view, nullptr);
    StdNand* alg = StdNand::FromQuarn(view);
    const uint64_t a0 = board.accesses();
    EXPECT_EQ(alg->Initialize(), 0);
    Figures f{};
    f.init_accesses = board.accesses() - a0;
    const uint64_t t0 = sim::os::now_us();
    board.trace_start();
    alg->PowerUp();
    EXPECT_EQ(alg->BlankCheck(), 0);
    ImagePageInfo w1 = Window(0, 2, c.streamed), w2 = Window(2, 1, c.streamed);
    alg->Program(w1);
    alg->Program(w2);
    alg->Verify(w1);
    alg->Verify(w2);
    ImagePageInfo r = Window(0, 3, false);
    std::vector<uint8_t> back(3 * kBlockBytes, 0);
    r.beg_data_p = back.data();
    r.end_data_p = back.data() + back.size() - 1;
    alg->Read(r);
    alg->PowerDown();
    board.trace_stop();
    f.accesses = board.trace().count;
    f.digest = board.trace().digest;
    f.device_us = sim::os::now_us() - t0;
    EXPECT_TRUE(prog.Unload());
    return f;
  }
};

TEST_P(BusAccesses, AreThoseRecordedBeforeTheFastPaths) {
  const PathCase& c = GetParam();
  const Figures f = RunJob(c);
  EXPECT_EQ(f.init_accesses, c.recorded.init_accesses);
  EXPECT_EQ(f.accesses, c.recorded.accesses);
  EXPECT_EQ(f.digest, c.recorded.digest) << std::hex << "0x" << f.digest;
  EXPECT_EQ(f.device_us, c.recorded.device_us);
  // Both failures injected were reported, on every path.
  EXPECT_EQ(host.failures.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Fpgas, BusAccesses,
    // Recorded on the cycle-by-cycle simulation (natively and on PowerPC).
    ::testing::Values(PathCase{"Direct", 0x0100, 1, false, {10, 3406217, 0x6543ee733c775de1ull, 280170}},
                      PathCase{"Sequencer", 0xF111, 5, false, {9074569, 1762651, 0x17a626b224616bd7ull, 280188}},
                      PathCase{"SequencerBitErrTable", 0xF116, 0, false, {4566920, 1762650, 0x62b21645b5e0a30aull, 280188}},
                      PathCase{"PageBufferFromMemory", 0xF117, 0, false, {10198263, 1763289, 0xac6c42f4333b773full, 280188}},
                      PathCase{"PageBufferStreamed", 0xF117, 0, true, {10198263, 1601928, 0xfb81c249e43510caull, 280188}}),
    [](const ::testing::TestParamInfo<PathCase>& i) { return std::string(i.param.name); });

}  // namespace
