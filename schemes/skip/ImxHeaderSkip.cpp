#include "schemes/skip/ImxHeaderSkip.h"

namespace imxskip {

uint32_t TopWalk(const BadBlockMgr::BadBlkTable* list, uint32_t listed, uint32_t logBlk, uint32_t devBlocks) {
  int64_t phys = logBlk, top = int64_t(devBlocks) - 1;
  for (;;) {
    uint32_t k = 0;
    for (uint32_t i = 0; i < listed; ++i)
      if (int64_t(list[i].block) >= phys && int64_t(list[i].block) <= top) ++k;
    if (k == 0) break;
    top = phys - 1;
    phys -= k;
    if (phys < 0) return kUnmapped;
  }
  return uint32_t(phys);
}

}  // namespace imxskip
