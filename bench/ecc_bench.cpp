// Throughput of the per-page codecs (MB/s of data encoded).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bbm/BBMgr_ECC.h"
#include "bbm/Monahans_BCH.h"
#include "bbm/codec/EccToolkit.h"

namespace {

std::vector<uint8_t> Data(size_t n) {
  std::mt19937 rng(1);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng() & 0xFF);
  return v;
}

void Done(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_EccGen3(benchmark::State& state) {
  auto d = Data(512);
  for (auto _ : state) {
    EccGen3(d.data(), true);
    benchmark::DoNotOptimize(ecc_gen);
    benchmark::ClobberMemory();
  }
  Done(state, 512);
}
BENCHMARK(BM_EccGen3);

void BM_CalBootRomEcc(benchmark::State& state) {
  auto d = Data(2080);
  uint8_t p[30];
  CalBootRomEcc(d.data(), p);  // builds the codec once
  for (auto _ : state) {
    CalBootRomEcc(d.data(), p);
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  Done(state, 2080);
}
BENCHMARK(BM_CalBootRomEcc);

void BM_Bch8Gf13Sector512(benchmark::State& state) {
  const ecc::RemainderEngine eng(ecc::bch_generator(13, 0x201B, 8));
  auto d = Data(512);
  uint8_t p[13];
  for (auto _ : state) {
    eng.encode(d.data(), 512, {ecc::BitOrder::LsbFirst, false}, p, 13,
               {ecc::Packing::HighFirst, ecc::BitOrder::LsbFirst, ecc::Packing::Left, false});
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  Done(state, 512);
}
BENCHMARK(BM_Bch8Gf13Sector512);

void BM_Bch18Gf14Sector1024(benchmark::State& state) {
  const ecc::RemainderEngine eng(ecc::bch_generator(14, 0x402B, 18));
  auto d = Data(1024);
  uint8_t p[32];
  for (auto _ : state) {
    eng.encode(d.data(), 1024, {ecc::BitOrder::LsbFirst, false}, p, 32,
               {ecc::Packing::HighFirst, ecc::BitOrder::LsbFirst, ecc::Packing::Left, false});
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  Done(state, 1024);
}
BENCHMARK(BM_Bch18Gf14Sector1024);

void BM_BrcmBchT4(benchmark::State& state) {
  auto d = Data(528);
  uint8_t p[80], n;
  for (auto _ : state) {
    BCH_ECC_General(d.data(), p, 4, &n);
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  Done(state, 521);
}
BENCHMARK(BM_BrcmBchT4);

void BM_RsGf10Roots8(benchmark::State& state) {
  const ecc::ReedSolomon rs(10, 0x409, 1, 1, 8);
  auto d = Data(512);
  uint16_t par[8];
  for (auto _ : state) {
    rs.encode_bytes(d.data(), 512, par);
    benchmark::DoNotOptimize(par);
    benchmark::ClobberMemory();
  }
  Done(state, 512);
}
BENCHMARK(BM_RsGf10Roots8);

void BM_Crc32(benchmark::State& state) {
  const ecc::Crc crc(ecc::crc::kCrc32);
  auto d = Data(2048);
  for (auto _ : state) benchmark::DoNotOptimize(crc.compute(d.data(), d.size()));
  Done(state, 2048);
}
BENCHMARK(BM_Crc32);

}  // namespace

BENCHMARK_MAIN();
