// Schemes built of registered schemes as parts (the composites): a part is
// built by unique id through the registry, lives in the static pool behind
// its composite and is destroyed before the composite's own pool block is
// released.  A part serves a block region of the device: it is built for
// the region's blocks, told the region's bad blocks renumbered from 0, and
// its physical answers get the region's first block added.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace parts {

// Builds registered scheme `id` as a part and names it in the event log
// ("Bad blocking scheme = " and its name).  An id not registered is error
// 553 "Unsupported  ID=0x.."; a failed query "Error, BBM not contructed",
// both errors of the composite `whole`.
BadBlockMgr* Construct(const BadBlockMgr& whole, BadBlockMgr::BB_SCHEME_PARAMS* params, int id);

// The construction record of `whole` with other device and image blocks.
BadBlockMgr::BB_SCHEME_PARAMS RegionParams(const BadBlockMgr& whole, uint32_t dev_blocks,
                                           uint32_t img_blocks);

// Adds a region's first block to a part's four answers.
inline void AddOffset(uint32_t phys[4], uint32_t first) {
  for (int s = 0; s < 4; ++s) phys[s] += first;
}

// The first true answer of the parts' BadBlocksReadNotify, in order; the
// parts after it are not asked.
inline bool BadBlocksReadNotify(BadBlockMgr* first, BadBlockMgr* second) {
  return first->BadBlocksReadNotify() || second->BadBlocksReadNotify();
}

// The 8-byte marker the composites put at spare bytes 0-7 of page 0 of the
// FlashFX part's block-map blocks.
constexpr uint8_t kBmpMarker[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};

// Writes the marker behind the main area of each socket's page the part
// handed out (an image-mode answer becomes four socket buffers).  A page
// inside the host's image window is first copied into own[s], so the host's
// image is never written; own holds four whole pages.
void PutBmpMarker(BadBlockMgr::DATA_MODE_E& mode, uint8_t* bufs[4], const ImagePageInfo& info,
                  uint8_t* own[4], uint32_t main_bytes, uint32_t page_bytes);

// Destroys a part (DeleteObj) and clears the pointer.
inline void Destroy(BadBlockMgr*& part) {
  if (part != nullptr) part->DeleteObj();
  part = nullptr;
}

}  // namespace parts
