// Scheme "QOR No Map Config style": boot-area replacement; only the boot
// area's bad blocks count, against a limit the job may set.
#pragma once
#include "schemes/vendor/QorBootArea.h"

class BBMgrQOR_No_Map_Config : public QorBootArea {
 public:
  static constexpr QorRules kRules =
      QorRules().BootAreaOnly().TooMany("Too many bad blocks in Boot Storage Area of SKT%d (%d bad blks)");

  BBMgrQOR_No_Map_Config(BB_SCHEME_CTOR_PARAMS);
  ~BBMgrQOR_No_Map_Config() override;

  // The core's, then "# of Allowable Bad Blocks in Boot Area" when given.
  void Initialize() override;

  uint32_t m_allowed_bad;  // bad blocks allowed in the boot area

 protected:
  uint32_t BadBlockLimit() const override { return m_allowed_bad; }
};
