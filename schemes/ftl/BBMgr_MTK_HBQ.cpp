/*
 * Swaps bad user blocks for good ones from a reserve at the top of the device and records the
 * result in two table blocks. CalculateReplacementBlks runs after the bad blocks are read: it sets
 * the second fields of the lists, which BlockNumTranslate follows, and fills the per-socket mask
 * and table buffers, which PageDataGet lays over the image's own pages. Initialize fixes the
 * layout and buffer sizes that these steps rely on, so it has to run before them.
 */
#include "schemes/ftl/BBMgr_MTK_HBQ.h"

#include <algorithm>
#include <cstring>

#include "bbm/codec/HammingCodes.h"
#include "platform/ose.h"

BB_SCHEME_CLASS("HBQ NAND Training", BBMgr_MTK_HBQ, 148)

namespace {
constexpr uint32_t kNextBlockByte = 12;  // page 0: the next free reserve block
constexpr uint32_t kBitMaskPage = 3;
constexpr uint32_t kFirstBBTPage = 4;
// Spare byte of the code of each 256-byte chunk.
constexpr uint32_t kChunkEccAt[8] = {8, 12, 24, 28, 40, 44, 56, 60};
}  // namespace

BBMgr_MTK_HBQ::BBMgr_MTK_HBQ(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwRBAStart(0),
      m_dwRBASize(0),
      m_dwUBAStart(0),
      m_usBitMaskSize(0),
      m_usBBTSize(0),
      m_dwPageBytes(0),
      m_dwNextReplBlk{0, 0, 0, 0},
      m_dwEffectiveBlocks(0),
      m_dwTableBlk{} {
  ose::dbgprintf("BBMgr_MTK_HBQ::ctor\n");
}

BBMgr_MTK_HBQ::~BBMgr_MTK_HBQ() { ose::dbgprintf("BBMgr_MTK_HBQ: dtor\n"); }

// A page carries half a main area of the table, and the count is rounded up: 1100 bytes with
// 2048-byte pages need 2. A zero main area gives 0 instead of a division by zero.
uint32_t BBMgr_MTK_HBQ::BBTPages() const {
  const uint32_t h = m_mainarea_sz_bytes / 2;
  return h == 0 ? 0 : (m_usBBTSize + h - 1) / h;
}

void BBMgr_MTK_HBQ::Initialize() {
  SFValueGetPrivate("Bad Block Table Size", &m_usBBTSize, LM_HERE);
  SFValueGetPrivate("Bit Mask Table Size", &m_usBitMaskSize, LM_HERE);
  ose::dbgprintf("m_usBBTSize = %d\n", int(m_usBBTSize));
  ose::dbgprintf("m_usBitMaskSize = %d\n", int(m_usBitMaskSize));
  // The RBA must leave room below it (checked before the subtraction).
  if (uint64_t(m_usBBTSize) + 2 >= m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "RBA area exceeds device size.");
  // With 1024 device blocks and a table size of 40, the RBA has 42 blocks from 982 on: 982..1021
  // for replacements, and logical blocks 1022 and 1023 for the tables.
  m_dwRBASize = m_usBBTSize + 2;
  m_dwRBAStart = m_dev_blocks - m_dwRBASize;
  m_dwUBAStart = 0;
  // Set before the base class initializes, so that it starts with this scheme's limit.
  m_blk_bad_max = m_usBBTSize;
  BadBlockMgr::Initialize();

  m_dwPageBytes = (m_page_size + m_spare_size) * m_dev_word_size;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_pBBTBuf[s].assign(m_usBBTSize, 0xFF);
    m_pBitMaskBuf[s].assign(m_usBitMaskSize, 0xFF);
    m_pPageBuf[s].assign(m_dwPageBytes, 0xFF);
  }

  if (m_img_blocks > m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "Image blks exceed device blks");
  // The table pages and the user blocks take their data from the image.
  if (m_img_blocks < m_dev_blocks || !ImageReaches(m_dev_blocks - 1))
    Fail(ERR_CONFIG, LM_HERE, "Image blks below device blks");
  if (m_dwUBAStart >= m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "UBA area exceeds device size.");
  if (m_dwRBAStart + m_dwRBASize != m_dev_blocks)
    Fail(ERR_CONFIG, LM_HERE, "RBA area is not at the end of the device");
  if (m_dwRBAStart <= m_dwUBAStart && m_dwUBAStart <= m_dwRBAStart + m_dwRBASize)
    Fail(ERR_CONFIG, LM_HERE, "UBA start block is in RBA area.");
  // The tables must fit their pages and the block.
  if (uint64_t(m_usBitMaskSize) * 8 < m_dwRBAStart || m_usBitMaskSize > m_mainarea_sz_bytes)
    Fail(ERR_CONFIG, LM_HERE, "Bit Mask Table Size does not fit the user blocks or a page");
  if (uint64_t(kFirstBBTPage) + BBTPages() > m_pages_per_blk)
    Fail(ERR_CONFIG, LM_HERE, "Bad Block Table Size does not fit a block");

  // The checks above leave an image exactly as long as the device, so with the UBA at 0 this
  // equals the RBA start.
  m_dwEffectiveBlocks = m_img_blocks - m_dwUBAStart - m_dwRBASize;

  for (uint32_t b = m_dwRBAStart; b < m_dev_blocks - 2; ++b) m_flashapi_p->BlockEnableSet(1, b, false);
  m_flashapi_p->BlockEnableSet(1, m_dev_blocks - 2, true);
  m_flashapi_p->BlockEnableSet(1, m_dev_blocks - 1, true);
  m_flashapi_p->BlockEnableCommit();
}

