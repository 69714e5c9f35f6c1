// The MLC skip schemes: the layout of "Skip Bad Blocks" (logical block n on
// the n-th good block of each socket) with some pages left unprogrammed, by
// handing the algorithm no buffer for them (it then skips the page on every
// socket).  Read-back still takes every page from its place in the image
// window.
//
// What a class declares: for a fixed set of pages of logical block 0, derive
// from MlcBlock0Skip<Derived> and give `kLeftOut` (the page numbers); its
// destructor prints its own line.  "Skip bad blocks MLC3"
// (all-0xFF pages) derives from SkipVariant directly.
#pragma once
#include <cstdint>

#include "schemes/skip/SkipVariant.h"

template <class Derived>
class MlcBlock0Skip : public SkipVariant<Derived> {
 public:
  using B = SkipVariant<Derived>;
  using B::B;

  void PageDataGet(uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override {
    BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
    mode = BadBlockMgr::DM_IMAGE_PAGE;
    if (blk != 0) return;
    for (uint32_t p : Derived::kLeftOut)
      if (p == page)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = nullptr;
  }
};
