// Throughput of the spare-area codecs, in MB/s of data encoded (counter
// "MB/s", 10^6 bytes per second), for the block sizes the schemes use.
//
// Every case walks round a pool of many different random blocks, one block
// per iteration, so branch predictors and caches see what a job gives them
// rather than one block learnt by heart.  Run with --benchmark_repetitions=N
// and quote the medians; the machine's load moves the figures.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bbm/BBMgr_ECC.h"
#include "bbm/Monahans_BCH.h"
#include "bbm/codec/EccToolkit.h"
#include "bbm/codec/HammingCodes.h"
#include "bbm/codec/HammingKernel.h"

namespace {

constexpr size_t kBlocks = 2000;  // different blocks in each pool

// kBlocks random blocks of `size` bytes back to back, handed out in turn.
class Pool {
 public:
  // The seed depends on the size alone, so every case of one size encodes the same blocks in every
  // run and their figures can be compared.
  explicit Pool(size_t size) : size_(size), data_(size * kBlocks) {
    std::mt19937 rng(uint32_t(size) * 7919u + 1u);
    for (auto& b : data_) b = uint8_t(rng() >> 24);
  }
  // The pointer leads into the pool itself, not to a copy, so a codec that wrote to its input
  // would change what later laps read. After block 1999 the walk returns to block 0.
  uint8_t* next() {
    uint8_t* p = data_.data() + i_ * size_;
    if (++i_ == kBlocks) i_ = 0;
    return p;
  }

