// StdNand: the image operations (program, verify, read), the blank check
// and the OTP area.  Not available yet in this build: each reports failure.
#include "algorithm/StdNand.h"
#include "platform/LM_Phapi.h"
#include "sim/ose.h"

int StdNand::Program(ImagePageInfo&) { return AlgorithmTypes::ALG_RESULT_FAILED; }
int StdNand::Verify(ImagePageInfo&) { return AlgorithmTypes::ALG_RESULT_FAILED; }
int StdNand::Read(ImagePageInfo&) { return AlgorithmTypes::ALG_RESULT_FAILED; }
int StdNand::BlankCheck() { return AlgorithmTypes::ALG_RESULT_FAILED; }

int StdNand::ProgramBlock_Std(ImagePageInfo&, uint32_t, uint32_t*) {
  return AlgorithmTypes::ALG_RESULT_FAILED;
}
int StdNand::ProgramBlock_SM(ImagePageInfo&, uint32_t, uint32_t*) {
  return AlgorithmTypes::ALG_RESULT_FAILED;
}
int StdNand::VerifyBlock_Std(ImagePageInfo&, uint32_t, uint32_t*) {
  return AlgorithmTypes::ALG_RESULT_FAILED;
}
int StdNand::VerifyBlock_SM(ImagePageInfo&, uint32_t, uint32_t*) {
  return AlgorithmTypes::ALG_RESULT_FAILED;
}
int StdNand::PreProgVeriBlocks() { return AlgorithmTypes::ALG_RESULT_FAILED; }

// Gives the host's program list back the pre-program blocks this object
// disabled in it.
void StdNand::PreProgVeriBlocksFlagRestore() {
  if (m_PreProgRecord_p == nullptr || m_bb_mgr_p == nullptr) return;
  const uint32_t n = m_bb_mgr_p->GetNumBlocksPreProg();
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t phys[4] = {0, 0, 0, 0};
    const uint32_t l = m_bb_mgr_p->GetPreProgBlock(i, phys);
    if (l < m_ImgBlocks && m_PreProgRecord_p[i] != 0) {
      Host()->BlockEnableSet(1, l, true);
      m_PreProgRecord_p[i] = 0;
    }
  }
}

int StdNand::BlankCheckOTP() { return AlgorithmTypes::ALG_RESULT_FAILED; }
int StdNand::ProgramOTP(ImagePageInfo&) { return AlgorithmTypes::ALG_RESULT_FAILED; }
int StdNand::VerifyOTP(ImagePageInfo&) { return AlgorithmTypes::ALG_RESULT_FAILED; }
int StdNand::ReadOTP(ImagePageInfo&) { return AlgorithmTypes::ALG_RESULT_FAILED; }
