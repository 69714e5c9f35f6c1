// Scheme "Boot Rom": the Monahans relocation table for a boot ROM that reads
// it, with the reserved-block area given by the job (its size, its start,
// replacements from its top down or its start up) and the boot-ROM BCH
// parity always on the table page.
#pragma once
#include "schemes/vendor/MonahansTable.h"

class BBMgr_BootRom : public monahans::TableCore {
 public:
  BBMgr_BootRom(BB_SCHEME_CTOR_PARAMS);
  void Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_BootRom() override;

  uint32_t m_dwReservedAreaStart;  // S, the first block of the area
  bool m_bReserveFromTop;          // replacements count down from N - 1, else up from S

 protected:
  void NotSupported() override;
};
