// Scheme "Skip BCH24-EC": the skip layout; the image carries its own spare
// bytes.
#pragma once
#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_BCH24EC : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
};
