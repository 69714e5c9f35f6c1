#include "schemes/ftl/BBMgr_XQ_HIFFS.h"

#include <algorithm>

#include "platform/ose.h"
#include "schemes/ftl/HiffsMapSector.h"

BB_SCHEME_CLASS("MTK_MTD_MP", BBMgr_XQ_HIFFS, 214)

namespace {
// The sector has 120 slots for the limit + 2 reserve blocks.
constexpr uint32_t kMaxBadAllowed = hiffs::kSlots - 2;
}  // namespace

BBMgr_XQ_HIFFS::BBMgr_XQ_HIFFS(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwMapLogBlk_1(0),
      m_dwMapLogBlk_2(0),
      m_dwReserveStart(0),
      m_Map_PhyBlk_1{0, 0, 0, 0},
      m_Map_PhyBlk_2{0, 0, 0, 0} {
  ose::dbgprintf("BBMgr_XQ_HIFFS: ctor\n");
}

BBMgr_XQ_HIFFS::~BBMgr_XQ_HIFFS() { ose::dbgprintf("BBMgr_XQ_HIFFS: dtor\n"); }

void BBMgr_XQ_HIFFS::Initialize() {
  BadBlockMgr::Initialize();
  ose::dbgprintf("BBMgr_XQ_HIFFS::Initialize()\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_pMapSector_1[s].assign(m_page_sz_bytes, 0xFF);
    m_pMapSector_2[s].assign(m_page_sz_bytes, 0xFF);
  }
  if (m_blk_bad_max > kMaxBadAllowed) {
    EvtLogPostf("ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #%d\n",
                int(m_blk_bad_max));
    Fail(ERR_CONFIG, LM_HERE, "Too many bad block allowed");
  }
  // The map blocks and the reserve area must lie inside the image and the device.
  if (NumBlocksProgGet() < m_blk_bad_max + 2 || m_page_sz_bytes < hiffs::kSectorBytes)
    Fail(ERR_CONFIG, LM_HERE, "Too many bad block allowed");
  const uint32_t L = NumBlocksProgGet() - m_blk_bad_max;
  m_dwMapLogBlk_1 = L - 1;
  m_dwMapLogBlk_2 = L - 2;
  ImageMustReach(m_dwMapLogBlk_1, "The first map block", LM_HERE);
  EvtLogPostf(
      "The two sectors(#%d, #%d) of sector table are reserved as 'BBM map blocks' and there should be empty "
      "in "
      "your data file\n",
      int(L - 1), int(L - 2));
  m_dwReserveStart = m_dev_blocks - m_blk_bad_max - 2;
  m_flashapi_p->BlockEnableSet(1, L - 1, true);
  m_flashapi_p->BlockEnableSet(1, L - 2, true);
  const uint32_t from = std::max(L, m_dwReserveStart), to = NumBlocksProgGet();
  if (from < to) {
    for (uint32_t b = from; b < to; ++b) m_flashapi_p->BlockEnableSet(1, b, false);
    EvtLogPostf("Blocks #%d to #%d of the reserve area are not programmed from the data file\n", int(from),
                int(to - 1));
  }
  m_flashapi_p->BlockEnableCommit();
}

bool BBMgr_XQ_HIFFS::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  BlockNumTranslate_Skip(m_dwReserveStart + 1, m_Map_PhyBlk_1, m_dwReserveStart);
  BlockNumTranslate_Skip(m_dwReserveStart, m_Map_PhyBlk_2, m_dwReserveStart);
  ose::dbgprintf("m_Map_PhyBlk_1[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", unsigned(m_Map_PhyBlk_1[0]),
                 unsigned(m_Map_PhyBlk_1[1]), unsigned(m_Map_PhyBlk_1[2]), unsigned(m_Map_PhyBlk_1[3]));
  ose::dbgprintf("m_Map_PhyBlk_2[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", unsigned(m_Map_PhyBlk_2[0]),
                 unsigned(m_Map_PhyBlk_2[1]), unsigned(m_Map_PhyBlk_2[2]), unsigned(m_Map_PhyBlk_2[3]));
  const uint32_t R = ReserveBlocks(), rs = m_dwReserveStart;
  uint32_t entries[hiffs::kSlots];
  // Entry of physical block blk, when it lies in the reserve area.
  auto entry = [&](uint32_t blk) -> uint32_t* {
    return blk >= rs && blk - rs < R ? &entries[blk - rs] : nullptr;
  };
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    std::fill(entries, entries + R, hiffs::kFree);
    for (uint32_t map : {m_Map_PhyBlk_1[s], m_Map_PhyBlk_2[s]})
      if (uint32_t* e = entry(map)) *e = hiffs::kMapBlock;
    BadBlkTable* list = m_bad_blk_list[s];
    const uint32_t n = m_bad_blk_listed[s];
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t b = list[i].block;
      if (b >= rs) {
        list[i].second = b;
        if (uint32_t* e = entry(b)) *e = hiffs::kBad;
        continue;
      }
      uint32_t cand = i == 0 ? m_dev_blocks - 1 : list[i - 1].second - 1;
      for (uint32_t j = n; j-- > 0;)
        if (cand == list[j].block) --cand;
      list[i].second = cand;
      if (uint32_t* e = entry(cand)) *e = b & 0x00FFFFFFu;
    }
    hiffs::MapSectorWrite(m_pMapSector_2[s].data(), 1, 0, entries, R);
    hiffs::MapSectorWrite(m_pMapSector_1[s].data(), 0, 0, entries, R);
  }
  return false;
}

void BBMgr_XQ_HIFFS::BlockNumTranslate(uint32_t log, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    phys[s] = log;
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
      if (m_bad_blk_list[s][i].block == log) {
        phys[s] = m_bad_blk_list[s][i].second;
        break;
      }
    if (log == m_dwMapLogBlk_1) phys[s] = m_Map_PhyBlk_1[s];
    if (log == m_dwMapLogBlk_2) phys[s] = m_Map_PhyBlk_2[s];
  }
}

void BBMgr_XQ_HIFFS::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                 ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  if (page != 0 || (blk != m_dwMapLogBlk_1 && blk != m_dwMapLogBlk_2)) return;
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    bufs[s] = (blk == m_dwMapLogBlk_1 ? m_pMapSector_1 : m_pMapSector_2)[s].data();
}
