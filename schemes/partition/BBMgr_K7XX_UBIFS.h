// Scheme "K7XX UBIFS Style": the UBI image-header partitions with the
// prepared pages at a 2112-byte stride in image block 0; a UBI data block
// whose first page is erased in the image becomes a formatted empty
// eraseblock.
#pragma once
#include "schemes/partition/UbiPartitionMap.h"

class BBMgr_K7XX_UBIFS : public UbiPartitionMap {
 public:
  BBMgr_K7XX_UBIFS(BB_SCHEME_CTOR_PARAMS) : UbiPartitionMap(BB_SCHEME_CTOR_ARGS, kUbiRules) {}

  static constexpr ubi::UbiRules kUbiRules = [] {
    ubi::UbiRules r;
    r.format.prepared = ubi::Prepared::kImage2112;
    r.format.delivery = ubi::Delivery::kBlankTest;
    r.format.cut = false;
    r.format.fixed_geometry = true;
    r.texts.dtor = "BBMgr_K7XX_UBIFS: dtor\n";
    return r;
  }();
};
