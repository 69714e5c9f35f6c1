#include "schemes/skip/SkipVariant.h"

void SkipBlock0Pinned::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4], uint32_t startBlk) {
  if (logBlk == 0) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = 0;
    return;
  }
  BBMgr_Skip::BlockNumTranslate(logBlk, phys, startBlk);
}
