#include "schemes/parttable/BBMgr_MPF_IECC.h"

BB_SCHEME_CLASS("MPF IECC", BBMgr_MPF_IECC, 257)

BBMgr_MPF_IECC::~BBMgr_MPF_IECC() { ose::dbgprintf("BBMgr_MPF_IECC: dtor\n"); }

uint32_t BBMgr_MPF_IECC::QueryExpOnChipECCState(int block) {
  return uint32_t(block) >= m_int_ecc_start_block ? 0xFu : 0u;
}
