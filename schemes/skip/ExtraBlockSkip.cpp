#include "schemes/skip/ExtraBlockSkip.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/ose.h"
#include "schemes/skip/SkipListPage.h"
#include "schemes/skip/SkipVariant.h"

namespace {
constexpr const char* kMarkPosition = "BB: mark position";
constexpr const char* kNoMemory = "Malloc is not successful.";
}  // namespace

ExtraBlockSkip::ExtraBlockSkip(const ExtraBlockRules& rules, BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS),
      m_wLastBlock(0),
      m_bSetBBTable(0),
      m_dwBBMarkPos(0),
      m_pBBListPage{nullptr, nullptr, nullptr, nullptr},
      m_pMarkPage(nullptr),
      m_pBlankPage(nullptr),
      m_rules(rules) {}

ExtraBlockSkip::~ExtraBlockSkip() {
  for (uint8_t*& p : m_pBBListPage) {
    if (p) m_flashapi_p->MemFree(p);
    p = nullptr;
  }
  for (uint8_t** p : {&m_pMarkPage, &m_pBlankPage}) {
    if (*p) m_flashapi_p->MemFree(*p);
    *p = nullptr;
  }
}

void ExtraBlockSkip::Initialize() {
  BadBlockMgr::Initialize();
  uint32_t v = 0;
  const bool given = m_rules.Remark() ? SFValueGetPrivate(kMarkPosition, &v, LM_HERE)
                                      : m_flashapi_p->SFValueGet(kMarkPosition, &v);
  if (given) m_dwBBMarkPos = v == kAllOnes ? m_rules.format.all_ones_mark_pos : v;
  for (uint8_t*& p : m_pBBListPage) {
    if (p != nullptr) continue;
    p = static_cast<uint8_t*>(HostAlloc(m_page_sz_bytes, LM_HERE, kNoMemory));
    std::memset(p, 0x00, m_page_sz_bytes);
  }
  const uint32_t extra = NumBlocksProgGet() - 1;
  m_wLastBlock = uint16_t(extra);
  if (m_rules.Remark()) {
    m_flashapi_p->BlockEnableSet(1, extra, true);
    m_flashapi_p->BlockEnableCommit();
    ImageMustReach(extra, "The re-mark block", LM_HERE);
    char msg[160];
    const uint64_t markAt = 2 * (uint64_t(m_mainarea_sz_bytes / 2) + m_dwBBMarkPos);
    if (markAt >= m_page_sz_bytes) {
      std::snprintf(
          msg, sizeof msg, "BB: mark position %u puts the re-mark byte at %llu, beyond the page of %u bytes",
          unsigned(m_dwBBMarkPos), static_cast<unsigned long long>(markAt), unsigned(m_page_sz_bytes));
      Fail(ERR_CONFIG, LM_HERE, msg);
    }
    RemarkPagesBuild();
  }
  ose::dbgprintf("%s", m_rules.texts.init_line);
}

void ExtraBlockSkip::RemarkPagesBuild() {
  for (uint8_t** p : {&m_pMarkPage, &m_pBlankPage})
    if (*p == nullptr) *p = static_cast<uint8_t*>(HostAlloc(m_page_sz_bytes, LM_HERE, kNoMemory));
  std::memset(m_pBlankPage, 0xFF, m_page_sz_bytes);
  std::memset(m_pMarkPage, 0xFF, m_page_sz_bytes);
  std::memcpy(m_pMarkPage, MARK, kMarkBytes);
  m_pMarkPage[2 * (m_mainarea_sz_bytes / 2 + m_dwBBMarkPos)] = 0x00;
  if (m_dev_word_size == 2) SwapBuff(m_pMarkPage, kMarkBytes);
}

void ExtraBlockSkip::SwapBuff(uint8_t* buf, uint32_t len) {
  for (uint32_t i = 0; i < len; i += 2) std::swap(buf[i], buf[i + 1]);
}

bool ExtraBlockSkip::BadBlocksReadNotify() {
  if (!m_rules.Remark()) {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    m_bSetBBTable = 1;
    return stop;
  }
  m_bSetBBTable = 0;
  bool stop = BadBlockMgr::BadBlocksReadNotify();
  ose::dbgprintf("MARK = %s\n", MARK);
  m_bSetBBTable = 1;
  ose::dbgprintf("m_bSetBBTable = %d\n", int(m_bSetBBTable));
  stop = skiplist::FailLongLists(*this, m_page_sz_bytes / 4, "The re-mark block's list page") || stop;
  // The image's last block must stay below the re-mark block on every
  // socket still in the job.
  const uint32_t extra = NumBlocksProgGet() - 1;
  const uint32_t active = ::ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM && extra > 0; ++s) {
    if (!(active & (1u << s))) continue;
    const uint32_t last = SkipWalkSocket(s, extra - 1, 0);
    if (last < m_dev_blocks - 1) continue;
    char msg[160];
    std::snprintf(msg, sizeof msg,
                  "Skt%d: image block %u would go to device block %u, where the re-mark block lies",
                  int(SocketNumChange(uint32_t(s) + 1)), unsigned(extra - 1), unsigned(last));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
  return stop;
}

void ExtraBlockSkip::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4], uint32_t startBlk) {
  if (m_rules.Remark() && logBlk == m_wLastBlock) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_dev_blocks - 1;
    return;
  }
  BBMgr_Skip::BlockNumTranslate(logBlk, phys, startBlk);
}

void ExtraBlockSkip::ListPageBuild(int s) {
  uint8_t* p = m_pBBListPage[s];
  std::memset(p, 0x00, m_page_sz_bytes);
  const uint32_t n = skiplist::ListedFitting(*this, s, m_page_sz_bytes / 4);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t b = m_bad_blk_list[s][i].block;
    p[4 * i] = uint8_t(b >> 24);
    p[4 * i + 1] = uint8_t(b >> 16);
    p[4 * i + 2] = uint8_t(b >> 8);
    p[4 * i + 3] = uint8_t(b);
  }
}

void ExtraBlockSkip::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                 ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  if (!m_rules.Remark() || blk != m_wLastBlock) return;
  uint8_t* out = m_pBlankPage;
  if (RemarkPage(page)) {
    out = m_pMarkPage;
  } else if (page + 1 == m_pages_per_blk) {
    if (!m_bSetBBTable) return;  // the image page
    mode = DM_SOCKET_BUFFERS;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      ListPageBuild(s);
      bufs[s] = m_pBBListPage[s];
    }
    return;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = out;
}
