/*
 * Defines the state shared by all objects of the scheme and clears each socket's found table block
 * when new devices arrive, so no earlier result carries over.
 */
#include "schemes/parttable/BBMgr_GMPF_NFC_IMX27_BBT.h"

BB_SCHEME_CLASS("Generic MPF IMX27 BBT", BBMgr_GMPF_NFC_IMX27_BBT, 270)

int32_t gmpf::Imx27State::max_partitions = 0;
uint32_t gmpf::Imx27State::alg_debug = 0;

BBMgr_GMPF_NFC_IMX27_BBT::~BBMgr_GMPF_NFC_IMX27_BBT() { ose::dbgprintf("BBMgr_GMPF_NFC_IMX27_BBT: dtor\n"); }

void BBMgr_GMPF_NFC_IMX27_BBT::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_bbt_found_blk[s] = 0;
}
