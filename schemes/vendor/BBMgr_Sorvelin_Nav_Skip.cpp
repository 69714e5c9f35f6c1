/*
 * Builds a 64-entry mark table for an 8-bit device once, ahead of the framework's set-up, and
 * keeps it until the destructor frees it.
 */
#include "schemes/vendor/BBMgr_Sorvelin_Nav_Skip.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Sorvelin Navigation large blocks", BBMgr_Sorvelin_Nav_Skip, 150)

BBMgr_Sorvelin_Nav_Skip::BBMgr_Sorvelin_Nav_Skip(BB_SCHEME_CTOR_PARAMS)
    : VendorSkipBase(BB_SCHEME_CTOR_ARGS), m_pSpecialBBmark(nullptr) {}

BBMgr_Sorvelin_Nav_Skip::~BBMgr_Sorvelin_Nav_Skip() {
  MarkTableFree(m_pSpecialBBmark);
  ose::dbgprintf("BBMgr_Sorvelin_Nav_Skip: dtor\n");
}

void BBMgr_Sorvelin_Nav_Skip::Initialize() {
  if (m_pSpecialBBmark == nullptr) {
    // Width 2 passes this test but builds no table, so the pointer stays null and HasSpecialBBmark
    // answers false.
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
      Fail(ERR_CONFIG, LM_HERE, "device data width specified niether 16 nor 8!?");
    if (m_dev_word_size == 1) {
      uint16_t* t = MarkTableAlloc(kMarkEntries, LM_HERE);
      t[5] = SPECIAL_BBMARK_LOW_AND;
      t[kMarkEntries - 1] = SPECIAL_BBMARK_END;
      m_pSpecialBBmark = t;
    }
  }
  BadBlockMgr::Initialize();
}
