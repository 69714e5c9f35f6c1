#include "schemes/skiptable/BBMgr_Skip_With_Block0_BBT.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "bbm/codec/TableCodes.h"
#include "platform/ose.h"

BB_SCHEME_CLASS("Skip With Block0 BBT", BBMgr_Skip_With_Block0_BBT, 307)

namespace {
constexpr const char* kUsage =
    "Usage error: <max errors> can be 2,4,6,8,10,12,14,16,18,20,22,24,26,28,30,32,34,36,38,40\n";
constexpr uint32_t kBlocksLeftOut = 4;  // blocks 1 to 4
}  // namespace

BBMgr_Skip_With_Block0_BBT::~BBMgr_Skip_With_Block0_BBT() {
  ose::dbgprintf("BBMgr_Skip_With_Block0_BBT: dtor\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_pBBTable[s]) m_flashapi_p->MemFree(m_pBBTable[s]);
    if (m_pBBTPages[s]) m_flashapi_p->MemFree(m_pBBTPages[s]);
  }
}

uint8_t* BBMgr_Skip_With_Block0_BBT::ErasedBuffer(uint32_t bytes, int line, const char* file) {
  void* p = HostAlloc(bytes, line, file);
  std::memset(p, 0xFF, bytes);
  return static_cast<uint8_t*>(p);
}

void BBMgr_Skip_With_Block0_BBT::Initialize() {
  BadBlockMgr::Initialize();
  m_flashapi_p->BlockEnableSet(1, 0, true);
  m_flashapi_p->BlockEnableCommit();
  // The controller's sectors must fit the page.
  const uint32_t m = m_mainarea_sz_bytes;
  if (m < kSectorData || m % kSectorData != 0 || kFreeBytes + Sectors() * kSectorStep > m_page_tot_sz_bytes) {
    char msg[100];
    std::snprintf(msg, sizeof msg, "Pages of %u + %u bytes do not hold the table's sectors.", unsigned(m),
                  unsigned(m_spare_sz_bytes));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
  m_BBTPages = m_dev_blocks < m - kHeadBytes ? 1 : 1 + (m_dev_blocks - (m - kHeadBytes) + m - 1) / m;
  ose::dbgprintf("m_BBTPages = %d\n", int(m_BBTPages));
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pBBTable[s]) m_pBBTable[s] = ErasedBuffer(m_dev_blocks + 16, LM_HERE);
    if (!m_pBBTPages[s]) m_pBBTPages[s] = ErasedBuffer(m_page_tot_sz_bytes * m_BBTPages + 100, LM_HERE);
  }
}

uint32_t BBMgr_Skip_With_Block0_BBT::NumBlocksProgGet() {
  // The four blocks the layout leaves out are not the image's.
  const uint64_t room = uint64_t(m_dev_blocks) >= uint64_t(m_blk_bad_max) + kBlocksLeftOut
                            ? m_dev_blocks - m_blk_bad_max - kBlocksLeftOut
                            : 0;
  return m_img_blocks < room ? m_img_blocks : uint32_t(room);
}

void BBMgr_Skip_With_Block0_BBT::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  if (logBlk == 0) {
    BlockNumTranslate(0, phys, 0);
    return;
  }
  BlockNumTranslate(logBlk + kBlocksLeftOut, phys, kBlocksLeftOut + 1);
  if (logBlk == 1)
    ose::dbgprintf("Logic 1 => 0x%X, 0x%X, 0x%X, 0x%X\n", unsigned(phys[0]), unsigned(phys[1]),
                   unsigned(phys[2]), unsigned(phys[3]));
}

void BBMgr_Skip_With_Block0_BBT::BlockNumTranslate(uint32_t v, uint32_t phys[4], uint32_t start) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint64_t p = v, from = start, k;
    do {
      k = 0;
      for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
        const uint32_t b = m_bad_blk_list[s][i].block;
        if (b >= from && b <= p) ++k;
      }
      from = p + 1;
      p += k;
    } while (k > 0);
    if (p >= m_dev_blocks) Fail(ERR_INDEX, LM_HERE, "");
    phys[s] = uint32_t(p);
  }
}

void BBMgr_Skip_With_Block0_BBT::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                             ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  if (blk != 0 || page >= m_BBTPages) return;
  mode = DM_SOCKET_BUFFERS;
  const uint32_t m = m_mainarea_sz_bytes;
  const uint8_t* image = bufs[0];
  std::vector<uint8_t> d(m);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* slot = m_pBBTPages[s] + page * m_page_tot_sz_bytes;
    std::memcpy(slot, image, m_page_tot_sz_bytes);
    for (uint32_t i = 0; i < Sectors(); ++i)
      std::memcpy(d.data() + kSectorData * i, slot + kFreeBytes + kSectorStep * i, kSectorData);
    // This page's share of the table.
    uint32_t at = 0, first = 0, count = 0;
    if (page == 0) {
      const uint32_t n = m_bad_blk_listed[s];
      for (int i = 0; i < 4; ++i) d[24 + uint32_t(i)] = uint8_t(n >> (8 * i));
      at = kHeadBytes;
      count = m_dev_blocks < m - kHeadBytes ? m_dev_blocks : m - kHeadBytes;
    } else {
      first = (m - kHeadBytes) + (page - 1) * m;
      count = first < m_dev_blocks ? (m_dev_blocks - first < m ? m_dev_blocks - first : m) : 0;
    }
    std::memcpy(d.data() + at, m_pBBTable[s] + first, count);
    for (uint32_t i = 0; i < Sectors(); ++i)
      std::memcpy(slot + kFreeBytes + kSectorStep * i, d.data() + kSectorData * i, kSectorData);
    GenECC4WholePage(slot);
    bufs[s] = slot;
  }
}

bool BBMgr_Skip_With_Block0_BBT::BadBlocksReadNotify() {
  bool r = BadBlockMgr::BadBlocksReadNotify();
  uint32_t mask = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t leftOut = 0;
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
      const uint32_t b = m_bad_blk_list[s][i].block;
      if (b >= 1 && b <= kBlocksLeftOut) ++leftOut;
    }
    if (leftOut == kBlocksLeftOut) mask |= 1u << s;
  }
  if (mask != 0 && !m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(mask), 0, 1))
    r = true;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    std::memset(m_pBBTable[s], kGood, m_dev_blocks);
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
      if (m_bad_blk_list[s][i].block < m_dev_blocks) m_pBBTable[s][m_bad_blk_list[s][i].block] = kBad;
  }
  return r;
}

void BBMgr_Skip_With_Block0_BBT::CalcBCH8m3ECC(int t, int nbits, int field, const uint8_t* data,
                                               uint8_t* out) {
  if (nbits < 0 || ecc::table::TableBch(t, uint32_t(nbits), field, data, out) < 0)
    Fail(ERR_CONFIG, LM_HERE, kUsage);
}

void BBMgr_Skip_With_Block0_BBT::GenECC4WholePage(uint8_t* page) {
  uint8_t p[ecc::table::kTableBchMaxOut];
  CalcBCH8m3ECC(8, 8 * (kFreeBytes + kSectorData), 0, page, p);
  std::memcpy(page + kFreeBytes + kSectorData, p, kParityBytes);
  for (uint32_t i = 1; i < Sectors(); ++i) {
    uint8_t* sector = page + kFreeBytes + kSectorStep * i;
    CalcBCH8m3ECC(8, 8 * kSectorData, 0, sector, p);
    std::memcpy(sector + kSectorData, p, kParityBytes);
  }
}
