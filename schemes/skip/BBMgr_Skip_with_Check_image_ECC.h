// Scheme "Skip with Check image ECC": the skip layout with block 0 used in
// place (a bad block 0 fails no socket), and erase through the scheme.
#pragma once
#include "schemes/skip/SkipVariant.h"

class BBMgr_Skip_with_Check_image_ECC : public SkipBlock0Pinned {
 public:
  using SkipBlock0Pinned::SkipBlock0Pinned;

  // The base checks with a listed block 0 left out.
  bool BadBlocksReadNotify() override;
  bool NeedBBMStyleErase() override { return true; }
};
