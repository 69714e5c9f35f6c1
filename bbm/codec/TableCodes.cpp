/*
 * Turns page data into check bytes by joining a code's arithmetic to a fixed input bit order and
 * output packing. The BCH functions feed the message into a RemainderEngine and pack what is left,
 * while Hamming16 reads its bits from the Hamming kernel's accumulated parities. Engines with
 * fixed parameters are function-local statics built on first use; TableBch and GeneratorString
 * share a map behind a mutex. Changing a bit order or a packing alone changes the bytes that come
 * out.
 */
#include "bbm/codec/TableCodes.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "bbm/codec/HammingKernel.h"

namespace ecc {
namespace table {

namespace {

constexpr uint32_t kPoly13 = 0x201B;
constexpr uint32_t kPoly14 = 0x402B;

const Packing kHighLsb{Packing::HighFirst, BitOrder::LsbFirst, Packing::Left, false};
const Packing kHighMsb{Packing::HighFirst, BitOrder::MsbFirst, Packing::Left, false};

const RemainderEngine& Bch18Engine() {
  static const RemainderEngine e(bch_generator(14, kPoly14, 18));
  return e;
}

const RemainderEngine& Bch30Engine() {
  static const RemainderEngine e(bch_generator(14, kPoly14, 30));
  return e;
}

// g highest degree first.
std::vector<uint8_t> HighestFirst(const BinPoly& g) { return std::vector<uint8_t>(g.rbegin(), g.rend()); }

// The (m, t) table of generator strings and engines, each built when first
// asked for.
struct TableEntry {
  std::string text;
  std::unique_ptr<RemainderEngine> engine;
};

const TableEntry* TableEntryOf(int m, int t) {
  if ((m != 13 && m != 14) || t < 2 || t > 40 || t % 2 != 0) return nullptr;
  static std::mutex lock;
  static std::map<int, TableEntry> entries;
  std::lock_guard<std::mutex> g(lock);
  // operator[] inserts an empty entry for a new key, so a null engine means not built yet, and a
  // build that throws is tried again on the next call. Keys stay distinct because t is below 100:
  // m 13, t 8 gives 1308.
  TableEntry& e = entries[m * 100 + t];
  if (!e.engine) {
    const BinPoly gen = bch_generator(m, m == 13 ? kPoly13 : kPoly14, t);
    e.text.resize(gen.size());
    for (size_t i = 0; i < gen.size(); ++i) e.text[i] = gen[i] ? '1' : '0';
    // The encoder takes its generator from the string, as the table holds it.
    BinPoly fromText(e.text.size());
    for (size_t i = 0; i < e.text.size(); ++i) fromText[i] = e.text[i] == '1' ? 1 : 0;
    e.engine.reset(new RemainderEngine(fromText));
  }
  // The pointer stays good after the lock is released: std::map nodes do not move on insertion and
  // nothing here erases them.
  return &e;
}

}  // namespace

// ---- BCH-18 ----

void Bch18Sector(const uint8_t* sector, uint8_t* ecc) {
  Bch18Engine().encode(sector, kBch18SectorBytes, {BitOrder::LsbFirst, false}, ecc, kBch18EccBytes, kHighLsb);
}

const std::vector<uint8_t>& Bch18Generator(int selector) {
  // Both tables are built on the first call, whichever selector it passes.
  static const std::vector<uint8_t> g1 = HighestFirst(Bch18Engine().generator());
  static const std::vector<uint8_t> g2 = HighestFirst(Bch30Engine().generator());
  return selector == 0 ? g1 : g2;
}

// The buffers must not overlap, since eight entries are written for each byte read.
void BitsExpand(const uint8_t* in, uint8_t* out, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i)
    for (int k = 0; k < 8; ++k) out[8 * i + size_t(k)] = uint8_t((in[i] >> k) & 1u);
}

void BitsContract(const uint8_t* in, uint8_t* out, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) {
    unsigned v = 0;
    for (int k = 0; k < 8; ++k) v |= unsigned(in[8 * i + size_t(k)] & 1u) << k;
    out[i] = uint8_t(v);
  }
}