uint32_t BBMgr_MTK_HBQ::NumWordsProgPerPageGet(uint32_t blk, uint32_t) {
  return m_spare_prog || blk >= m_dwEffectiveBlocks ? m_page_size + m_spare_size : m_page_size;
}

// Reading includes the spare area only when m_spare_prog is exactly 1, whereas programming
// includes it for any nonzero value.
uint32_t BBMgr_MTK_HBQ::NumWordsReadPerPageGet(uint32_t, uint32_t) {
  return m_spare_prog == 1 ? m_page_size + m_spare_size : m_page_size;
}

bool BBMgr_MTK_HBQ::Listed(int s, uint32_t blk) const {
  for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
    if (m_bad_blk_list[s][i].block == blk) return true;
  return false;
}

bool BBMgr_MTK_HBQ::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return CalculateReplacementBlks();
}

// Table blocks are taken from the top down and replacements from the RBA start up, so the two
// walks meet when the reserve runs out. A socket where that happens is reported and keeps its
// earlier bad-block table, and the loop goes on with the others.
bool BBMgr_MTK_HBQ::CalculateReplacementBlks() {
  bool stop = false;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    std::fill(m_pBitMaskBuf[s].begin(), m_pBitMaskBuf[s].end(), 0xFF);
    uint32_t b = m_dev_blocks;
    for (int t = 0; t < 2; ++t) {
      do --b;
      while (b > 0 && Listed(s, b));
      m_dwTableBlk[s][t] = b;
    }
    BadBlkTable* list = m_bad_blk_list[s];
    const uint32_t n = m_bad_blk_listed[s];
    uint32_t next = m_dwRBAStart, user = 0;
    // With the RBA at 982 and bad blocks 10, 300 and 982, block 10 gets 983, 300 gets 984 and next
    // ends at 985. Block 982 maps to itself, since it holds no user data.
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t bad = list[i].block;
      if (bad < m_dwRBAStart) {
        while (Listed(s, next)) ++next;
        // Block 21 clears bit 5 of byte 2, turning 0xFF into 0xDF.
        m_pBitMaskBuf[s][bad / 8] &= uint8_t(~(1u << (bad % 8)));
        list[i].second = next++;
        ++user;
      } else {
        list[i].second = bad;
      }
    }
    // One past the last replacement handed out, or the RBA start if there was none. The last
    // replacement, next - 1, has to stay below the lower table block.
    m_dwNextReplBlk[s] = next;
    // The table holds m_usBBTSize / 2 entries.
    if (next - 1 >= m_dwTableBlk[s][1] || user > m_usBBTSize / 2) {
      EvtLogPostf("Bad block Table overflow : %d bad blocks on DUT%d \n", int(n), s + 1);
      if (!m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1)) stop = true;
      continue;
    }
    std::fill(m_pBBTBuf[s].begin(), m_pBBTBuf[s].end(), 0xFF);
    uint32_t at = 0;
    // The table stores no replacement numbers: its entries and the replacements correspond by
    // position, because both loops follow the list order. The low byte goes first, so 300 is
    // stored as 2C 01.
    for (uint32_t i = 0; i < n; ++i)
      if (list[i].block < m_dwRBAStart) {
        m_pBBTBuf[s][at++] = uint8_t(list[i].block);
        m_pBBTBuf[s][at++] = uint8_t(list[i].block >> 8);
      }
  }
  return stop;
}

