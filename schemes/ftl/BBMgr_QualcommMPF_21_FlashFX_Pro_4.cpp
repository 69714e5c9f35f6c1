/*
 * Joins two schemes on one device: blocks below the FlashFX start plus the data offset are
 * translated by the first part, the rest by the FlashFX part, which sees a region numbered from 0.
 * This class shifts block numbers between the two views and passes bad-block reports and
 * notifications on. Initialize creates and initializes both parts, and translation and
 * notification use them directly, so it has to run first.
 */
#include "schemes/ftl/BBMgr_QualcommMPF_21_FlashFX_Pro_4.h"

#include <cstdio>

#include "bbm/SchemeParts.h"
#include "platform/ose.h"

BB_SCHEME_CLASS("Qualcomm V2.1 FlashFXPro 4", BBMgr_QualcommMPF_21_FX4, 279)

namespace {
constexpr int kQmpId = 115;
constexpr int kFlashFxId = 210;
}  // namespace

BadBlockMgr* BBMgr_QualcommMPF_21_FX4::Construct(BB_SCHEME_PARAMS* params, int id) const {
  return parts::Construct(*this, params, id);
}

BBMgr_QualcommMPF_21_FX4::~BBMgr_QualcommMPF_21_FX4() {
  ose::dbgprintf("BBMgr_QualcommMPF_21_FX4: dtor\n");
  parts::Destroy(m_pQMPScheme);
  parts::Destroy(m_pFXScheme);
  for (uint8_t*& p : m_marked) {
    if (p != nullptr) m_flashapi_p->MemFree(p);
    p = nullptr;
  }
}

void BBMgr_QualcommMPF_21_FX4::Initialize() {
  ose::dbgprintf("BBMgr_QualcommMPF_21_FX4::Initialize () m_dev_word_size = #%dByte\n", int(m_dev_word_size));
  BadBlockMgr::Initialize();
  if (m_mainarea_sz_bytes != 2048)
    Fail(ERR_CONFIG, LM_HERE, "Only 2048 page devices supportted by this BBM now");
  uint32_t n = 0;
  SFValueGetPrivate("QMP Max Partitions", &n, LM_HERE);
  char name[64];
  // The FlashFX region begins at the last partition: with a maximum of 5, the setting read is the
  // start of partition 4.
  std::snprintf(name, sizeof name, "QMP Partition %d Start", int(n) - 1);
  SFValueGetPrivate(name, &m_FXstartBlock, LM_HERE);
  SFValueGetPrivate("QMP Data Offset", &m_DataOffsetBytes, LM_HERE);
  // The divisor includes the spare area: 2048 + 64 with 64 pages gives 135168, so an offset of
  // 270336 is 2 blocks. A remainder is dropped.
  m_DataOffsetBlks = m_DataOffsetBytes / ((m_page_size + m_spare_size) * m_pages_per_blk);
  EvtLogPostf("m_FXstartBlock= #%d \n", int(m_FXstartBlock));
  ose::dbgprintf("m_dev_blocks= %d\n", int(m_dev_blocks));
  // The FlashFX region must start inside the device and the image, its
  // data after the offset too.
  const uint32_t F = m_FXstartBlock;
  if (F >= m_dev_blocks || F >= m_img_blocks || uint64_t(F) + m_DataOffsetBlks > m_img_blocks) {
    char msg[128];
    std::snprintf(msg, sizeof msg, "%s = %d (with the data offset) lies beyond the device or the image", name,
                  int(F));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
  for (uint8_t*& p : m_marked)
    if (p == nullptr)
      p = static_cast<uint8_t*>(HostAlloc(m_page_sz_bytes, LM_HERE, "No memory for the block map pages"));

  if (m_pQMPScheme == nullptr) {
    BB_SCHEME_PARAMS p = parts::RegionParams(*this, m_dev_blocks, m_img_blocks);
    m_pQMPScheme = Construct(&p, kQmpId);
  }
  // The part is given just the blocks from F up, and the range check above keeps both differences
  // above zero. The null test lets a repeated Initialize reuse the part.
  if (m_pFXScheme == nullptr) {
    BB_SCHEME_PARAMS p = parts::RegionParams(*this, m_dev_blocks - F, m_img_blocks - F);
    m_pFXScheme = Construct(&p, kFlashFxId);
  }
  if (m_pQMPScheme == nullptr) Fail(ERR_CONFIG, LM_HERE, "QualcommMPF V2.1 not contructed");
  m_pQMPScheme->Initialize();
  m_pQMPScheme->NewImageDataNotify();
  if (m_pFXScheme == nullptr) Fail(ERR_CONFIG, LM_HERE, "FX41 not contructed");
  // The part's block-map copies are this scheme's logical blocks from F on.
  m_pFXScheme->ImageBlockBaseSet(F);
  m_pFXScheme->Initialize();
  m_pFXScheme->NewImageDataNotify();
  m_flashapi_p->BlockEnableSet(1, FirstBmp(), true);
  m_flashapi_p->BlockEnableSet(1, FirstBmp() + 1, true);
  m_flashapi_p->BlockEnableCommit();
}

// The smallest of the device, the image and the end of the FlashFX region, compared in 64 bits so
// that the sum cannot wrap.
uint32_t BBMgr_QualcommMPF_21_FX4::NumBlocksProgGet() {
  uint64_t n = m_dev_blocks;
  if (m_img_blocks < n) n = m_img_blocks;
  const uint64_t fx = uint64_t(m_FXstartBlock) + m_pFXScheme->NumBlocksProgGet();
  return uint32_t(fx < n ? fx : n);
}

void BBMgr_QualcommMPF_21_FX4::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  m_pQMPScheme->NewDevicesNotify();
  m_pFXScheme->NewDevicesNotify();
}

