// Boot-ROM BCH codec.
#include "bbm/Monahans_BCH.h"

#include <vector>

#include "bbm/codec/EccToolkit.h"
#include "platform/ose.h"

namespace {

constexpr std::array<uint32_t, 32768> MakeExpTable() {
  std::array<uint32_t, 32768> t{};
  uint32_t v = 1;
  for (int i = 0; i < 32767; ++i) {
    t[size_t(i)] = v;
    v <<= 1;
    if (v & 0x8000u) v ^= 0x8003u;  // alpha^15 = alpha + 1
  }
  t[32767] = 0;
  return t;
}

constexpr std::array<int, BCH::kParityBits> MakeRootTable() {
  std::array<int, BCH::kParityBits> r{};
  size_t k = 0;
  for (int i = 1; i <= 31; i += 2) {
    int c = i;
    for (int j = 0; j < 15; ++j) {
      r[k++] = c;
      c = (c * 2) % 32767;
    }
  }
  return r;
}

}  // namespace

const std::array<uint32_t, 32768> BCH::exp2IntConversionTable = MakeExpTable();
const std::array<int, BCH::kParityBits> BCH::rootTable = MakeRootTable();

BCH::BCH() {
  m_log.fill(kLogZero);
  for (int i = 0; i < 32767; ++i) m_log[exp2IntConversionTable[size_t(i)]] = i;
  m_log[0] = kLogZero;
  // g(x) in logarithm form: 1, then times (x + alpha^r) for every root.
  std::vector<int> g(1, 0), prod;
  int deg = 0;
  for (int root : rootTable) {
    int factor[2] = {root, 0};  // alpha^r + x
    prod.assign(size_t(deg + 2), kLogZero);
    polyMult(g.data(), deg, factor, 1, prod.data());
    g.swap(prod);
    ++deg;
  }
  for (int i = 0; i <= kParityBits; ++i) {
    if (g[size_t(i)] == 0) {
      m_gen[i] = 1;
    } else if (g[size_t(i)] == kLogZero) {
      m_gen[i] = 0;
    } else {
      m_gen[i] = 0;
      m_valid = false;
      ose::dbgprintf("BCH constructor error!\n");
    }
  }
}

int BCH::multiply(int a, int b) const {
  if (a == kLogZero || b == kLogZero) return kLogZero;
  return (a + b) % 0x7FFF;
}

int BCH::add(int a, int b) const {
  const uint32_t va = a == kLogZero ? 0 : exp2IntConversionTable[size_t(a)];
  const uint32_t vb = b == kLogZero ? 0 : exp2IntConversionTable[size_t(b)];
  return m_log[va ^ vb];
}

void BCH::polyMult(int* a, int degA, int* b, int degB, int* product) const {
  for (int i = 0; i <= degA + degB; ++i) product[i] = kLogZero;
  for (int i = 0; i <= degA; ++i)
    for (int j = 0; j <= degB; ++j) product[i + j] = add(product[i + j], multiply(a[i], b[j]));
}

void BCH::findRemainderGF2(int* msg, int msgDegree, int* gen, int genDegree, int* rem) {
  std::vector<int> work(msg, msg + msgDegree + 1);
  for (int i = msgDegree; i >= genDegree; --i) {
    if (work[size_t(i)] & 1)
      for (int j = 0; j <= genDegree; ++j) work[size_t(i - genDegree + j)] ^= gen[j] & 1;
  }
  for (int i = 0; i < genDegree; ++i) rem[i] = i <= msgDegree ? work[size_t(i)] & 1 : 0;
}

void BCH::encode(int* msg, int* rem) const {
  for (int i = 0; i < kParityBits; ++i) msg[i] = 0;
  findRemainderGF2(msg, kCodeBits - 1, const_cast<int*>(m_gen), kParityBits, rem);
}

void CalBootRomEcc(const uint8_t* data, uint8_t* parity) {
  static const BCH bch;  // lives until the module ends
  static const ecc::RemainderEngine engine(
      ecc::BinPoly(bch.generator(), bch.generator() + BCH::kParityBits + 1));
  ecc::Remainder rem = engine.zero();
  engine.feed(rem, data, 2080, {ecc::BitOrder::LsbFirst, false});
  rem.pack(parity, 30, {ecc::Packing::LowFirst, ecc::BitOrder::MsbFirst, ecc::Packing::Left, false});
}
