#include "schemes/ftl/Gbbm2PartitionPage.h"

#include "platform/ose.h"

namespace gbbm2 {

void Gbbm2PartitionPage::ReadPartitions(bool each) {
  ReadPartitionList(m_parts, each);
  m_partition_num = EntriesByStartRule(m_parts);
  ose::dbgprintf("m_partition_num = %d\n", int(m_partition_num));
}

}  // namespace gbbm2
