#include "schemes/parttable/BBMgr_GMPF_NFC_IMX25_BBT.h"

#include "bbm/codec/NfcSectorCode.h"

BB_SCHEME_CLASS("Generic MPF NFC IMX25 BBT", BBMgr_GMPF_NFC_IMX25_BBT, 252)

BBMgr_GMPF_NFC_IMX25_BBT::~BBMgr_GMPF_NFC_IMX25_BBT() {
  ose::dbgprintf("BBMgr_GMPF_NFC_IMX25_BBT: dtor\n");
}

const char* BBMgr_GMPF_NFC_IMX25_BBT::SourceFile() { return LM_FILE; }

int BBMgr_GMPF_NFC_IMX25_BBT::calc_spare(int n, unsigned int* p, unsigned char* sector) {
  if (n != ecc::kNfcCheckSymbols / 2) return -1;
  uint16_t sym[ecc::kNfcCheckSymbols];
  for (int j = 0; j < ecc::kNfcCheckSymbols; ++j) sym[j] = uint16_t(p[j] & 0x1FF);
  ecc::nfc_rs9_pack(sym, sector + ecc::kNfcCoveredBytes);
  return 0;
}

int BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25(unsigned char* page, unsigned char* ecc, int offset) {
  unsigned char work[ecc::kNfcSectorBytes];
  std::memcpy(work, page + offset, ecc::kNfcSectorBytes);
  uint16_t sym[ecc::kNfcCheckSymbols];
  ecc::nfc_rs9_parity(work, sym);
  unsigned int p[ecc::kNfcCheckSymbols];
  for (int j = 0; j < ecc::kNfcCheckSymbols; ++j) p[j] = sym[j];
  calc_spare(4, p, work);
  std::memcpy(ecc, work + ecc::kNfcCoveredBytes, ecc::kNfcCheckBytes);
  char line[64] = "ECC : ";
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
  if (m_dev_blocks / 4 > 512) SectorCheckBytes(page, 1, &ComputeNFC_ECC_IMX25);
}
