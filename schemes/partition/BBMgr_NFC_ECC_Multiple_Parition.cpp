#include "schemes/partition/BBMgr_NFC_ECC_Multiple_Parition.h"

#include <new>

BB_SCHEME_CLASS("NFC MPF", BBMgr_NFC_ECC_Multiple_Parition, 129)

BBMgr_NFC_ECC_Multiple_Parition::BBMgr_NFC_ECC_Multiple_Parition(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_GenericMPF(BB_SCHEME_CTOR_ARGS), m_pNfcSpecialBBmark(nullptr) {
  if (m_dev_word_size != 1 && m_dev_word_size != 2)
    Fail(ERR_CONFIG, LM_HERE, "device data width specified niether 16 nor 8!?");
  m_pNfcSpecialBBmark = new (std::nothrow) uint16_t[64];
  if (m_pNfcSpecialBBmark == nullptr) Fail(ERR_CONFIG, LM_HERE, "Malloc is not successful.");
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
