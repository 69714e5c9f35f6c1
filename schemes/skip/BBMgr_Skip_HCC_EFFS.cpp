#include "schemes/skip/BBMgr_Skip_HCC_EFFS.h"

#include <cstdio>
#include <cstring>

#include "bbm/codec/VendorPageCodes.h"
#include "schemes/skip/SocketPages.h"

BB_SCHEME_CLASS("Skip HCC EFFS", BBMgr_Skip_HCC_EFFS, 166)

using socketpages::PutLe32;

BBMgr_Skip_HCC_EFFS::BBMgr_Skip_HCC_EFFS(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS),
      m_dwPageBytes(m_dev_word_size * (m_page_size + m_spare_size)),
      m_pBBPage{nullptr, nullptr, nullptr, nullptr} {}

BBMgr_Skip_HCC_EFFS::~BBMgr_Skip_HCC_EFFS() { socketpages::FreeEach(m_flashapi_p, m_pBBPage); }

void BBMgr_Skip_HCC_EFFS::Initialize() {
  // The page's fields lie at fixed offsets up to byte 2059.
  if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes < kSpareBytesNeeded) {
    char msg[120];
    std::snprintf(msg, sizeof msg,
                  "Skip HCC EFFS needs pages of 2048 + at least 12 spare bytes (the device has %u + %u)",
                  unsigned(m_mainarea_sz_bytes), unsigned(m_spare_sz_bytes));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
  BBMgr_Skip::Initialize();
  socketpages::AllocEach(*this, m_pBBPage, m_dwPageBytes, "bad-block page", LM_HERE);
}

uint32_t BBMgr_Skip_HCC_EFFS::CRC32Helper(uint32_t crc, uint8_t byte) {
  return ecc::HccCrc32Update(crc, &byte, 1);
}

void BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(uint8_t* out, const uint8_t* data, uint32_t length) {
  PutLe32(out, ecc::HccCrc32(data, length));
}

void BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(uint8_t* out, const uint8_t* data, uint32_t length) {
  PutLe32(out, ecc::hamming::BitPositionCode(data, length));
}

bool BBMgr_Skip_HCC_EFFS::BuildPage(int s) {
  uint8_t* page = m_pBBPage[s];
  std::memset(page, 0xFF, m_dwPageBytes);
  const uint32_t n = m_bad_blk_listed[s] & 0xFFFF;
  if (n > kListEntries) return false;
  std::memcpy(page, kMagicHead, 4);
  std::memcpy(page + kMagicTailAt, kMagicTail, 4);
  page[kCountAt] = uint8_t(n);
  page[kCountAt + 1] = uint8_t(n >> 8);
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t b = m_bad_blk_list[s][k].block;
    page[kListAt + 2 * k] = uint8_t(b);
    page[kListAt + 2 * k + 1] = uint8_t(b >> 8);
  }
  CalculateECC_Page63_CRC32(page + kCrcAt, page + kCountAt, kMainBytes - kCountAt);
  CalculateECC_SpareArea(page + kCodeAt, page, kMainBytes);
  return true;
}

bool BBMgr_Skip_HCC_EFFS::BadBlocksReadNotify() {
  bool stop = BBMgr_Skip::BadBlocksReadNotify();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_pBBPage[s] == nullptr || BuildPage(s)) continue;
    // A list longer than the page holds would be cut: the socket fails.
    char msg[120];
    std::snprintf(msg, sizeof msg,
                  "Too many bad blocks for the HCC EFFS bad-block page on Skt%d: %d (at most %d)",
                  int(SocketNumChange(uint32_t(s) + 1)), int(m_bad_blk_listed[s]), int(kListEntries));
    m_flashapi_p->EvtLogPost(msg);
    if (!m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1)) stop = true;
  }
  return stop;
}

void BBMgr_Skip_HCC_EFFS::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                      ImagePageInfo& info) {
  if (blk == 0 && page == m_pages_per_blk - 1 && m_pBBPage[0] != nullptr) {
    mode = DM_SOCKET_BUFFERS;
    for (int t = 0; t < MAX_SOCKET_NUM; ++t) bufs[t] = m_pBBPage[t];
    return;
  }
  BBMgr_Skip::PageDataGet(blk, page, mode, bufs, info);
}
