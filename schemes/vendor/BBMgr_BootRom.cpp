#include "schemes/vendor/BBMgr_BootRom.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Boot Rom", BBMgr_BootRom, 225)

BBMgr_BootRom::BBMgr_BootRom(BB_SCHEME_CTOR_PARAMS)
    : TableCore(BB_SCHEME_CTOR_ARGS),
      m_dwReservedAreaStart(dev_blocks - 2 * dev_blocks / 100),
      m_bReserveFromTop(true) {
  m_dwReservedBlocks = 2 * dev_blocks / 100;
}

BBMgr_BootRom::~BBMgr_BootRom() {
  ReleaseTables();
  ose::dbgprintf("BBMgr_BootRom: dtor\n");
}

void BBMgr_BootRom::Initialize() {
  ose::dbgprintf("BBMgr_BootRom::Initialize () m_dev_word_size = #%dByte\n", int(m_dev_word_size));
  BadBlockMgr::Initialize();
  GeometryCheck(true);
  if (!m_flashapi_p->SFValueGet(m_spec_func_RBA_size, &m_dwReservedBlocks))
    Fail(553, LM_HERE, "Missed Special Feature 'RBA area: Number of blocks'");
  if (m_dwReservedBlocks > m_dev_blocks)
    Fail(553, LM_HERE, "the value of 'RBA area: Number of blocks' is over range!");
  TableSpaceCheck();
  ose::dbgprintf("Number of Reserved blocks=#%d\n", int(m_dwReservedBlocks));
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("Reserved block direction", &v)) m_bReserveFromTop = v == 1;
  if (m_flashapi_p->SFValueGet(m_spec_func_RBA_start, &m_dwReservedAreaStart) &&
      uint64_t(m_dwReservedAreaStart) + m_dwReservedBlocks < m_dev_blocks)
    m_dwReservedAreaNext = m_dwReservedAreaStart + m_dwReservedBlocks;
  // Replacements come from [N - R, N) or [S, S + R), inside the device.
  PoolCheck(m_bReserveFromTop ? int64_t(m_dwReservedAreaNext) - int64_t(m_dwReservedBlocks)
                              : int64_t(m_dwReservedAreaStart),
            m_spec_func_RBA_start);
  DisableTopBlocks();
  AllocateTables();
}

bool BBMgr_BootRom::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return BuildSocketTables(m_bReserveFromTop, m_dwReservedAreaStart);
}

void BBMgr_BootRom::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                ImagePageInfo& info) {
  ImagePage(blk, page, mode, bufs, info);
  if (blk != 0 || page != m_pages_per_blk - 1) return;
  HandOutTablePages(mode, bufs);
  // The parity over the page buffer as it stands, on either device width.
  for (int s = 0; s < 4; ++s)
    monahans::PutBootRomParity(m_pucTablePage[s], m_mainarea_sz_bytes, m_dev_word_size, m_pucTablePage[s]);
}

void BBMgr_BootRom::NotSupported() { Fail(553, LM_HERE, "Not Supportted A\n"); }
