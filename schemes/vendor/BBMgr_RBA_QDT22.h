// Scheme "RBAQDT22": RBAQDT25 on a 4096-block layout: table blocks 3952
// and 3953, the RBA from 3968.
#pragma once
#include "schemes/vendor/BBMgr_RBA_QDT25.h"

class BBMgrRBAQDT22 : public BBMgrRBAQDT25 {
 public:
  using BBMgrRBAQDT25::BBMgrRBAQDT25;
  void Initialize() override;
  ~BBMgrRBAQDT22() override;
};