 private:
  size_t size_;
  size_t i_ = 0;
  std::vector<uint8_t> data_;
};

// One case: `size` data bytes per call of `fn(block, out)`.
struct Case {
  std::string name;
  // Must equal the number of bytes fn consumes: it sets the spacing of the pool's blocks and is
  // the byte count behind the reported rate.
  size_t size;
  std::function<void(uint8_t*, uint8_t*)> fn;
};

void Run(benchmark::State& state, const Case& c) {
  Pool pool(c.size);
  // fn is not told this size, so a new case has to keep its check bytes within 1024.
  uint8_t out[1024];
  c.fn(pool.next(), out);  // builds any codec state outside the timing
  for (auto _ : state) {
    c.fn(pool.next(), out);
    // These two calls make the compiler treat out as used and memory as observed, so the encoding
    // cannot be dropped as dead work.
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  // kIsRate divides the total by the measured time: 1,000,000 iterations of 512 bytes are 512 MB,
  // which over 2 s reads as 256 MB/s.
  state.counters["MB/s"] =
      benchmark::Counter(double(state.iterations()) * double(c.size) / 1e6, benchmark::Counter::kIsRate);
}

using ecc::BitOrder;
using ecc::Packing;

// A binary BCH code run through the toolkit's remainder engine.
Case Bch(const std::string& name, int m, uint32_t poly, int t, size_t size, BitOrder in, size_t outBytes,
         Packing pk) {
  // std::function copies its lambda, and the shared_ptr lets all copies use one engine. It is
  // built while the case list is made, so its cost falls outside the timing, but is paid even for
  // cases a filter leaves out.
  auto eng = std::make_shared<ecc::RemainderEngine>(ecc::bch_generator(m, poly, t));
  return {name, size, [eng, size, in, outBytes, pk](uint8_t* d, uint8_t* out) {
            eng->encode(d, size, {in, false}, out, outBytes, pk);
          }};
}

std::vector<Case> Cases() {
  const Packing hiLsb{Packing::HighFirst, BitOrder::LsbFirst, Packing::Left, false};
  const Packing hiMsb{Packing::HighFirst, BitOrder::MsbFirst, Packing::Left, false};
  std::vector<Case> v;

  // Hamming line/column parities.
  v.push_back({"Hamming/EccGen3/512", 512, [](uint8_t* d, uint8_t* out) { EccGen3(d, true, out); }});
  v.push_back({"Hamming/EccGen_S/512", 512, [](uint8_t* d, uint8_t* out) { EccGen_S(d, out); }});
  v.push_back({"Hamming/make_ecc_512/512", 512, [](uint8_t* d, uint8_t* out) { make_ecc_512(d, out); }});
  v.push_back({"Hamming/yaffs_ECCCalculate/2x256", 512,
               [](uint8_t* d, uint8_t* out) { yaffs_ECCCalculate(d, d + 256, out); }});
  // The codec takes 16-bit words, so the bytes are copied into an aligned array first; that copy
  // is part of the measured time.
  v.push_back({"Hamming/EccGen_OXA6B/512", 512, [](uint8_t* d, uint8_t* out) {
                 uint16_t w[256];
                 std::memcpy(w, d, 512);
                 EccGen_OXA6B(w, out);
               }});

  // The Hamming-family kernel and its named codes.
  v.push_back({"Hamming/ECC_Monahans_6BYTE/w1/512", 512,
               [](uint8_t* d, uint8_t* out) { ECC_Monahans_6BYTE(d, out, 1); }});
  v.push_back({"Hamming/ECC_Monahans_6BYTE/w2/512", 512,
               [](uint8_t* d, uint8_t* out) { ECC_Monahans_6BYTE(d, out, 2); }});
  v.push_back({"Hamming/ECC_Monahans_2_3BByte/512", 512,
               [](uint8_t* d, uint8_t* out) { ecc::hamming::ECC_Monahans_2_3BByte(d, out); }});
  // Times accumulation and the reduction to a Stream without packing a code; copying the raw line
  // value out keeps the result in use.
  v.push_back({"Hamming/kernel/bytes/512", 512, [](uint8_t* d, uint8_t* out) {
                 const ecc::hamming::Stream s = ecc::hamming::StreamOf(ecc::hamming::Accumulate(d, 512, {}));
                 std::memcpy(out, &s.line, sizeof s.line);
               }});

  // Binary BCH through the remainder engine.
  v.push_back(Bch("BCH-4/GF13/512", 13, 0x201B, 4, 512, BitOrder::MsbFirst, 7, hiMsb));
  v.push_back(Bch("BCH-4/GF13/520", 13, 0x201B, 4, 520, BitOrder::MsbFirst, 7, hiMsb));
  v.push_back(Bch("BCH-4/GF13-2E91/512", 13, 0x2E91, 4, 512, BitOrder::MsbFirst, 8, hiMsb));
  v.push_back(Bch("BCH-4/GF14/521", 14, 0x5803, 4, 521, BitOrder::MsbFirst, 7, hiMsb));
  v.push_back(Bch("BCH-8/GF13/512", 13, 0x201B, 8, 512, BitOrder::MsbFirst, 13, hiMsb));
  v.push_back(Bch("BCH-8/GF13/515", 13, 0x201B, 8, 515, BitOrder::MsbFirst, 13, hiMsb));
  v.push_back(Bch("BCH-8/GF13-imx/512", 13, 0x201B, 8, 512, BitOrder::LsbFirst, 13, hiLsb));
  v.push_back(Bch("BCH-8/GF13-imx/522", 13, 0x201B, 8, 522, BitOrder::LsbFirst, 13, hiLsb));
  v.push_back(Bch("BCH-12/GF14/1024", 14, 0x4443, 12, 1024, BitOrder::MsbFirst, 21, hiMsb));
  v.push_back(Bch("BCH-18/GF14/1024", 14, 0x402B, 18, 1024, BitOrder::LsbFirst, 32, hiLsb));
  v.push_back(
      {"BCH-16/GF15/CalBootRomEcc/2080", 2080, [](uint8_t* d, uint8_t* out) { CalBootRomEcc(d, out); }});

  // The table-driven BCH helper.
  v.push_back({"BCH/BCH_ECC_General/t4/521", 521, [](uint8_t* d, uint8_t* out) {
                 uint8_t n;
                 BCH_ECC_General(d, out, 4, &n);
               }});
  v.push_back({"BCH/BCH_ECC_General/t8/514", 514, [](uint8_t* d, uint8_t* out) {
                 uint8_t n;
                 BCH_ECC_General(d, out, 8, &n);
               }});
  // The sizes have to agree: 512 bytes are 4096 bits, 13 * 8 = 104 parity bits bring that to 4200,
  // and 104 bits are 13 bytes.
  v.push_back({"BCH/BRCM_bch/m13t8/512", 512,
               [](uint8_t* d, uint8_t* out) { BRCM_bch(d, out, 13, 4200, 4096, 8, 512, 13); }});

  // Reed-Solomon, with the bit packing of its parity.
  {
    // Both GF(2^10) cases share this coder and differ in symbol order and packing; eight 10-bit
    // parity symbols fill 10 bytes.
    auto rs = std::make_shared<ecc::ReedSolomon>(10, 0x409, 1, 1, 8);
    v.push_back({"RS/GF10-8roots/bytes/512", 512, [rs](uint8_t* d, uint8_t* out) {
                   uint16_t par[8];
                   rs->encode_bytes(d, 512, par);
                   ecc::BitWriter w(out, 10, BitOrder::LsbFirst);
                   for (uint16_t s : par) w.put(s, 10, BitOrder::LsbFirst);
                 }});
    v.push_back({"RS/GF10-8roots/pairs/518", 518, [rs](uint8_t* d, uint8_t* out) {
                   uint16_t sym[518], par[8];
                   // Swaps the two bytes of each pair, so d[1] is the first symbol and d[0] the
                   // second. The step of two needs an even length; the last pair here is 516 and
                   // 517.
                   for (size_t i = 0; i < 518; i += 2) {
                     sym[i] = d[i + 1];
                     sym[i + 1] = d[i];
                   }
                   rs->encode(sym, 518, par);
                   ecc::BitWriter w(out, 10, BitOrder::MsbFirst);
                   for (int j = 7; j >= 0; --j) w.put(par[j], 10, BitOrder::MsbFirst);
                 }});
  }
  {
    auto rs = std::make_shared<ecc::ReedSolomon>(9, 0x211, 1, 1, 8);
    v.push_back({"RS/GF9-8roots/bitstream/519", 519, [rs](uint8_t* d, uint8_t* out) {
                   ecc::BitReader r(d, 519, BitOrder::LsbFirst);
                   // 519 bytes hold 4152 bits, so 461 symbols of 9 bits take 4149 and the last
                   // symbol gets the remaining three.
                   uint16_t sym[462], par[8];
                   for (auto& s : sym) s = uint16_t(r.get(9, BitOrder::LsbFirst));
                   rs->encode(sym, 462, par);
                   ecc::BitWriter w(out, 9, BitOrder::LsbFirst);
                   for (int j = 7; j >= 0; --j) w.put(par[j], 9, BitOrder::LsbFirst);
                 }});
  }

  // CRCs.
  auto crc = [&v](const std::string& name, const ecc::CrcSpec& spec, size_t size) {
    auto c = std::make_shared<ecc::Crc>(spec);
    v.push_back({name, size, [c, size](uint8_t* d, uint8_t* out) {
                   const uint32_t r = c->compute(d, size);
                   // The result is stored byte by byte, lowest first, so the output does not
                   // depend on the host's byte order.
                   out[0] = uint8_t(r);
                   out[1] = uint8_t(r >> 8);
                   out[2] = uint8_t(r >> 16);
                   out[3] = uint8_t(r >> 24);
                 }});
  };
  crc("CRC/CRC-32-UBI/60", ecc::crc::kCrc32Jamcrc, 60);
  crc("CRC/CRC-32/2048", ecc::crc::kCrc32, 2048);
  crc("CRC/CRC-32-MPEG2/2048", ecc::crc::kCrc32Mpeg2, 2048);
  crc("CRC/CRC-16-MCRF4XX/512", ecc::crc::kCrc16Mcrf4xx, 512);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  // Registration passes each case by std::cref, so the vector must stay alive and unchanged until
  // the benchmarks have run.
  static const std::vector<Case> cases = Cases();
  for (const Case& c : cases) benchmark::RegisterBenchmark(c.name.c_str(), Run, std::cref(c));
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows from argv, so whatever is left is a mistyped option
  // and ends the program before anything is timed.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
