// Scheme "Skip with Specail Bad Block Mark": the skip layout, and a special
// bad-block-mark table built from the job's "Bad Block Marker Offset" and
// "Bad Block Mark Masks" that the scan and the program path apply.
#pragma once
#include "schemes/skip/SkipVariant.h"

class BBMgr_Skip_BBMark : public SkipVariant<BBMgr_Skip_BBMark> {
 public:
  // Entries of the table, whatever the spare size; the last one ends it.
  static constexpr uint32_t kMarkEntries = 32;

  BBMgr_Skip_BBMark(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Skip_BBMark() override;

  // Builds the table once; a later Initialize keeps it.
  void Initialize() override;
  bool HasSpecialBBmark() override { return true; }
  uint16_t* GetSpecialBBmark() override { return m_pSpecialBBmark; }

  uint16_t* m_pSpecialBBmark;  // kMarkEntries entries, host memory, owned
};
