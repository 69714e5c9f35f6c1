// Scheme "Skip bad blocks MLC3": the skip layout, and while the host
// programs, every image page whose main and spare bytes are all 0xFF is
// left unprogrammed (erased) on every socket.
#pragma once
#include "schemes/skip/SkipVariant.h"

class BBMgr_Skip_MLC3 : public SkipVariant<BBMgr_Skip_MLC3> {
 public:
  // The host's operation code of a program.
  static constexpr int kProgramOp = 3;

  // Allocates the reference page (main and spare bytes, all 0xFF).
  BBMgr_Skip_MLC3(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Skip_MLC3() override;

  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;

  uint8_t* m_pBlankPage;  // heap, owned
};
