/*
 * Programs an image shifted down by one page and gives each socket a table that redirects its bad
 * blocks. Initialize checks that the table fits, keeps the image's first page and takes the spare
 * template from it. After the bad blocks are read, BuildSocket picks the table's own block and
 * fills the table, which BlockNumTranslate then uses for addresses and PageDataGet hands out as
 * page data. PageDataGetRead undoes the shift when reading, and carries a page over between image
 * windows through m_next_page_p, m_held_offset and m_held.
 */
#include "schemes/vendor/BBMgr_SamMS.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "bbm/BBMgr_ECC.h"
#include "bbm/ByteOrder.h"
#include "platform/ose.h"

// The only scheme whose factory bad-block mark is not at the device's own
// offset: spare byte 2.
BB_SCHEME_REGISTRATION("Samsung Windows CE style", "BBMgr_SamMS", 16, (&SchemeConstruct<BBMgr_SamMS, 2>))

namespace {
constexpr uint32_t kEccAt = 8;  // spare bytes 8, 9, 10 of every BBFI page
constexpr uint16_t kGood = 0xFFFF;

using byteorder::PutLe16;

}  // namespace

BBMgr_SamMS::BBMgr_SamMS(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_bbfi{{0, 0, nullptr}, {0, 0, nullptr}, {0, 0, nullptr}, {0, 0, nullptr}},
      m_first_page_p(nullptr),
      m_next_page_p(nullptr),
      m_spare_tmpl_p(nullptr),
      m_bbfi_size(0),
      m_spare_bytes(spare_size * (dev_width_bits / 8u)),
      m_held_offset(0),
      m_held(false) {}

// The buffers were all obtained through HostPage, so they all go back through MemFree.
BBMgr_SamMS::~BBMgr_SamMS() {
  ose::dbgprintf("BBMgr_SamMS: dtor\n");
  for (Bbfi& r : m_bbfi) {
    if (r.m_bbfi_p != nullptr) m_flashapi_p->MemFree(r.m_bbfi_p);
    r.m_bbfi_p = nullptr;
  }
  for (uint8_t** p : {&m_first_page_p, &m_next_page_p, &m_spare_tmpl_p}) {
    if (*p != nullptr) m_flashapi_p->MemFree(*p);
    *p = nullptr;
  }
}

// The line and file come from the caller's LM_HERE, so a failed allocation is reported at the
// place that asked for it.
uint8_t* BBMgr_SamMS::HostPage(uint32_t bytes, const char* what, int line, const char* file) {
  char msg[80];
  std::snprintf(msg, sizeof msg, "No memory for the %s", what);
  return static_cast<uint8_t*>(HostAlloc(bytes, line, file, msg));
}

void BBMgr_SamMS::ImagePageCopy(uint64_t offset, uint8_t* dst) {
  const uint64_t imageBytes = uint64_t(m_img_blocks) * m_pages_per_blk * m_page_sz_bytes;
  if (offset >= imageBytes) {
    std::memset(dst, 0xFF, m_page_sz_bytes);
    return;
  }
  // ImageBufGet receives a 32-bit offset, so a larger one is refused here instead of being cut to
  // a wrong page.
  if (offset > 0xFFFFFFFFu ||
      m_flashapi_p->ImageBufGet(uint32_t(offset), &dst, m_page_sz_bytes) != m_page_sz_bytes) {
    char msg[96];
    std::snprintf(msg, sizeof msg, "Image page at offset %llu not available",
                  static_cast<unsigned long long>(offset));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
}

void BBMgr_SamMS::Initialize() {
  // The table of the BBFI block and the image's first page need a block the
  // image reaches, with room for an entry per device block.
  if (m_pages_per_blk < 2 || uint64_t(m_blk_bad_max) + 2 > m_dev_blocks)
    Fail(ERR_CONFIG, LM_HERE, "No room for the bad block information block");
  if (m_img_blocks <= BbfiLogical() || !ImageReaches(BbfiLogical()))
    Fail(ERR_CONFIG, LM_HERE, "Image does not reach the bad block information block");
  if (m_first_page_p == nullptr) m_first_page_p = HostPage(m_page_sz_bytes, "first image page", LM_HERE);
  if (m_next_page_p == nullptr) m_next_page_p = HostPage(m_page_sz_bytes, "next image page", LM_HERE);
  if (m_spare_tmpl_p == nullptr) m_spare_tmpl_p = HostPage(m_spare_bytes, "spare template", LM_HERE);
  ImagePageCopy(0, m_first_page_p);
  // The spare area starts right behind the main area, so the first page has to be loaded before
  // this copy.
  std::memcpy(m_spare_tmpl_p, m_first_page_p + m_page_size * m_dev_word_size, m_spare_bytes);
  // Page 0 of the block holds the image's first page, which leaves the other pages for the table.
  m_bbfi_size = m_page_sz_bytes * (m_pages_per_blk - 1);
  // The last entry with its page's spare area behind it inside the buffer.
  const uint64_t j = m_dev_blocks - 1, P = MainUnits(), S = SpareUnits();
  // With P = 1024, S = 32 and 4096 blocks, the last entry is j = 4095 and q = 4, so it starts at
  // byte 8448. If P is 0, P - 1 wraps to the largest value and the division is not reached before
  // the check below.
  const uint64_t q = j < P - 1 ? 0 : (j + 1) / P;
  if (P == 0 || 2 + 2 * (j + q * S) + 2 > m_bbfi_size)
    Fail(ERR_CONFIG, LM_HERE, "Bad block information does not fit one block");
  for (Bbfi& r : m_bbfi)
    if (r.m_bbfi_p == nullptr)
      r.m_bbfi_p = reinterpret_cast<uint16_t*>(HostPage(m_bbfi_size, "BBFI table", LM_HERE));
  // A page held from an earlier read must not be placed into a new run.
  m_held = false;
  BadBlockMgr::Initialize();
}

uint32_t BBMgr_SamMS::NumBlocksProgGet() {
  // The table's logical block is the last one counted: 4096 blocks with 80 allowed bad give 4016,
  // and the table is logical block 4015.
  const uint32_t user = m_dev_blocks - m_blk_bad_max;
  return m_img_blocks < user ? m_img_blocks : user;
}

uint32_t BBMgr_SamMS::NumBlocksReadGet() { return NumBlocksProgGet(); }

// The count takes the first unit, and each full page before the entry adds a spare area to step
// over. With P = 1024 and S = 32, block 1022 is the last entry of the first page, and block 1023
// is at unit 1 + 1023 + 32 = 1056, the start of the second page.
uint16_t* BBMgr_SamMS::GetPointerToBlockInBBFI(uint16_t* bbfi, uint32_t blk) {
  const uint32_t P = MainUnits();
  const uint32_t q = blk < P - 1 ? 0 : (blk + 1) / P;
  return bbfi + 1 + blk + q * SpareUnits();
}

// Gives usable numbers only after BuildSocket has run for the socket, since both the table and
// m_bbfi_block are set there.
void BBMgr_SamMS::BlockNumTranslate(uint32_t log, uint32_t phys[4]) {
  for (int s = 0; s < 4; ++s) {
    if (log == BbfiLogical()) {
      phys[s] = m_bbfi[s].m_bbfi_block;
      continue;
    }
    const uint8_t* e = reinterpret_cast<const uint8_t*>(GetPointerToBlockInBBFI(m_bbfi[s].m_bbfi_p, log));
    const uint32_t v = uint32_t(e[0]) | uint32_t(e[1]) << 8;
    phys[s] = v == kGood ? log : v;
  }
}

void BBMgr_SamMS::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                              ImagePageInfo& info) {
  mode = DM_IMAGE_PAGE;
  if (blk == BbfiLogical()) {
    // m_bbfi_size is 0 until Initialize has set it, so an early call ends here.
    if (m_bbfi_size < m_page_sz_bytes) Fail(ERR_CONFIG, LM_HERE, "Bad pBFFI");
    if (page >= m_pages_per_blk) Fail(ERR_INDEX, LM_HERE, nullptr);
    mode = DM_SOCKET_BUFFERS;
    for (int s = 0; s < 4; ++s)
      bufs[s] = page == 0 ? m_first_page_p
                          : reinterpret_cast<uint8_t*>(m_bbfi[s].m_bbfi_p) + (page - 1) * m_page_sz_bytes;
    return;
  }
  if (page + 1 < m_pages_per_blk) {
    BadBlockMgr::PageDataGet(blk, page + 1, mode, bufs, info);
    return;
  }
  // The following image page is outside the current window, so it is fetched on its own; past the
  // image's end it reads as 0xFF.
  if (blk == info.start_sector + info.num_sectors - 1) {
    ImagePageCopy((uint64_t(blk) + 1) * m_pages_per_blk * m_page_sz_bytes, m_next_page_p);
    for (int s = 0; s < 4; ++s) bufs[s] = m_next_page_p;
    return;
  }
  BadBlockMgr::PageDataGet(blk + 1, 0, mode, bufs, info);
}

void BBMgr_SamMS::PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf, ImagePageInfo& info) {
  buf = nullptr;
  const uint64_t base = info.img_offset();
  // end_data_p points at the last byte, not behind it.
  const uint64_t window = uint64_t(info.end_data_p - info.beg_data_p) + 1;
  const uint64_t block = uint64_t(m_pages_per_blk) * m_page_sz_bytes;
  // The last page of the previous window's last block, read ahead.
  if (m_held && m_held_offset >= base && m_held_offset - base + m_page_sz_bytes <= window) {
    // The held page must be placed before this call can hold another, because there is only one
    // buffer for it.
    std::memcpy(info.beg_data_p + (m_held_offset - base), m_next_page_p, m_page_sz_bytes);
    m_held = false;
  }
  uint64_t at;  // the image offset this chip page holds
  if (blk == BbfiLogical()) {
    if (page != 0) return;  // the table pages
    at = 0;
  } else if (page + 1 < m_pages_per_blk) {
    at = uint64_t(blk) * block + uint64_t(page + 1) * m_page_sz_bytes;
  } else {
    at = (uint64_t(blk) + 1) * block;
  }
  // The last page of the image's last block was filled with 0xFF and has no place in the image, so
  // buf stays null.
  if (blk != BbfiLogical() && page + 1 >= m_pages_per_blk && at >= uint64_t(m_img_blocks) * block) return;
  if (at >= base && at - base + m_page_sz_bytes <= window) {
    buf = info.beg_data_p + (at - base);
  } else if (at > base) {
    // Its place is in a later window.
    buf = m_next_page_p;
    // With 64 pages per block, page 63 of block 9 holds the first page of image block 10. If the
    // window ends with block 9, the page waits here until the window with block 10 arrives.
    m_held_offset = at;
    m_held = true;
  }
}

