#include "schemes/vendor/BBMgr_FS.h"

#include <cstdio>
#include <cstring>

#include "platform/ose.h"

BB_SCHEME_CLASS("File System style", BBMgrFS, 11)

namespace {
// Bytes of the image page the map page keeps in front of its table.
constexpr uint32_t kKeptBytes = 8;
}  // namespace

BBMgrFS::BBMgrFS(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_usRBAStartNo(0),
      m_usRBABlkAmount(0),
      m_map_size(0),
      m_map_buf_p{nullptr, nullptr, nullptr, nullptr},
      m_map_page_p{nullptr, nullptr, nullptr, nullptr} {}

BBMgrFS::~BBMgrFS() {
  ose::dbgprintf("BBMgrFS: dtor\n");
  for (int s = 0; s < 4; ++s) {
    if (m_map_buf_p[s] != nullptr) m_flashapi_p->MemFree(m_map_buf_p[s]);
    if (m_map_page_p[s] != nullptr) m_flashapi_p->MemFree(m_map_page_p[s]);
    m_map_buf_p[s] = m_map_page_p[s] = nullptr;
  }
}

void BBMgrFS::Initialize() {
  m_flashapi_p->EvtLogPost("No image page get.\n");
  m_usRBABlkAmount = m_blk_bad_max;
  m_map_size = (m_page_size + m_spare_size) * m_dev_word_size;
  BadBlockMgr::Initialize();
  for (int s = 0; s < 4; ++s) {
    if (m_map_buf_p[s] == nullptr) {
      m_map_buf_p[s] = static_cast<uint8_t*>(HostAlloc(m_map_size, LM_HERE, "Allocation of FS map Failed."));
      std::memset(m_map_buf_p[s], 0xFF, m_map_size);
    }
    if (m_map_page_p[s] == nullptr) {
      m_map_page_p[s] =
          static_cast<uint8_t*>(HostAlloc(m_map_size, LM_HERE, "Allocation of FS map page 0 Failed."));
    }
  }
  // The map page lives in block 0: it must be good on every socket.
  m_needed_good_blk_start = 0;
  m_needed_good_blk_size = 1;
  for (int s = 0; s < 4; ++s) m_bad_blk_listed[s] = 0;

  m_usRBAStartNo = m_dev_blocks - m_blk_bad_max;
  EvtLogPostf("m_usRBAStartNo=%d, m_usRBABlkAmount=%d", int(m_usRBAStartNo), int(m_usRBABlkAmount));
  EvtLogPostf("m_usUBAStartNo=%d", 0);
  if (m_img_blocks > m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "Image blks exceed device blks");
  if (m_dev_blocks == 0) Fail(ERR_CONFIG, LM_HERE, "UBA area exceeds device size.");
  if (m_blk_bad_max > m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "RBA area exceeds device size.");
  if (m_usRBAStartNo == 0) Fail(ERR_CONFIG, LM_HERE, "UBA start block is in RBA area.");

  // Every page of the user area, spare bytes counted.
  const uint64_t size = uint64_t(m_map_size) * (m_dev_blocks - m_usRBABlkAmount) * m_pages_per_blk;
  const uint32_t maxBytes = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size);
  EvtLogPostf("Max user data size = %d bytes", int(maxBytes));
  UserDataSizeCheck(maxBytes);
}

uint32_t BBMgrFS::NumBlocksProgGet() {
  const uint32_t user = m_dev_blocks - m_usRBABlkAmount;
  return m_img_blocks < user ? m_img_blocks : user;
}

uint32_t BBMgrFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrFS::BlockNumTranslate(uint32_t log, uint32_t phys[4]) {
  for (int s = 0; s < 4; ++s) {
    phys[s] = log;
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
      if (m_bad_blk_list[s][i].block == log) {
        phys[s] = m_bad_blk_list[s][i].second;
        break;
      }
  }
}

void BBMgrFS::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                          ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  if (blk != 0 || page != 0) return;
  mode = DM_SOCKET_BUFFERS;
  const uint8_t* image = bufs[0];
  for (int s = 0; s < 4; ++s) {
    std::memcpy(m_map_page_p[s], image, m_map_size);
    std::memcpy(m_map_page_p[s] + kKeptBytes, m_map_buf_p[s] + kKeptBytes, m_map_size - kKeptBytes);
    bufs[s] = m_map_page_p[s];
  }
}

void BBMgrFS::PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf, ImagePageInfo& info) {
  DATA_MODE_E mode = DM_IMAGE_PAGE;
  uint8_t* bufs[4] = {nullptr, nullptr, nullptr, nullptr};
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  buf = bufs[0];
}

bool BBMgrFS::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return BMPBufferGenerate();
}

bool BBMgrFS::FailSocket(int s, const char* line, uint32_t value) const {
  m_flashapi_p->EvtLogPost(line);
  return !m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, value);
}

void BBMgrFS::Put16(uint8_t* at, uint32_t v) const {
  const bool highFirst = m_dev_word_size == 2 && !m_flashapi_p->OptionFlagGet(8);
  at[0] = uint8_t(highFirst ? v >> 8 : v);
  at[1] = uint8_t(highFirst ? v : v >> 8);
}

bool BBMgrFS::BMPBufferGenerate() {
  bool stop = false;
  for (int s = 0; s < 4; ++s) stop = SocketMap(s) || stop;
  return stop;
}

bool BBMgrFS::SocketMap(int s) {
  BadBlkTable* list = m_bad_blk_list[s];
  const uint32_t n = m_bad_blk_listed[s];
  char line[96];
  bool stop = false;
  // Until a replacement is found a bad block stands for itself.
  for (uint32_t k = 0; k < n; ++k) list[k].second = list[k].block;
  for (uint32_t k = 0; k < n; ++k)
    if (list[k].block == 0) {
      std::snprintf(line, sizeof line, "Block 0 for map table is bad on DUT%d.", s + 1);
      stop = FailSocket(s, line, 0);
      break;
    }
  std::memset(m_map_buf_p[s] + kKeptBytes, 0xFF, m_map_size - kKeptBytes);
  if (n > MapEntries()) {
    std::snprintf(line, sizeof line, "Map table too small for %d bad blocks on DUT%d.", int(n), s + 1);
    return FailSocket(s, line, 1) || stop;
  }
  // The k-th listed bad block takes the (k + 1)-th RBA block not listed
  // bad (with the list in ascending order); c counts the listed blocks
  // stepped over.
  uint16_t c = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t e = m_usRBAStartNo + k;
    for (uint32_t i = 0; i < n; ++i)
      if (list[i].block == e + c) ++c;
    if (e + c >= m_dev_blocks) {
      for (uint32_t i = 0; i < n; ++i) list[i].second = list[i].block;
      std::snprintf(line, sizeof line, "Not enough good blocks in RBA for %d bad blocks on DUT%d.", int(n),
                    s + 1);
      return FailSocket(s, line, 1) || stop;
    }
    list[k].second = e + c;
  }
  for (uint32_t k = 0; k < n; ++k) {
    uint8_t* entry = m_map_buf_p[s] + kKeptBytes + 4 * k;
    Put16(entry, list[k].block);
    Put16(entry + 2, list[k].second);
  }
  return stop;
}
