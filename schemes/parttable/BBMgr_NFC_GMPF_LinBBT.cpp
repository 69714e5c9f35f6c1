#include "schemes/parttable/BBMgr_NFC_GMPF_LinBBT.h"

#include <cstdio>
#include <cstring>

#include "bbm/codec/NfcSectorCode.h"
#include "platform/ose.h"
#include "schemes/parttable/FlashBBT.h"

BB_SCHEME_CLASS("Multi-Partition w NFC an BBT", BBMgr_NFC_GMPF_LinBBT, 160)

BBMgr_NFC_GMPF_LinBBT::~BBMgr_NFC_GMPF_LinBBT() {
  ose::dbgprintf("BBMgr_NFC_GMPF_LinBBT: dtor\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_pBBTPageBuf[s]) m_flashapi_p->MemFree(m_pBBTPageBuf[s]);
    m_pBBTPageBuf[s] = nullptr;
  }
}

void BBMgr_NFC_GMPF_LinBBT::Initialize() {
  BBMgr_Qualcomm::Initialize();
  // The pairs end before the pattern at 512; the page holds one controller
  // sector of 528 bytes.
  if (m_dev_blocks > kMaxBlocks || PageBytes() < ecc::kNfcSectorBytes) {
    char msg[160];
    std::snprintf(
        msg, sizeof msg,
        "BBMgr_NFC_GMPF_LinBBT does not take %u blocks of %u + %u-byte pages: its table page needs at "
        "most 2048 blocks and 528 bytes.",
        unsigned(m_dev_blocks), unsigned(m_mainarea_sz_bytes), unsigned(m_spare_sz_bytes));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
  PartitionSetup();
  m_dwBBTStartBlock = m_dev_blocks;
  for (unsigned p = 0; p < 16; ++p)
    if (IsPartitionUsed(p)) m_dwBBTStartBlock = m_dwDevicePartitionStartBlock[p];
  if (m_dwBBTStartBlock == m_dwDevicePartitionStartBlock[0]) m_dwBBTStartBlock = m_dev_blocks;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_pBBTPageBuf[s]) continue;
    m_pBBTPageBuf[s] = static_cast<uint8_t*>(HostAlloc(PageBytes(), LM_HERE, "No Enough memory allocated\n"));
  }
}

void BBMgr_NFC_GMPF_LinBBT::TablePageBuild(int s) {
  uint8_t* P = m_pBBTPageBuf[s];
  std::memset(P, 0xFF, PageBytes());
  fbbt::SignatureWrite(P, kPatternAt, false, 0);
  // 16-bit devices: the pattern and version as the bus carries them, the
  // two bytes of each word exchanged.
  if (m_dev_word_size == 2) fbbt::SwapEndianBuff(P + kPatternAt, 6);
  for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
    const uint32_t b = m_bad_blk_list[s][i].block;
    if (b < m_dev_blocks) fbbt::PairMarkBad(P, fbbt::EntryLayout::Contiguous(), b);
  }
  ecc::nfc_rs9_sector_check(P, P + ecc::kNfcCoveredBytes);
  const uint8_t* c = P + ecc::kNfcCoveredBytes;
  ose::dbgprintf("BBT parity DUT%d: %02X %02X %02X %02X %02X %02X %02X %02X %02X\n", s, c[0], c[1], c[2],
                 c[3], c[4], c[5], c[6], c[7], c[8]);
}

bool BBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) TablePageBuild(s);
  MapBlocks();
  return false;
}

void BBMgr_NFC_GMPF_LinBBT::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  BlockNumTranslate(logBlk, phys, 0);
}

void BBMgr_NFC_GMPF_LinBBT::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4], uint32_t) {
  if (logBlk >= m_dev_blocks || !m_dwBlockMap[0]) Fail(ERR_INDEX, LM_HERE, "");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    phys[s] = m_dwBlockMap[s][logBlk];
    if (phys[s] >= m_dev_blocks) Fail(ERR_INDEX, LM_HERE, "");
  }
}

void BBMgr_NFC_GMPF_LinBBT::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                        ImagePageInfo& info) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(ERR_INDEX, LM_HERE, "");
  mode = DM_IMAGE_PAGE;
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  if (blk < m_dwBBTStartBlock || page != 0) return;
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = m_pBBTPageBuf[s];
  ose::dbgprintf("\n Location of BBT is Block# %d; page %d\n", int(blk), int(page));
}