bool BBMgr_SamMS::FailSocket(int s) const {
  char line[80];
  std::snprintf(line, sizeof line, "Number of bad blocks exceeds maximum on dut%d",
                int(SocketNumChange(uint32_t(s) + 1)));
  m_flashapi_p->EvtLogPost(line);
  return !m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
}

bool BBMgr_SamMS::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  std::vector<uint8_t> bad(m_dev_blocks);
  for (int s = 0; s < 4; ++s) {
    std::fill(bad.begin(), bad.end(), 0);
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
      if (m_bad_blk_list[s][i].block < m_dev_blocks) bad[m_bad_blk_list[s][i].block] = 1;
    stop = BuildSocket(s, bad) || stop;
  }
  return stop;
}

// Example with 1024 blocks, 20 allowed and blocks 5, 1020 and 1023 bad: the table goes to block
// 1022, block 5 to 1021, block 1020 to 1019 and block 1023 to 1018. The count ends at 5: one for
// 1023 during the first search, three for the listed blocks and one for stepping over 1020.
bool BBMgr_SamMS::BuildSocket(int s, const std::vector<uint8_t>& bad) {
  Bbfi& r = m_bbfi[s];
  uint8_t* buf = reinterpret_cast<uint8_t*>(r.m_bbfi_p);
  const uint32_t N = m_dev_blocks, max = m_blk_bad_max;
  std::memset(buf, 0xFF, m_bbfi_size);
  r.m_bbfi_count = 0;
  // The highest good block, the bad ones above it counted.
  r.m_bbfi_block = N - 1;
  // Initialize ensures that N is at least max + 2, so the limit cannot wrap below zero.
  while (bad[r.m_bbfi_block] && r.m_bbfi_block > N - max - 2) {
    ++r.m_bbfi_count;
    --r.m_bbfi_block;
  }
  // Leaves the table all 0xFF, so the blocks translate to themselves.
  if (r.m_bbfi_count >= max) return FailSocket(s);
  // Replacements count down from below the BBFI, stepping over bad ones;
  // the count takes every listed block and every candidate stepped over.
  uint16_t c = uint16_t(r.m_bbfi_block - 1);
  for (uint32_t j = 0; j < N; ++j) {
    uint8_t* e = reinterpret_cast<uint8_t*>(GetPointerToBlockInBBFI(r.m_bbfi_p, j));
    if (bad[j]) {
      ++r.m_bbfi_count;
      while (c < N && bad[c] && r.m_bbfi_count <= max) {
        ++r.m_bbfi_count;
        --c;
      }
      PutLe16(e, c);
      --c;
    } else {
      PutLe16(e, kGood);
    }
    // The page's last entry has just been written, and its spare area starts right behind it. A
    // last page that is only partly filled keeps an 0xFF spare.
    if (LastOfPage(j)) PageSpare(e + 2);
  }
  bool stop = false;
  if (r.m_bbfi_count >= max) stop = FailSocket(s);
  // The count is final only after the loop, when the first page already has its code, so that code
  // is made again below.
  PutLe16(buf, r.m_bbfi_count);
  // The first page's code covers the count too.
  if (N + 1 >= MainUnits()) PageSpare(buf + m_mainarea_sz_bytes);
  return stop;
}

void BBMgr_SamMS::PageSpare(uint8_t* spare) {
  // The template goes in first because its own bytes 8 to 10 are replaced by the new code.
  std::memcpy(spare, m_spare_tmpl_p, m_spare_bytes);
  uint8_t ecc[3];
  make_ecc_512(spare - m_mainarea_sz_bytes, ecc);
  for (uint32_t i = 0; i < 3 && kEccAt + i < m_spare_bytes; ++i) spare[kEccAt + i] = ecc[i];
}