void Bch18Encode(uint8_t* codeword, const uint8_t* bits, int selector, int k, int n) {
  const RemainderEngine& e = selector == 0 ? Bch18Engine() : Bch30Engine();
  // The sign of k is tested before the casts to size_t below.
  if (k < 0 || n - k != e.degree())
    throw std::invalid_argument("Bch18Encode: n - k is not the code's parity length");
  // The message bits packed first-bit-in-bit-7, fed in that order.
  std::vector<uint8_t> packed((size_t(k) + 7) / 8, 0);
  for (int i = 0; i < k; ++i)
    if (bits[i] & 1u) packed[size_t(i) / 8] |= uint8_t(0x80u >> (i % 8));
  Remainder r = e.zero();
  e.feed_bits(r, packed.data(), size_t(k), {BitOrder::MsbFirst, false});
  for (int i = 0; i < k; ++i) codeword[i] = uint8_t(bits[i] & 1u);
  const int deg = e.degree();
  for (int j = 0; j < deg; ++j) codeword[k + j] = uint8_t(r.coef(deg - 1 - j));
}

// ---- BCH-4 ----

int Bch4Code7(const uint8_t* data, uint32_t len, uint8_t* code) {
  if (len > kBch4MaxBytes) return -1;
  static const RemainderEngine e(bch_generator(13, kPoly13, 4));
  e.encode(data, len, {BitOrder::MsbFirst, false}, code, kBch4CodeBytes, kHighMsb);
  return 0;
}

// ---- BCH-12 ----

const BinPoly& Bch12Generator() {
  static const BinPoly g = bch_generator(13, kPoly13, 12);
  return g;
}

void Bch12Sector(const uint8_t* sector, uint8_t* parity) {
  static const RemainderEngine e(Bch12Generator());
  e.encode(sector, kBch12SectorBytes, {BitOrder::MsbFirst, false}, parity, kBch12ParityBytes, kHighMsb);
}

// ---- table-driven BCH ----

const std::string* GeneratorString(int m, int t) {
  const TableEntry* e = TableEntryOf(m, t);
  return e ? &e->text : nullptr;
}

float Ceil01(float x) {
  if (x > 0.0f) return float(int(x)) + 1.0f;
  if (x == 0.0f) return 0.0f;
  return float(int(x));
}

int TableBch(int t, uint32_t nbits, int field, const uint8_t* data, uint8_t* out) {
  if ((field != 0 && field != 1) || nbits > kTableBchMaxBits) return -1;
  const int m = field == 0 ? 13 : 14;
  const TableEntry* e = TableEntryOf(m, t);
  if (e == nullptr) return -1;
  const int nk = m * t;
  // Ceil01 raises exact multiples too, so each step can add a whole unit. For m 14, t 8, nk is
  // 112: 112 / 16 = 7 becomes 8 (128 bits), then 128 / 32 = 4 becomes 5 (160 bits), so 20 bytes go
  // out for 14 bytes of parity.
  const int pad = 16 * int(Ceil01(float(nk) / 16.0f)) - nk;
  const int pad2 = 32 * int(Ceil01(float(nk + pad) / 32.0f)) - (nk + pad);
  const int bytes = (nk + pad + pad2) / 8;
  if (bytes > kTableBchMaxOut) return -1;
  Remainder r = e->engine->zero();
  e->engine->feed_bits(r, data, nbits, {BitOrder::LsbFirst, false});
  r.pack(out, size_t(bytes), kHighLsb);
  return bytes;
}

// ---- the 16-bit chunk code ----

uint16_t Hamming16(const uint8_t* chunk) {
  using namespace ecc::hamming;
  const Stream s = StreamOf(Accumulate(chunk, kHamming16ChunkBytes, {Unit::Byte, 0}), Bits::All);
  unsigned v = 0;
  for (int k = 0; k <= 10; ++k) v |= s.Addr1(k) << k;
  v |= s.Addr0(0) << 12;
  v |= s.Addr0(1) << 13;
  unsigned p = 0;
  // Each pass clears the lowest set bit and flips p. With just data bit 8 set, v is 0x3008, the
  // mask leaves 0x2008 with two bits set, p stays 0 and the result is 0x3008.
  for (uint32_t x = v & 0x27FEu; x != 0; x &= x - 1) p ^= 1u;
  v |= p << 15;
  return uint16_t(v);
}

}  // namespace table
}  // namespace ecc
