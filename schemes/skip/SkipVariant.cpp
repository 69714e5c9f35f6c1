#include "schemes/skip/SkipVariant.h"

namespace skipvariant {

void* HostAlloc(FlashProgAPI* host, uint32_t bytes, const char* file, int line, const char* msg) {
  void* p = host->MemAlloc(bytes);
  if (p == nullptr) host->ExceptionThrow(ERR_CONFIG, uint16_t(line), file, msg);
  return p;
}

}  // namespace skipvariant

void SkipBlock0Pinned::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4], uint32_t startBlk) {
  if (logBlk == 0) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = 0;
    return;
  }
  BBMgr_Skip::BlockNumTranslate(logBlk, phys, startBlk);
}
