// Scheme "NFC MPF": the generic multiple-partition scheme with its own
// special bad-block-mark table (spare bytes 0 and 53 on 8-bit devices, spare
// words 0 and 5 on 16-bit devices); initial bad blocks are filled with zeros.
#pragma once
#include "schemes/partition/BBMgr_GenericMPF.h"

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
 public:
  BBMgr_NFC_ECC_Multiple_Parition(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_NFC_ECC_Multiple_Parition() override;

  bool HasSpecialBBmark() override { return true; }
  uint16_t* GetSpecialBBmark() override { return m_pNfcSpecialBBmark; }
  bool FillBadBlocksWithZeros() override { return true; }

  uint16_t* m_pNfcSpecialBBmark;  // 64 entries, heap
};
