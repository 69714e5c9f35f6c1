#include "schemes/parttable/BBMgr_GMPF_Xilinx_ECC_BBT.h"

#include "bbm/codec/LineColumnParity.h"

BB_SCHEME_CLASS("Generic MPF NFC BBT ECC", BBMgr_GMPF_Xilinx_ECC_BBT, 289)

BBMgr_GMPF_Xilinx_ECC_BBT::~BBMgr_GMPF_Xilinx_ECC_BBT() {
  ose::dbgprintf("BBMgr_GMPF_Xilinx_ECC_BBT: dtor\n");
}

const char* BBMgr_GMPF_Xilinx_ECC_BBT::SourceFile() { return LM_FILE; }

void BBMgr_GMPF_Xilinx_ECC_BBT::Compute512_Xil(uint8_t* page, uint8_t* code, int offset) {
  const ecc::LineColumnParity lc = ecc::line_column_parity(page + offset, 512);
  auto bits = [](std::initializer_list<int> b) {
    unsigned v = 0;
    for (int x : b) v = (v << 1) | unsigned(x);
    return uint8_t(v);
  };
  code[0] = bits({lc.LPn(4), lc.LPn(3), lc.LPn(2), lc.LPn(1), lc.LPn(0), lc.CP4n(), lc.CP2n(), lc.CP1n()});
  code[1] = bits({lc.LP(0), lc.CP4(), lc.CP2(), lc.CP1(), lc.LPn(8), lc.LPn(7), lc.LPn(6), lc.LPn(5)});
  code[2] = bits({lc.LP(8), lc.LP(7), lc.LP(6), lc.LP(5), lc.LP(4), lc.LP(3), lc.LP(2), lc.LP(1)});
  if (lc.total == 0)
    for (int k = 0; k < 3; ++k) code[k] = uint8_t(~code[k]);
}

void BBMgr_GMPF_Xilinx_ECC_BBT::TableCheckBytes(uint8_t* page, uint32_t) {
  StepCodes(page, &Compute512_Xil, 2100);
}
