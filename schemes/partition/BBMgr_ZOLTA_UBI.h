// Scheme "ZOLTA UBI Style": the UBI image-header partitions with generated
// erase-counter pages, every 32-bit word byte-reversed, a BCH-4 code over
// GF(2^14) per sector in the spare area.
#pragma once
#include "schemes/partition/UbiPartitionMap.h"

class BBMgr_ZOLTAUBI : public UbiPartitionMap {
 public:
  BBMgr_ZOLTAUBI(BB_SCHEME_CTOR_PARAMS) : UbiPartitionMap(BB_SCHEME_CTOR_ARGS, kUbiRules) {}

  static constexpr ubi::UbiRules kUbiRules = [] {
    ubi::UbiRules r;
    r.format.prepared = ubi::Prepared::kZolta;
    r.format.delivery = ubi::Delivery::kBlankTest;
    r.format.cut = false;
    r.texts.dtor = "BBMgr_ZOLTAUBI: dtor\n";
    return r;
  }();
};