void BBMgr_MTK_HBQ::BlockNumTranslate(uint32_t log, uint32_t phys[4]) {
  if (log >= NumBlocksProgGet()) Fail(ERR_INDEX, LM_HERE, nullptr);
  if (log >= m_dwEffectiveBlocks && (log == m_dev_blocks - 1 || log == m_dev_blocks - 2)) {
    const int t = log == m_dev_blocks - 1 ? 0 : 1;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_dwTableBlk[s][t];
    return;
  }
  const uint32_t block = log + m_dwUBAStart;
  if (block >= m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "effective block number exceeds device size");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    phys[s] = block;
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
      if (m_bad_blk_list[s][i].block == block) {
        phys[s] = m_bad_blk_list[s][i].second;
        break;
      }
  }
}

void BBMgr_MTK_HBQ::UpdateECCLargeBlk(uint8_t* main, uint8_t* spare) const {
  // Only the chunks the page has, at the spare bytes it has.
  for (uint32_t c = 0; c < 8 && 256 * (c + 1) <= m_mainarea_sz_bytes; ++c)
    if (kChunkEccAt[c] + 4 <= m_spare_sz_bytes)
      ecc::hamming::BitPairs256(main + 256 * c, spare + kChunkEccAt[c]);
}

void BBMgr_MTK_HBQ::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                ImagePageInfo& info) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(ERR_INDEX, LM_HERE, nullptr);
  if (blk < m_dwEffectiveBlocks) {
    BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
    return;
  }
  if (m_dev_blocks - blk > 2) {  // replacement blocks: no data
    mode = DM_IMAGE_PAGE;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = nullptr;
    return;
  }
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  const uint32_t bbtPages = BBTPages();
  const bool bbtPage = page >= kFirstBBTPage && page < kFirstBBTPage + bbtPages;
  if (page != 0 && page != kBitMaskPage && !bbtPage) return;
  if (page == kBitMaskPage) ose::dbgprintf("Make BitMaskTable : blk = %d, page = %d\n", int(blk), int(page));
  if (bbtPage) ose::dbgprintf("Make BadBlkTable : blk = %d, page = %d\n", int(blk), int(page));
  // Kept aside because the first pass of the loop overwrites bufs[0]. The image page is the base
  // for the sockets' copies, so bytes that the tables do not cover keep its content.
  const uint8_t* image = bufs[0];
  const uint32_t half = m_mainarea_sz_bytes / 2;
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* p = m_pPageBuf[s].data();
    std::memcpy(p, image, m_dwPageBytes);
    BBMgr_SwapEndian(p, m_dwPageBytes, nullptr, 0);  // device byte order
    if (page == 0) {
      p[kNextBlockByte] = uint8_t(m_dwNextReplBlk[s]);
      p[kNextBlockByte + 1] = uint8_t(m_dwNextReplBlk[s] >> 8);
    } else if (page == kBitMaskPage) {
      std::memcpy(p, m_pBitMaskBuf[s].data(), m_usBitMaskSize);
    } else {
      // With a 1100-byte table and half = 1024, page 5 starts at 1024 and copies 76 bytes. The
      // page check above keeps from below the table size, so the subtraction cannot wrap.
      const uint32_t from = (page - kFirstBBTPage) * half;
      const uint32_t n = std::min(half, m_usBBTSize - from);
      std::memcpy(p, m_pBBTBuf[s].data() + from, n);
    }
    // The codes cover the bytes just patched, so they come after the patching and before the swap
    // back to the image's byte order.
    if (m_page_size > 512) UpdateECCLargeBlk(p, p + m_mainarea_sz_bytes);
    BBMgr_SwapEndian(p, m_dwPageBytes, nullptr, 0);
    bufs[s] = p;
  }
}
