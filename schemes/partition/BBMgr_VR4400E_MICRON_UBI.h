// Scheme "ZOLTA VR4410E Ubi Style": the UBI image-header partitions with
// generated erase-counter pages in UBI byte order and a bit-reflected BCH-8
// per sector in the spare area, and a boot record per socket in page 0 of
// device block 0.
#pragma once
#include "schemes/partition/UbiPartitionMap.h"

class BBMgr_VR4410E_MICRON_UBI : public UbiPartitionMap {
 public:
  BBMgr_VR4410E_MICRON_UBI(BB_SCHEME_CTOR_PARAMS) : UbiPartitionMap(BB_SCHEME_CTOR_ARGS, kUbiRules) {}

  static constexpr ubi::UbiRules kUbiRules = [] {
    ubi::UbiRules r;
    r.format.prepared = ubi::Prepared::kVr4410e;
    r.format.delivery = ubi::Delivery::kBlankTest;
    r.format.cut = false;
    r.format.zero_block = true;
    r.format.fixed_geometry = true;
    r.texts.dtor = "BBMgr_ZOLTAUBI: dtor\n";
    return r;
  }();
};
