#include "schemes/vendor/QorBootArea.h"

const QorBootArea::BootAreaRow QorBootArea::findNumBootBlocks[3] = {
    {512, 32, 1024, 32},
    {2048, 64, 512, 32},
    {4096, 64, 256, 16},
};

QorBootArea::QorBootArea(const QorRules& rules, BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_boot_blocks(0),
      m_reserve_blocks(0),
      m_boot_map{nullptr, nullptr, nullptr, nullptr},
      m_rules(rules) {
  bool found = false;
  for (const BootAreaRow& r : findNumBootBlocks) {
    if (r.page_size == m_page_size && r.pages_per_blk == m_pages_per_blk) {
      m_boot_blocks = r.boot_blocks;
      m_reserve_blocks = r.reserve_blocks;
      found = true;
      break;
    }
  }
  // Nothing is allocated yet: a refused geometry leaves nothing behind.
  if (!found) Fail(ERR_INDEX, LM_HERE, "Device with these parameters is not found in table");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_boot_map[s] = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(4 * m_boot_blocks));
    if (m_boot_map[s] == nullptr) {
      for (int t = 0; t < s; ++t) m_flashapi_p->MemFree(m_boot_map[t]);
      Fail(ERR_CONFIG, LM_HERE, "No memory for the boot area maps");
    }
    for (uint32_t j = 0; j < m_boot_blocks; ++j) m_boot_map[s][j] = j;
  }
}

QorBootArea::~QorBootArea() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_boot_map[s]) m_flashapi_p->MemFree(m_boot_map[s]);
    m_boot_map[s] = nullptr;
  }
}

void QorBootArea::Initialize() {
  BadBlockMgr::Initialize();
  for (uint32_t b = UsedBlocks(); b < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(1, b, false);
  // The host applies list edits only at a commit.
  m_flashapi_p->BlockEnableCommit();
}

uint32_t QorBootArea::NumBlocksProgGet() {
  const uint32_t used = UsedBlocks();
  return m_img_blocks < used ? m_img_blocks : used;
}

void QorBootArea::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  if (logBlk >= m_boot_blocks) Fail(ERR_INDEX, LM_HERE, nullptr);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_boot_map[s][logBlk];
}

bool QorBootArea::BadBlocksReadNotify() {
  bool stop = BadBlockMgr::BadBlocksReadNotify();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_list[s];
    const uint32_t listed = list ? m_bad_blk_listed[s] : 0;
    uint32_t n = 0;
    for (uint32_t i = 0; i < listed; ++i)
      if (m_rules.format.counted == QorRules::Counted::kEveryBadBlock || list[i].block < m_boot_blocks) ++n;
    if (n > BadBlockLimit()) {
      EvtLogPostf(m_rules.texts.too_many, int(SocketNumChange(uint32_t(s) + 1)), int(n));
      if (!m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1)) stop = true;
    }
    MapBuild(s);
  }
  return stop;
}

// The k-th bad block of the used part (counting from the lowest) takes the
// (k + 1)-th good block counted down from the boot area's last block.
void QorBootArea::MapBuild(int s) {
  uint32_t* map = m_boot_map[s];
  for (uint32_t j = 0; j < m_boot_blocks; ++j) map[j] = j;
  const BadBlkTable* list = m_bad_blk_list[s];
  const uint32_t listed = list ? m_bad_blk_listed[s] : 0;
  const int64_t used = int64_t(UsedBlocks());
  for (uint32_t k = 0; k < listed; ++k) {
    const uint32_t j = list[k].block;
    if (int64_t(j) >= used) continue;
    int64_t r = int64_t(m_boot_blocks) - 1 - int64_t(k);
    for (uint32_t i = listed; i-- > 0;) {
      const uint32_t e = list[i].block;
      if (e < m_boot_blocks && int64_t(e) >= r) --r;
    }
    if (r < used) Fail(ERR_INDEX, LM_HERE, "Too many bad blocks in Device");
    map[j] = uint32_t(r);
  }
}
