#include "schemes/skip/BBMgr_SkipMPF_No_OMAP.h"

BB_SCHEME_CLASS("Skip with Partition style", BBMgr_SkipMPF_No_OMAP, 149)

BBMgr_SkipMPF_No_OMAP::BBMgr_SkipMPF_No_OMAP(BB_SCHEME_CTOR_PARAMS)
    : SkipPartitionMap(BB_SCHEME_CTOR_ARGS),
      m_dwMainAreaBytes(m_dev_word_size * m_page_size),
      m_dwSpareAreaBytes(m_dev_word_size * m_spare_size),
      m_dwPageBytes(m_dwMainAreaBytes + m_dwSpareAreaBytes) {}

BBMgr_SkipMPF_No_OMAP::~BBMgr_SkipMPF_No_OMAP() { ose::dbgprintf("BBMgr_SkipMPF_No_OMAP: dtor\n"); }
