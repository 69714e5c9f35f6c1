#include "schemes/parttable/BBMgr_GMPF_Xilinx_ECC_BBT.h"

#include "bbm/codec/HammingKernel.h"

BB_SCHEME_CLASS("Generic MPF NFC BBT ECC", BBMgr_GMPF_Xilinx_ECC_BBT, 289)

BBMgr_GMPF_Xilinx_ECC_BBT::~BBMgr_GMPF_Xilinx_ECC_BBT() {
  ose::dbgprintf("BBMgr_GMPF_Xilinx_ECC_BBT: dtor\n");
}

namespace {

using namespace ecc::hamming;

// LPk = L1(k), LPk' = L0(k); CP1, CP2, CP4 = C1(0), C1(1), C1(2), their
// primes C0.
constexpr ByteSpec kXilinx[3] = {
    Msb(L0(4), L0(3), L0(2), L0(1), L0(0), C0(2), C0(1), C0(0)),
    Msb(L1(0), C1(2), C1(1), C1(0), L0(8), L0(7), L0(6), L0(5)),
    Msb(L1(8), L1(7), L1(6), L1(5), L1(4), L1(3), L1(2), L1(1)),
};

}  // namespace

void BBMgr_GMPF_Xilinx_ECC_BBT::Compute512_Xil(uint8_t* page, uint8_t* code, int offset) {
  const Stream s = StreamOf(Accumulate(page + offset, 512, {Unit::Byte, 0}));
  Pack(&s, kXilinx, code);
  if (s.parity == 0)
    for (int k = 0; k < 3; ++k) code[k] = uint8_t(~code[k]);
}

void BBMgr_GMPF_Xilinx_ECC_BBT::TableCheckBytes(uint8_t* page, uint32_t) {
  StepCodes(page, &Compute512_Xil, 2100);
}
