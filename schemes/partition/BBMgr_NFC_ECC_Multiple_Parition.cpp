#include "schemes/partition/BBMgr_NFC_ECC_Multiple_Parition.h"

#include <new>

BB_SCHEME_REGISTRATION("NFC MPF", "BBMgr_NFC_ECC_Multiple_Parition", 129,
                       BBMgr_NFC_ECC_Multiple_Parition::Construct)

BBMgr_NFC_ECC_Multiple_Parition::BBMgr_NFC_ECC_Multiple_Parition(
    uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
    uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t dev_width_bits,
    uint32_t die_area_beg, uint32_t die_img_beg, uint32_t die_area_end, uint32_t die_img_end,
    uint32_t dev_avail_bytes, uint32_t bb_mark_offset)
    : BBMgr_GenericMPF(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                       flashapi_p, dev_width_bits, die_area_beg, die_img_beg, die_area_end,
                       die_img_end, dev_avail_bytes, bb_mark_offset),
      m_pNfcSpecialBBmark(nullptr) {
  if (m_dev_word_size != 1 && m_dev_word_size != 2)
    QmpError(ERR_CONFIG, __LINE__, "device data width specified niether 16 nor 8!?");
  m_pNfcSpecialBBmark = new (std::nothrow) uint16_t[64];
  if (m_pNfcSpecialBBmark == nullptr) QmpError(ERR_CONFIG, __LINE__, "Malloc is not successful.");
  for (int i = 0; i < 64; ++i) m_pNfcSpecialBBmark[i] = SPECIAL_BBMARK_NONE;
  if (m_dev_word_size == 1) {
    m_pNfcSpecialBBmark[0] = SPECIAL_BBMARK_LOW_AND;
    m_pNfcSpecialBBmark[53] = SPECIAL_BBMARK_LOW_AND;
    m_pNfcSpecialBBmark[54] = SPECIAL_BBMARK_END;
  } else {
    m_pNfcSpecialBBmark[0] = SPECIAL_BBMARK_WORD_AND;
    m_pNfcSpecialBBmark[5] = SPECIAL_BBMARK_WORD_AND;
    m_pNfcSpecialBBmark[6] = SPECIAL_BBMARK_END;
  }
}

BBMgr_NFC_ECC_Multiple_Parition::~BBMgr_NFC_ECC_Multiple_Parition() {
  delete[] m_pNfcSpecialBBmark;
  m_pNfcSpecialBBmark = nullptr;
}

BadBlockMgr* BBMgr_NFC_ECC_Multiple_Parition::Construct(BB_SCHEME_PARAMS* p) {
  return new (ALIGNED_BUF_POOL) BBMgr_NFC_ECC_Multiple_Parition(
      p->dev_blocks, p->img_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size, p->spare_size,
      p->flashapi_p, p->dev_width_bits, p->die_area_beg, p->die_img_beg, p->die_area_end,
      p->die_img_end, p->dev_avail_bytes, 0);
}
