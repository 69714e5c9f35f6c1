#include "schemes/skip/ModeTableSkip.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/ose.h"
#include "schemes/skip/SkipListPage.h"

const char* const ModeTableSkip::m_spec_func_offset = "device blocks offset";

ModeTableSkip::ModeTableSkip(const ModeTableRules& rules, BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS),
      m_pTablePage{nullptr, nullptr, nullptr, nullptr},
      m_dwBlocksOffset(0),
      m_rules(rules) {}

ModeTableSkip::~ModeTableSkip() {
  for (uint8_t*& p : m_pTablePage) {
    delete[] p;
    p = nullptr;
  }
}

void ModeTableSkip::Initialize() {
  BadBlockMgr::Initialize();
  for (uint8_t*& p : m_pTablePage) {
    if (p == nullptr) p = new (std::nothrow) uint8_t[m_page_sz_bytes];
    if (p == nullptr) Fail(ERR_CONFIG, LM_HERE, "Malloc is not successful.");
    std::memset(p, 0xFF, m_page_sz_bytes);
  }
  uint32_t v = 0;
  m_dwBlocksOffset = m_flashapi_p->SFValueGet(m_spec_func_offset, &v) ? v : 0;
  char msg[200];
  // The offset and the bad blocks allowed must leave the image a block.
  if (uint64_t(m_dwBlocksOffset) + m_blk_bad_max >= m_dev_blocks) {
    std::snprintf(msg, sizeof msg,
                  "device blocks offset %u and %u bad blocks allowed leave no block of the %u for the image",
                  unsigned(m_dwBlocksOffset), unsigned(m_blk_bad_max), unsigned(m_dev_blocks));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
  if (m_page_sz_bytes < m_rules.entries_at) Fail(ERR_CONFIG, LM_HERE, "The page cannot hold the table.");
  if (m_dwBlocksOffset != 0 && NumBlocksProgGet() == 0) return;
  const uint32_t table = NumBlocksProgGet() - 1;
  if (m_dwBlocksOffset == 0) ImageMustReach(table, "The table block", LM_HERE);
  if (m_rules.enable_table_block) {
    m_flashapi_p->BlockEnableSet(1, table, true);
    m_flashapi_p->BlockEnableSet(0, table, true);
    m_flashapi_p->BlockEnableCommit();
  }
}

uint32_t ModeTableSkip::NumBlocksReadGet() {
  const uint32_t usable = m_dev_blocks - m_dwBlocksOffset - m_blk_bad_max;
  return m_img_blocks < usable ? m_img_blocks : usable;
}

uint32_t ModeTableSkip::NumBlocksProgGet() { return NumBlocksReadGet() + (m_dwBlocksOffset == 0 ? 1 : 0); }

void ModeTableSkip::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  BlockNumTranslate(TableBlock(logBlk) ? 0 : logBlk + m_dwBlocksOffset + 1, phys, 0);
}

void ModeTableSkip::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4], uint32_t startBlk) {
  // A socket failed at power-up for want of good blocks sits the job out
  // with a block past the device; an active socket there is an error.
  const uint32_t active = ::ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    phys[s] = SkipWalkSocket(s, logBlk, startBlk);
    if (phys[s] >= m_dev_blocks && (active & (1u << s))) Fail(ERR_INDEX, LM_HERE, nullptr);
  }
}

bool ModeTableSkip::BadBlocksReadNotify() {
  bool stop = BadBlockMgr::BadBlocksReadNotify();
  if (stop) return true;
  stop = skiplist::FailLongLists(*this, TableCapacity(), "The bad-block table page");
  // The last image block's good block must exist on every socket still in
  // the job: image block b is good block b + offset + 1.
  const uint32_t images = NumBlocksReadGet();
  const uint32_t active = ::ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM && images > 0; ++s) {
    if (!(active & (1u << s))) continue;
    const uint32_t good = images - 1 + m_dwBlocksOffset + 1;
    if (SkipWalkSocket(s, good, 0) < m_dev_blocks) continue;
    char msg[160];
    std::snprintf(msg, sizeof msg, "Skt%d has %d bad blocks: no good block is left for image block %u",
                  int(SocketNumChange(uint32_t(s) + 1)), int(m_bad_blk_listed[s]), unsigned(images - 1));
    m_flashapi_p->EvtLogPost(msg);
    if (!m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1)) stop = true;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) TablePageBuild(s);
  return stop;
}

void ModeTableSkip::TablePageBuild(int s) {
  uint8_t* p = m_pTablePage[s];
  std::memset(p, 0xFF, m_page_sz_bytes);
  const uint32_t n = skiplist::ListedFitting(*this, s, TableCapacity());
  std::memcpy(p, m_rules.name, ModeTableRules::kNameBytes);
  p[13] = 0x00;
  p[16] = uint8_t(n + 1);
  p[17] = m_rules.count == ModeTableRules::CountWidth::kTwoBytes ? uint8_t((n + 1) >> 8) : 0x00;
  for (uint32_t i = 18; i < m_rules.entries_at; ++i) p[i] = 0x00;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t b = m_bad_blk_list[s][i].block;
    p[m_rules.entries_at + 2 * i] = uint8_t(b);
    p[m_rules.entries_at + 2 * i + 1] = uint8_t(b >> 8);
  }
}

void ModeTableSkip::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                ImagePageInfo& info) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(ERR_INDEX, LM_HERE, nullptr);
  if (!TableBlock(blk)) {
    BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
    return;
  }
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = m_pTablePage[s];
}
