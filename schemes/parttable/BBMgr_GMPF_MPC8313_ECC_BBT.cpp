/*
 * Supplies the table page's Hamming code to GmpfPartitionMap by passing Compute512_MPC8313 to
 * StepCodes.
 */
#include "schemes/parttable/BBMgr_GMPF_MPC8313_ECC_BBT.h"

#include "bbm/BBMgr_ECC.h"

BB_SCHEME_CLASS("Generic MPF NFC BBT ECC", BBMgr_GMPF_MPC8313_ECC_BBT, 291)

BBMgr_GMPF_MPC8313_ECC_BBT::~BBMgr_GMPF_MPC8313_ECC_BBT() {
  ose::dbgprintf("BBMgr_GMPF_MPC8313_ECC_BBT: dtor\n");
}

void BBMgr_GMPF_MPC8313_ECC_BBT::Compute512_MPC8313(uint8_t* page, uint8_t* code, int offset) {
  EccGen_S(page + offset, code);
}

void BBMgr_GMPF_MPC8313_ECC_BBT::TableCheckBytes(uint8_t* page, uint32_t) {
  // 518 is spare byte 6 after 512 data bytes; the code ends at 520, before the signature at 523.
  StepCodes(page, &Compute512_MPC8313, 518);
}
