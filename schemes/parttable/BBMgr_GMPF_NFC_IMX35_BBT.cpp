/*
 * Gives GmpfPartitionMap the Reed-Solomon check bytes for all four 528-byte sectors of the table
 * page, using one routine for both the known-answer check and the real sectors, and logs the
 * results.
 */
#include "schemes/parttable/BBMgr_GMPF_NFC_IMX35_BBT.h"

#include "bbm/codec/NfcSectorCode.h"

BB_SCHEME_CLASS("Generic MPF NFC BBT ECC", BBMgr_GMPF_NFC_IMX35_BBT, 220)

BBMgr_GMPF_NFC_IMX35_BBT::~BBMgr_GMPF_NFC_IMX35_BBT() { ose::dbgprintf("BBMgr_GMPF_NFC_IMX35_BBT: dtor\n"); }

int calc_spare(int n, unsigned int* p, unsigned char* sector) {
  return ecc::nfc_rs9_calc_spare(n, p, sector);
}

// ecc must have room for nine bytes; the sector is the 528 bytes from page + offset.
int BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(unsigned char* page, unsigned char* ecc, int offset) {
  ecc::nfc_rs9_sector_check(page + offset, ecc);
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
    // Check bytes are the last nine of a sector: 519 to 527 for sector 0, 1047 to 1055 for sector
    // 1, and 2103 to 2111 for sector 3, the end of a 2112-byte page.
    const uint8_t* e = page + 519 + 528 * k;
    Post(kLines[k], int(blk), e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
  }
}
