// Scheme "Qualcomm Multiple Partition style" (id 217): a copy of the QMP
// partition map whose special-mark table has 16, 64 or 224 entries for main
// areas of 512, 2048 or 4096 bytes whatever the spare size (no table on
// other pages), and the "SKT %d" shortage line.
#pragma once
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

class BBMgr_Skip_MPF_OMAP : public QmpPartitionMap<BBMgr_Skip_MPF_OMAP, BBMgr_Qualcomm, 16> {
 public:
  using QmpPartitionMap::QmpPartitionMap;
  ~BBMgr_Skip_MPF_OMAP() override;

  static constexpr qmp::QmpMapRules kMapRules =
      qmp::QmpMapRules()
          .MainSizes(qmp::kAnyMainSize)
          .Marks(qmp::MarkTable::TemplateByMainArea(16, 64, 224, 0));
};
