// The module's bus accesses for a small job on every FPGA path: the fast
// data paths give the same number of accesses, in the same order with the
// same values (a digest of the sequence), and the same simulated device
// time as the cycle-by-cycle simulation; and that gives the figures
// recorded for it.  A faster simulation must not change what the module
// does or what it sees.
//
// The job: Initialize (only its access count is kept: the FPGA self test
// writes pseudo-random values and its pattern table lives as long as the
// process), power-up with a factory bad block, a blank check of four blocks,
// two program windows with one failing page, verify with one flipped bit,
// read back, power-down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "algorithm/StdNand.h"
#include "platform/LM_Phapi.h"
#include "sim/SimFastBus.h"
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
  size_t failures;
};

struct PathCase {
  const char* name;
  uint16_t version;
  uint8_t revision;
  bool streamed;
  Figures recorded;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

ImagePageInfo Window(sim::SimHost& host, uint32_t first, uint32_t count, bool streamed) {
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

// The job on a programmer of its own, cycle by cycle or on the fast paths.
Figures RunJob(const PathCase& c, bool cycle_by_cycle) {
  sim::set_cycle_by_cycle(cycle_by_cycle);
  sim::os::set_clock_us(0);
  sim::SimProgrammer prog;
  sim::SimHost& host = prog.host;
  LM_Phapi::LMRegisterAPI(&host);
  host.features["Bad block handling type"] = 1;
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
  ImagePageInfo w1 = Window(host, 0, 2, c.streamed), w2 = Window(host, 2, 1, c.streamed);
  alg->Program(w1);
  alg->Program(w2);
  alg->Verify(w1);
  alg->Verify(w2);
  ImagePageInfo r = Window(host, 0, 3, false);
  std::vector<uint8_t> back(3 * kBlockBytes, 0);
  r.beg_data_p = back.data();
  r.end_data_p = back.data() + back.size() - 1;
  alg->Read(r);
  alg->PowerDown();
  board.trace_stop();
  f.accesses = board.trace().count;
  f.digest = board.trace().digest;
  f.device_us = sim::os::now_us() - t0;
  f.failures = host.failures.size();
  // The strict simulation refused nothing and counted no wrong use.
  EXPECT_EQ(prog.fpga->faults(), 0u) << c.name;
  EXPECT_EQ(host.refused.total(), 0u) << c.name;
  for (int d = 0; d < 4; ++d) EXPECT_EQ(prog.chip(d).stats.addressing_faults, 0u) << c.name << " DUT " << d;
  EXPECT_TRUE(prog.Unload());
  sim::set_cycle_by_cycle(false);
  return f;
}

std::string Describe(const Figures& f) {
  char text[160];
  std::snprintf(text, sizeof text, "{%llu, %llu, 0x%llxull, %llu, %zu}",
                static_cast<unsigned long long>(f.init_accesses), static_cast<unsigned long long>(f.accesses),
                static_cast<unsigned long long>(f.digest), static_cast<unsigned long long>(f.device_us),
                f.failures);
  return text;
}

void ExpectSame(const Figures& got, const Figures& want) {
  EXPECT_EQ(got.init_accesses, want.init_accesses);
  EXPECT_EQ(got.accesses, want.accesses);
  EXPECT_EQ(got.digest, want.digest);
  EXPECT_EQ(got.device_us, want.device_us);
  EXPECT_EQ(got.failures, want.failures);
}

class BusAccesses : public ::testing::TestWithParam<PathCase> {};

TEST_P(BusAccesses, FastPathsGiveTheCycleByCycleAccessesAndTime) {
  const Figures reference = RunJob(GetParam(), true);
  const Figures fast = RunJob(GetParam(), false);
  ExpectSame(fast, reference);
  // Both failures injected were reported.
  EXPECT_EQ(fast.failures, 2u);
}

// The recorded figures belong to the module as it is: a change of the
// module that changes its accesses on purpose records the figures this
// test prints (the test above keeps the fast paths to them).
TEST_P(BusAccesses, CycleByCycleGivesTheRecordedFigures) {
  const Figures f = RunJob(GetParam(), true);
  ExpectSame(f, GetParam().recorded);
  if (::testing::Test::HasFailure())
    std::cout << "figures of " << GetParam().name << ": " << Describe(f) << "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Fpgas, BusAccesses,
    // Recorded on the cycle-by-cycle simulation, natively and on PowerPC (it
    // gave the figures of the simulation before its fast paths, for the
    // module of that day).  On the sequencer FPGAs the loader's control
    // register, which they lack, reads as the idle bus since: the module's
    // read-modify-writes of it carry other values, all else is the same.
    // The sequencer's control register shows a transfer running since, each
    // read of it a poll: the module's result polls are in the figures (the
    // device time is the same, the transfers ending on a poll).
    ::testing::Values(
        PathCase{"Direct", 0x0100, 1, false, {10, 3406236, 0xed06a6c31848485full, 280170, 2}},
        PathCase{"Sequencer", 0xF111, 5, false, {9074569, 1788074, 0x4fd5bc8887c80324ull, 280188, 2}},
        PathCase{
            "SequencerBitErrTable", 0xF116, 0, false, {4566920, 1788073, 0x1c7b9100138d95d5ull, 280188, 2}},
        PathCase{
            "PageBufferFromMemory", 0xF117, 0, false, {10198263, 1788712, 0xd99115d9d0988f81ull, 280188, 2}},
        PathCase{
            "PageBufferStreamed", 0xF117, 0, true, {10198263, 1628509, 0x9b933e770b453b7cull, 280188, 2}}),
    [](const ::testing::TestParamInfo<PathCase>& i) { return std::string(i.param.name); });

}  // namespace
