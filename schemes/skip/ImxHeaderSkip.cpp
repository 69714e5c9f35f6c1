#include "schemes/skip/ImxHeaderSkip.h"

namespace imxskip {

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t TopWalk(const BadBlockMgr::BadBlkTable* list, uint32_t listed, uint32_t logBlk,
                 uint32_t devBlocks) {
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
