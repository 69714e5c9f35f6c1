// Scheme "None_IgnoreBB": every block keeps its own number, any number of
// bad blocks is accepted, and a socket's bad blocks are left unprogrammed
// (the other sockets still get the image's pages there).  Block 0 is
// programmed whatever its mark.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_None_IgnoreBB : public BadBlockMgr {
 public:
  BBMgr_None_IgnoreBB(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_None_IgnoreBB() override;

  // The framework's, then one map per socket from the host.
  void Initialize() override;
  // Map lookup; a block at or beyond the device is error 40.
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return m_img_blocks; }
  // The image page, with a null buffer for each socket where the block is
  // bad.
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  // The maps from the scan; never fails a socket, always goes on.
  bool BadBlocksReadNotify() override;

  // Per socket, m_dev_blocks entries: the block's own number, 0 when bad.
  uint32_t* m_pBlockMap[MAX_SOCKET_NUM];
};
