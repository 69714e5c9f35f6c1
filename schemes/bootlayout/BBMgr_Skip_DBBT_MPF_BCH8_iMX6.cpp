/*
 * Keeps each partition's attribute name and value, and releases the buffers on destruction.
 */
#include "schemes/bootlayout/BBMgr_Skip_DBBT_MPF_BCH8_iMX6.h"

BB_SCHEME_CLASS("Skip DBBT MPF BCH8 iMX6", BBMgr_Skip_DBBT_MPF_BCH8_iMX6, 325)

BBMgr_Skip_DBBT_MPF_BCH8_iMX6::~BBMgr_Skip_DBBT_MPF_BCH8_iMX6() { ReleaseAndPost("IMX28 dtor %x"); }

// p must be below 16, the size of both member arrays.
void BBMgr_Skip_DBBT_MPF_BCH8_iMX6::PartitionExtraRead(unsigned p) {
  m_pszPartitionAttributeName[p] = qmp::kAttributeNames[p];
  SFValueGetPrivate(qmp::kAttributeNames[p], &m_part_attribute[p], LM_HERE);
}
