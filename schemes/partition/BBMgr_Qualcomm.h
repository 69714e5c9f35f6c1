// Scheme "Qualcomm MSM6100 style": the skip scheme with an empty
// NewImageDataNotify.  Base of the multiple-partition family.
#pragma once
#include "bbm/BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  ~BBMgr_Qualcomm() override;

  void NewImageDataNotify() override;
};
