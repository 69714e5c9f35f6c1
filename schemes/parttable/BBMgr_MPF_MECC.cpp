#include "schemes/parttable/BBMgr_MPF_MECC.h"

#include "bbm/codec/HammingKernel.h"

BB_SCHEME_CLASS("MPF MECC", BBMgr_MPF_MECC, 234)

BBMgr_MPF_MECC::~BBMgr_MPF_MECC() { ose::dbgprintf("BBMgr_MPF_MECC: dtor\n"); }

int Power2(int k) {
  static const int kPowers[14] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192};
  return k >= 0 && k < 14 ? kPowers[k] : 0;
}

unsigned char CalcBitWiseParity(unsigned char v, unsigned char mask) {
  return (unsigned char)(__builtin_parity(unsigned(v & mask)));
}

unsigned char CalcRowParityBits(char* rowParity, bool fromZero, double run) {
  const int n = int(run);
  unsigned char p = 0;
  if (n <= 0) return 0;
  for (int first = fromZero ? 0 : n; first < 512; first += 2 * n)
    for (int i = first; i < first + n && i < 512; ++i) p ^= (unsigned char)(rowParity[i] & 1);
  return p;
}

namespace {

using namespace ecc::hamming;

// cOk = C1(k), cEk = C0(k) (masks 0xAA / 0x55, 0xCC / 0x33, 0xF0 / 0x0F);
// rO_k = L1(k), rE_k = L0(k); every bit complemented.
constexpr ByteSpec kEccV1[4] = {
    Not(Lsb(L1(5), L1(6), L1(7), L1(8), Z(), Z(), Z(), Z())),
    Not(Lsb(C1(0), C1(1), C1(2), L1(0), L1(1), L1(2), L1(3), L1(4))),
    Not(Lsb(L0(5), L0(6), L0(7), L0(8), Z(), Z(), Z(), Z())),
    Not(Lsb(C0(0), C0(1), C0(2), L0(0), L0(1), L0(2), L0(3), L0(4))),
};

}  // namespace

void BBMgr_MPF_MECC::ComputeECC_V1(unsigned char* page, unsigned char* ecc, int offset) {
  const Stream s = StreamOf(Accumulate(page + offset, 512, {Unit::Byte, 0}));
  Pack(&s, kEccV1, ecc);
}

void BBMgr_MPF_MECC::TableCheckBytes(uint8_t* page, uint32_t) {
  ComputeECC_V1(page, page + 519, 0);
  const uint8_t* a = page + 519;
  Post(gmpf::Line::Log("ecc-tbl0Check %X %X %X %X %X %X %X %X %X", 2), a[0], a[1], a[2], a[3], a[4], a[5],
       a[6], a[7], a[8]);
  ComputeECC_V1(page, page + 1047, 528);
  const uint8_t* b = page + 1047;
  Post(gmpf::Line::Log("ecc-tbl1Check %X %X %X %X %X %X %X %X %X", 1), b[0], b[1], b[2], b[3], b[4], b[5],
       b[6], b[7], b[8]);
}
