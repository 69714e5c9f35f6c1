// Scheme "Skip With Monahans ECC": the skip layout; the image carries its
// own spare bytes.
#pragma once
#include "schemes/skip/SkipVariant.h"

class BBMgr_Skip_Monahans_ECC : public SkipVariant<BBMgr_Skip_Monahans_ECC> {
 public:
  using SkipVariant::SkipVariant;
};
