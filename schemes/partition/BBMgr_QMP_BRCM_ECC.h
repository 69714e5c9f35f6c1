// Scheme "QMP with BRCM ECC": the QMP partition map unchanged, with debug
// lines of its own.  It writes no ECC.
#pragma once
#include "schemes/partition/BBMgr_QualcommMPF.h"

class BBMgr_QMP_BRCM_ECC : public BBMgr_QualcommMPF {
 public:
  BBMgr_QMP_BRCM_ECC(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_QMP_BRCM_ECC() override;

  void Initialize() override;
};
