#include "schemes/parttable/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

BB_SCHEME_CLASS("Generic MPF NFC_IMX_ECC & BBT", BBMgr_GMPF_NFC_IMX_ECC_BBT, 173)

int32_t gmpf::ImxEccState::max_partitions = 0;
uint32_t gmpf::ImxEccState::alg_debug = 0;
char gmpf::ImxEccState::buf0[100];

BBMgr_GMPF_NFC_IMX_ECC_BBT::~BBMgr_GMPF_NFC_IMX_ECC_BBT() {
  ose::dbgprintf("BBMgr_GMPF_NFC_IMX_ECC_BBT: dtor\n");
}
