// Scheme "None": every image block goes to the same block number on every
// socket; bad blocks are ignored.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_None : public BadBlockMgr {
 public:
  BBMgr_None(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_None() override;

  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  bool BadBlocksReadNotify() override;
};