// The FlashFX part expects region numbers: with F = 400, device block 500 reaches it as 100. The
// base class is told first, but its result is returned only for blocks beyond the device.
int BBMgr_QualcommMPF_21_FX4::ReportBadBlock(uint16_t socketMask, uint32_t blk) {
  const int r = BadBlockMgr::ReportBadBlock(socketMask, blk);
  // Part 1 hears only of the blocks below the region.
  if (blk < m_FXstartBlock) return m_pQMPScheme->ReportBadBlock(socketMask, blk);
  if (blk < m_dev_blocks) return m_pFXScheme->ReportBadBlock(socketMask, blk - m_FXstartBlock);
  return r;
}

bool BBMgr_QualcommMPF_21_FX4::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return parts::BadBlocksReadNotify(m_pQMPScheme, m_pFXScheme);
}

void BBMgr_QualcommMPF_21_FX4::BlockNumTranslate(uint32_t blk, uint32_t phys[4]) {
  for (int s = 0; s < 4; ++s) phys[s] = blk;
  const uint32_t F = m_FXstartBlock, O = m_DataOffsetBlks;
  if (blk < F + O) {
    m_pQMPScheme->BlockNumTranslate(blk, phys);
    return;
  }
  if (blk >= m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "BlockNumTranslate() blk over range!");
  const bool bmp = blk >= FirstBmp();
  // Data blocks lose both F and the offset, block-map blocks just F. With F = 400 and O = 2, block
  // 401 went to the first part above, and data block 410 is FlashFX block 8; adding F afterwards
  // gives device numbers again.
  m_pFXScheme->BlockNumTranslate(bmp ? blk - F : blk - O - F, phys);
  parts::AddOffset(phys, F);
  if (bmp)
    ose::dbgprintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", int(blk), int(phys[0]));
}

void BBMgr_QualcommMPF_21_FX4::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                           ImagePageInfo& info) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(ERR_INDEX, LM_HERE, nullptr);
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  // Page 0 of the block-map blocks comes from the FlashFX part and gets a marker. Other pages,
  // even those inside the FlashFX region, go to the first part under their unchanged block number.
  if (page == 0 && blk >= FirstBmp()) {
    m_pFXScheme->PageDataGet(blk - m_FXstartBlock, 0, mode, bufs, info);
    parts::PutBmpMarker(mode, bufs, info, m_marked, m_mainarea_sz_bytes, m_page_sz_bytes);
    return;
  }
  m_pQMPScheme->PageDataGet(blk, page, mode, bufs, info);
}

void BBMgr_QualcommMPF_21_FX4::PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf,
                                               ImagePageInfo& info) {
  BadBlockMgr::PageDataGetRead(blk, page, buf, info);
}
