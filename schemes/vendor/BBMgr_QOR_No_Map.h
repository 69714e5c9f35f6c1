// Scheme "QOR No Map style": boot-area replacement; every bad block of the
// device counts against the boot area's reserve.
#pragma once
#include "schemes/vendor/QorBootArea.h"

class BBMgrQOR_No_Map : public QorBootArea {
 public:
  static constexpr QorRules kRules = QorRules();  // the template

  BBMgrQOR_No_Map(BB_SCHEME_CTOR_PARAMS) : QorBootArea(kRules, BB_SCHEME_CTOR_ARGS) {}
  ~BBMgrQOR_No_Map() override;
};
