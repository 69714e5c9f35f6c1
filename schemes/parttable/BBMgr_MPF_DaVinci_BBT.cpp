#include "schemes/parttable/BBMgr_MPF_DaVinci_BBT.h"

#include "bbm/codec/Rs10TableCode.h"

BB_SCHEME_CLASS("MPF DavinCi with Bbt", BBMgr_MPF_DaVinci_BBT, 318)

const uint32_t BinaryGaloisField::kPrimitivePolynomials[17] = {0,      0,      0x7,    0xB,    0x13,   0x25,
                                                               0x43,   0x89,   0x11D,  0x211,  0x409,  0x805,
                                                               0x1053, 0x201B, 0x4443, 0x8003, 0x1100B};

namespace {

// v as a polynomial reduced by the field polynomial.
uint32_t Reduce(uint64_t v, uint32_t poly, int m) {
  for (int i = 63; i >= m; --i)
    if ((v >> i) & 1u) v ^= uint64_t(poly) << (i - m);
  return uint32_t(v);
}

}  // namespace

int BinaryGaloisFieldElement::Order(BinaryGaloisFieldElement e) {
  const uint32_t v = uint32_t(e.m_value);
  int top = 0;
  for (int i = 0; i < 32; ++i)
    if ((v >> i) & 1u) top = i;
  return top;
}

BinaryGaloisField::BinaryGaloisField() : m_field(ecc::rs10::Code().field()) {}

BinaryGaloisFieldElement BinaryGaloisField::Multiply(BinaryGaloisFieldElement a,
                                                     BinaryGaloisFieldElement b) const {
  const uint32_t poly = m_field.poly();
  const uint32_t x = Reduce(uint32_t(a.Value()) & 0xFFFFu, poly, kDegree);
  const uint32_t y = Reduce(uint32_t(b.Value()), poly, kDegree);
  return BinaryGaloisFieldElement(int32_t(m_field.mul(x, y)));
}

BinaryGaloisFieldElement BinaryGaloisField::AlphaFromIndex(int i) const {
  return BinaryGaloisFieldElement(int32_t(m_field.exp(long(uint32_t(i) % m_field.order()))));
}

ReedSolomonECC::ReedSolomonECC() = default;

BinaryGaloisFieldElement ReedSolomonECC::Generator(int i) const {
  return BinaryGaloisFieldElement(int32_t(ecc::rs10::Code().generator().at(size_t(i))));
}

BBMgr_MPF_DaVinci_BBT::~BBMgr_MPF_DaVinci_BBT() { ose::dbgprintf("BBMgr_MPF_DaVinci_BBT: dtor\n"); }

void BBMgr_MPF_DaVinci_BBT::Compute512_ReedSolomon(const unsigned char* data, unsigned char* ecc) {
  ecc::rs10::RowGroup(data, ecc::rs10::kRowBytes, ecc);
}

void BBMgr_MPF_DaVinci_BBT::TableCheckBytes(uint8_t* page, uint32_t) {
  int s = 0;
  while (s < MAX_SOCKET_NUM - 1 && m_bbt_page_p[s] != page) ++s;
  for (uint32_t r = 0; r < m_page_sz_bytes / 512; ++r) {
    uint8_t* e = page + 2054 + 16 * r;
    Compute512_ReedSolomon(page + 512 * r, e);
    Post(gmpf::Line::Log("ecc-tbl0 Check Dut: %x Row: %x  %X %X %X %X %X %X %X %X %X %X", 1), unsigned(s),
         unsigned(r), e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9]);
  }
}

void SolomonECC(int* symbols, unsigned char* ecc) {
  bool erased = true;
  for (int k = 0; k < 512 && erased; ++k) erased = (symbols[k] & 0xFF) == 0xFF;
  if (erased) {
    for (int j = 0; j < 10; ++j) ecc[j] = 0xFF;
    return;
  }
  const ecc::ReedSolomon& code = ecc::rs10::Code();
  uint16_t message[512];
  for (int k = 0; k < 512; ++k)
    message[511 - k] = uint16_t(Reduce(uint32_t(symbols[k]) & 0xFFFFu, code.field().poly(), 10));
  uint16_t parity[ecc::rs10::kCheckSymbols];
  code.encode(message, 512, parity);
  ecc::rs10::Pack(parity, ecc);
}

void co(int* values, unsigned char* out, int count) {
  if (count <= 0) return;
  const size_t whole = size_t(count) * 10 / 8;
  // The writer clears the bytes it owns; the incomplete last byte is not one.
  ecc::BitWriter w(out, whole, ecc::BitOrder::LsbFirst);
  for (int i = 0; i < count; ++i) w.put(uint32_t(values[i]) & 0x3FFu, 10, ecc::BitOrder::LsbFirst);
}
