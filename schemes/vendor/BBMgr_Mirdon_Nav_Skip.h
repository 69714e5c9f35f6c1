// Scheme "Mirdon Navigation Skip": skip placement from block 0, the image
// pages as they are, the framework's bad-block limits.
#pragma once
#include "schemes/vendor/VendorSkip.h"

class BBMgr_Mirdon_Nav_Skip : public VendorSkipBase {
 public:
  using VendorSkipBase::VendorSkipBase;
  ~BBMgr_Mirdon_Nav_Skip() override;
};
