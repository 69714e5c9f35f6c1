#include "schemes/partition/BBMgr_QMP_BRCM_ECC.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("QMP with BRCM ECC", BBMgr_QMP_BRCM_ECC, 231)

BBMgr_QMP_BRCM_ECC::BBMgr_QMP_BRCM_ECC(BB_SCHEME_CTOR_PARAMS) : BBMgr_QualcommMPF(BB_SCHEME_CTOR_ARGS) {
  ose::dbgprintf("BBMgr_QMP_BRCM_ECC construct\n");
}

BBMgr_QMP_BRCM_ECC::~BBMgr_QMP_BRCM_ECC() { ose::dbgprintf("BBMgr_QMP_BRCM_ECC Destruct()\n"); }

void BBMgr_QMP_BRCM_ECC::Initialize() {
  ose::dbgprintf("BBMgr_QMP_BRCM_ECC Initialize()\n");
  BBMgr_QualcommMPF::Initialize();
}
