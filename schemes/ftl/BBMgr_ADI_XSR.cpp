#include "schemes/ftl/BBMgr_ADI_XSR.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/ose.h"

BB_SCHEME_CLASS("XSR with ADI solution", BBMgr_ADI_XSR, 172)

using namespace gbbm2;

namespace {

const uint8_t kVersion[4] = {0x00, 0x00, 0x01, 0x00};

}  // namespace

BBMgr_ADI_XSR::BBMgr_ADI_XSR(BB_SCHEME_CTOR_PARAMS)
    : Gbbm2PartitionPage(kRules, kXsrPartiSig, kVersion, BB_SCHEME_CTOR_ARGS),
      m_dwBootLoaderBlks(0),
      m_pBootLoaderName("BootCode SizeBlock") {}

void BBMgr_ADI_XSR::Initialize() {
  ose::dbgprintf("BBMgr_ADI_XSR::Initialize\n");
  ReadPartitionList(m_parts, false);
  m_partition_num = m_parts.count;
  InitBase();
  Feature("RBA area: Start block", &m_usRBAStartNo, LM_HERE);
  Feature("RBA area: Number of blocks", &m_usRBABlkAmount, LM_HERE);
  Feature(m_pBootLoaderName, &m_dwBootLoaderBlks, LM_HERE);
  EvtLogPostf("m_usRBAStartNo=%d, m_usRBABlkAmount=%d m_dwBootLoaderBlks = %d", int(m_usRBAStartNo),
              int(m_usRBABlkAmount), int(m_dwBootLoaderBlks));
  EvtLogPostf("m_UnlockedAreaStartBlk=%d", int(m_UnlockedAreaStartBlk));
  const uint64_t rbaEnd = uint64_t(m_usRBAStartNo) + m_usRBABlkAmount;
  if (m_img_blocks > m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "Image blks exceed device blks");
  if (rbaEnd > m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "RBA area exceeds device size.");
  if (m_UnlockedAreaStartBlk < kXsrStart)
    Fail(ERR_CONFIG, LM_HERE, "Start of second partition is below UBA start");
  if (m_UnlockedAreaStartBlk >= m_usRBAStartNo)
    Fail(ERR_CONFIG, LM_HERE, "Start of second partition overlaps with RBA area");
  if (m_dwBootLoaderBlks >= kXsrStart)
    Fail(ERR_CONFIG, LM_HERE, "bootloader block size overlaps with XSR area");
  // Translation serves the special blocks at the RBA start, pages at D and
  // the LPCB blocks from the device end: the three must be one place.
  if (rbaEnd != m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "RBA area is not at the end of the device");
  if (m_img_blocks != rbaEnd)
    Fail(ERR_CONFIG, LM_HERE, "Image blks differ from RBA area: Start block + RBA area: Number of blocks");
  m_DataBlkAmount = m_img_blocks - m_usRBABlkAmount;
  SpecialsReachCheck();
  for (uint32_t b = m_dwBootLoaderBlks; b < kXsrStart; ++b) m_flashapi_p->BlockEnableSet(1, b, false);
  for (uint32_t b = m_usRBAStartNo; b < m_usRBAStartNo + 6; ++b) m_flashapi_p->BlockEnableSet(1, b, true);
  for (uint32_t b = m_usRBAStartNo + 6; b < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(1, b, false);
  m_flashapi_p->BlockEnableCommit();
}

bool BBMgr_ADI_XSR::BadBlocksReadNotify() {
  ose::dbgprintf("BBMgr_ADI_XSR::Initialize\n");
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  for (int s = 0; s < 4; ++s) {
    uint32_t below = 0;
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
      if (m_bad_blk_list[s][i].block < kXsrStart) ++below;
    if (below <= kXsrStart - m_dwBootLoaderBlks) continue;
    // The line names two blocks of padding, whatever the count.
    char line[128];
    std::snprintf(line, sizeof line,
                  "There are too many bad blocks in BootLoader Area on the device need:%d blocks of padding "
                  "on DUT%d \n",
                  2, int(SocketNumChange(uint32_t(s) + 1)));
    m_flashapi_p->EvtLogPost(line);
    if (!m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1)) stop = true;
  }
  return stop ? true : PCBBufferGenerate();
}

void BBMgr_ADI_XSR::BlockNumTranslate(uint32_t log, uint32_t phys[4]) {
  if (log > NumBlocksProgGet()) Fail(ERR_INDEX, LM_HERE, nullptr);
  if (log < kXsrStart) {
    // The boot loader skips the bad blocks from block 1 on.
    for (int s = 0; s < 4; ++s) {
      uint64_t start = 0, p = log;
      for (;;) {
        uint32_t k = 0;
        for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
          const uint32_t b = m_bad_blk_list[s][i].block;
          if (b >= 1 && b >= start && b <= p) ++k;
        }
        if (k == 0) break;
        start = p + 1;
        p += k;
      }
      phys[s] = uint32_t(p);
    }
    return;
  }
  if (log >= m_usRBAStartNo) {
    const uint32_t k = log - m_usRBAStartNo;
    if (k >= 6) Fail(ERR_INDEX, LM_HERE, nullptr);
    for (int s = 0; s < 4; ++s) phys[s] = SpecialBlock(k, s);
    return;
  }
  if (log >= m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "effective block number exceeds device size");
  for (int s = 0; s < 4; ++s) {
    phys[s] = log;
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
      if (m_bad_blk_list[s][i].block == log) {
        phys[s] = m_bad_blk_list[s][i].second;
        break;
      }
  }
}

void BBMgr_ADI_XSR::BuildKind(int s, uint32_t kind, uint8_t* page) {
  if (kind == kEmptyMapPage) {
    std::memcpy(page, kRules.format.maps[0].header.bytes, 4);
    return;
  }
  Gbbm2PartitionPage::BuildKind(s, kind, page);
}

namespace {

// Page 1 of the UPCB and LPCB blocks: the map twice, the empty map twice.
constexpr SectorRows EmptyMapSectors() {
  SectorRows r = MapSectorRows(2, 4);
  for (PageRow* row : {&r.rows[1], &r.rows[3]})
    for (int i : {2, 3}) row->sec.at[i] = row->slot.at[i] = Src(BBMgr_ADI_XSR::kEmptyMapPage);
  return r;
}
constexpr SectorRows kSectors = EmptyMapSectors();

}  // namespace

Layout BBMgr_ADI_XSR::PageLayout() { return SixBlockLayout({kSectors.rows, 4}); }
