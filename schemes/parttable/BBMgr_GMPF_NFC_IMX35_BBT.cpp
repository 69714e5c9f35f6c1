#include "schemes/parttable/BBMgr_GMPF_NFC_IMX35_BBT.h"

#include "bbm/codec/NfcSectorCode.h"

BB_SCHEME_CLASS("Generic MPF NFC BBT ECC", BBMgr_GMPF_NFC_IMX35_BBT, 220)

BBMgr_GMPF_NFC_IMX35_BBT::~BBMgr_GMPF_NFC_IMX35_BBT() {
  ose::dbgprintf("BBMgr_GMPF_NFC_IMX35_BBT: dtor\n");
}

const char* BBMgr_GMPF_NFC_IMX35_BBT::SourceFile() { return LM_FILE; }

int calc_spare(int n, unsigned int* p, unsigned char* sector) {
  if (n != ecc::kNfcCheckSymbols / 2) return -1;
  uint16_t sym[ecc::kNfcCheckSymbols];
  for (int j = 0; j < ecc::kNfcCheckSymbols; ++j) sym[j] = uint16_t(p[j] & 0x1FF);
  ecc::nfc_rs9_pack(sym, sector + ecc::kNfcCoveredBytes);
  return 0;
}

int BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(unsigned char* page, unsigned char* ecc, int offset) {
  unsigned char work[ecc::kNfcSectorBytes];
  std::memcpy(work, page + offset, ecc::kNfcSectorBytes);
  uint16_t sym[ecc::kNfcCheckSymbols];
  ecc::nfc_rs9_parity(work, sym);
  unsigned int p[ecc::kNfcCheckSymbols];
  for (int j = 0; j < ecc::kNfcCheckSymbols; ++j) p[j] = sym[j];
  calc_spare(4, p, work);
  std::memcpy(ecc, work + ecc::kNfcCoveredBytes, ecc::kNfcCheckBytes);
  return 0;
}

void BBMgr_GMPF_NFC_IMX35_BBT::TableSelfCheck(uint8_t* page, uint32_t blk) {
  KnownAnswerCheck(page, blk, &ComputeNFC_ECC_IMX35,
                   gmpf::Line::Log("ecc-SanityChk blk:%d  %X %X %X %X %X %X %X %X %X", 1), true);
}

void BBMgr_GMPF_NFC_IMX35_BBT::TableCheckBytes(uint8_t* page, uint32_t blk) {
  static constexpr gmpf::Line kLines[4] = {
      gmpf::Line::Log("ecc-tbl0Check blk:%d  %X %X %X %X %X %X %X %X %X", 1),
      gmpf::Line::Log("ecc-tbl1Check blk:%d  %X %X %X %X %X %X %X %X %X", 2),
      gmpf::Line::Log("ecc-tbl2Check blk:%d  %X %X %X %X %X %X %X %X %X", 3),
      gmpf::Line::Log("ecc-tbl3Check blk:%d  %X %X %X %X %X %X %X %X %X", 3),
  };
  for (uint32_t k = 0; k < 4; ++k) {
    SectorCheckBytes(page, k, &ComputeNFC_ECC_IMX35);
    const uint8_t* e = page + 519 + 528 * k;
    Post(kLines[k], int(blk), e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
  }
}
