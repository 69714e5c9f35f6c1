/*
 * Connects the shared Reed-Solomon sector routines to GmpfPartitionMap: the same
 * ComputeNFC_ECC_IMX25 is passed to the known-answer check and to the writing of the table page's
 * check bytes.
 */
#include "schemes/parttable/BBMgr_GMPF_NFC_IMX25_BBT.h"

#include "bbm/codec/NfcSectorCode.h"

BB_SCHEME_CLASS("Generic MPF NFC IMX25 BBT", BBMgr_GMPF_NFC_IMX25_BBT, 252)

BBMgr_GMPF_NFC_IMX25_BBT::~BBMgr_GMPF_NFC_IMX25_BBT() { ose::dbgprintf("BBMgr_GMPF_NFC_IMX25_BBT: dtor\n"); }

int BBMgr_GMPF_NFC_IMX25_BBT::calc_spare(int n, unsigned int* p, unsigned char* sector) {
  return ecc::nfc_rs9_calc_spare(n, p, sector);
}

int BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25(unsigned char* page, unsigned char* ecc, int offset) {
  ecc::nfc_rs9_sector_check(page + offset, ecc);
  char line[64] = "ECC : ";
  // Each byte takes three characters and overwrites the previous terminator; nine bytes end at 33,
  // well inside the 64.
  for (size_t j = 0; j < ecc::kNfcCheckBytes; ++j)
    std::snprintf(line + 6 + 3 * j, sizeof line - 6 - 3 * j, "%2X ", ecc[j]);
  ose::dbgprintf("%s\n", line);
  return 0;
}

void BBMgr_GMPF_NFC_IMX25_BBT::TableSelfCheck(uint8_t* page, uint32_t blk) {
  KnownAnswerCheck(page, blk, &ComputeNFC_ECC_IMX25, gmpf::Line::None(), false);
}

void BBMgr_GMPF_NFC_IMX25_BBT::TableCheckBytes(uint8_t* page, uint32_t) {
  SectorCheckBytes(page, 0, &ComputeNFC_ECC_IMX25);
  // The division rounds down: 2048 blocks give 512 and only sector 0 is coded, 2052 give 513 and
  // sector 1 follows.
  if (m_dev_blocks / 4 > 512) SectorCheckBytes(page, 1, &ComputeNFC_ECC_IMX25);
}
