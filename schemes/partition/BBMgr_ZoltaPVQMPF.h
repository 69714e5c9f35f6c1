// Scheme "Zolta Multiple Partition style": a copy of the QMP partition map
// whose special-mark table has an entry per spare byte on pages of 512,
// 2048 or 4096 bytes (no table on other pages), with the "SKT %d" shortage
// line.
#pragma once
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

namespace qmp {
// Copies that know main areas of 512, 2048 and 4096 bytes only: a table of
// the spare area's bytes on those, none on others, nothing refused.
constexpr QmpMapRules kThreePageSizesRules =
    QmpMapRules()
        .MainSizes(kAnyMainSize)
        .Marks(MarkTable::TemplateByMainArea(kSpareEntries, kSpareEntries, kSpareEntries, 0));
}  // namespace qmp

class BBMgr_ZoltaPVQMPF : public QmpPartitionMap<BBMgr_ZoltaPVQMPF, BBMgr_Qualcomm, 16> {
 public:
  using QmpPartitionMap::QmpPartitionMap;
  ~BBMgr_ZoltaPVQMPF() override;

  static constexpr qmp::QmpMapRules kMapRules = qmp::kThreePageSizesRules;
};
