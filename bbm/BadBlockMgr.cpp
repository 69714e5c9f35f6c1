#include "bbm/BadBlockMgr.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/ose.h"

const char* const BadBlockMgr::m_spec_func_BB_type = "Bad block handling type";
const char* const BadBlockMgr::m_spec_func_spare_area_type = "Spare area";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_start = "Required good block area: Start block";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_size =
    "Required good block area: Number of blocks";
const char* const BadBlockMgr::m_spec_func_RBA_start = "RBA area: Start block";
const char* const BadBlockMgr::m_spec_func_RBA_size = "RBA area: Number of blocks";
const char* const BadBlockMgr::m_spec_func_UBA_start = "UBA area: Start block";
const char* BadBlockMgr::s_next_scheme_file = nullptr;
const char* const BadBlockMgr::kNoHostMemory = "Malloc is not successful.";

BadBlockMgr::BadBlockMgr(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                         uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                         FlashProgAPI* flashapi_p, uint8_t dev_width_bits, uint32_t die_area_beg,
                         uint32_t die_img_beg, uint32_t die_area_end, uint32_t die_img_end,
                         uint32_t dev_avail_bytes, uint32_t bb_mark_offset)
    : m_dev_blocks(dev_blocks),
      m_img_blocks(img_blocks),
      m_die_area_beg(die_area_beg),
      m_die_img_beg(die_img_beg),
      m_dev_avail_bytes(dev_avail_bytes),
      m_die_area_end(die_area_end),
      m_die_img_end(die_img_end),
      m_pages_per_blk(pages_per_blk),
      m_page_size(page_size),
      m_mainarea_size(page_size),
      m_spare_size(spare_size),
      m_page_tot_size(page_size + spare_size),
      m_mainarea_sz_bytes(page_size * dev_width_bits / 8),
      m_spare_sz_bytes(spare_size * dev_width_bits / 8),
      m_page_tot_sz_bytes((page_size + spare_size) * (dev_width_bits / 8u)),
      m_page_sz_bytes((page_size + spare_size) * (dev_width_bits / 8u)),
      m_dev_word_size(dev_width_bits / 8u),
      m_dev_width_bits(dev_width_bits),
      m_spare_prog(0),
      m_blk_bad_max(blk_bad_max),
      m_needed_good_blk_start(0),
      m_needed_good_blk_size(0),
      m_initialized(false),
      m_flashapi_p(flashapi_p),
      m_bad_blk_list{nullptr, nullptr, nullptr, nullptr},
      m_bad_blk_table(nullptr),
      m_bad_blk_listed{0, 0, 0, 0},
      m_bad_blk_found{0, 0, 0, 0},
      m_bb_mark_offset(bb_mark_offset),
      m_post_count(0),
      m_list_capacity(0),
      m_img_block_base(0),
      m_scheme_file(s_next_scheme_file) {
  s_next_scheme_file = nullptr;  // the objects this one builds are not that scheme
}

BadBlockMgr::~BadBlockMgr() {
  ose::dbgprintf("BadBlockMgr: dtor\n");
  ReleaseLists();
  if (LM_Phapi::m_BBMgr_p == this) LM_Phapi::m_BBMgr_p = nullptr;
}

void BadBlockMgr::ReleaseLists() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    delete[] m_bad_blk_list[s];
    m_bad_blk_list[s] = nullptr;
  }
  delete[] m_bad_blk_table;
  m_bad_blk_table = nullptr;
  m_list_capacity = 0;
}

const char* BadBlockMgr::ErrorFile(uint32_t code, int line, const char* file) const {
  if (m_scheme_file == nullptr) return file;
  ose::dbgprintf("Error %u of %s line %d raised at %s line %d\n", unsigned(code), m_scheme_file, line,
                 file != nullptr ? file : "?", line);
  return m_scheme_file;
}

void BadBlockMgr::Fail(uint32_t code, int line, const char* file, const char* msg) const {
  Raise(code, line, ErrorFile(code, line, file), msg);
}

void BadBlockMgr::AssertFail(int line, const char* file, const char* msg) const {
  file = ErrorFile(ERR_ASSERT, line, file);
  ExcErrorMsg(ERR_ASSERT, line, file, msg);
  Raise(ERR_ASSERT, line, file, msg);
}

void* BadBlockMgr::HostAlloc(uint32_t bytes, int line, const char* file, const char* msg,
                             uint32_t code) const {
  void* p = m_flashapi_p->MemAlloc(bytes);
  if (p == nullptr) Fail(code, line, file, msg);
  return p;
}

void BadBlockMgr::Raise(uint32_t code, int line, const char* file, const char* msg) const {
  if (m_flashapi_p != nullptr) m_flashapi_p->ExceptionThrow(code, uint16_t(line), file, msg);
  LM_Phapi::ExceptionThrow(code, uint16_t(line), file, msg);
  throw std::bad_alloc();  // no host to report to: the operation cannot go on
}

// ---------------------------------------------------------------- pool

void* BadBlockMgr::operator new(size_t size, ALIGNED_BUF_E) {
  void* p = LM_Phapi::AlignedBufGet(uint32_t(size));
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void BadBlockMgr::operator delete(void* p, ALIGNED_BUF_E) { LM_Phapi::AlignedBufFree(p); }
void BadBlockMgr::operator delete(void* p) { LM_Phapi::AlignedBufFree(p); }

void BadBlockMgr::DeleteObj() {
  this->~BadBlockMgr();
  LM_Phapi::AlignedBufFree(this);
}

// ---------------------------------------------------------------- bookkeeping

void BadBlockMgr::Initialize() {
  uint32_t v = 0;
  m_needed_good_blk_start = 0;
  m_needed_good_blk_size = 0;
  if (m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_start, &v)) m_needed_good_blk_start = v;
  v = 0;
  if (m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_size, &v)) m_needed_good_blk_size = v;
  // Both terms are compared separately so that a huge start or size cannot
  // wrap the sum back into the device.
  if (m_needed_good_blk_start > m_dev_blocks ||
      m_needed_good_blk_size > m_dev_blocks - m_needed_good_blk_start)
    Raise(ERR_CONFIG, LM_HERE, "NeededGoodBlock area exceeds device size.");

  m_spare_prog = 1;

  v = 0;
  if (m_flashapi_p->SFValueGet(m_spec_func_spare_area_type, &v)) {
    static const char* const kSpare[] = {"unused",    "enabled",          "ecc",
                                         "ecc linux", "update ecc field", "ecc imx31"};
    char line[64];
    std::snprintf(line, sizeof line, "Spare Area settings = %s", v < 6 ? kSpare[v] : "unkonw option");
    m_flashapi_p->EvtLogPost(line);
    ose::dbgprintf(
        "Please note spare area will normally programmed even set as DISABLED unless BBM has other "
        "handling\n");
  }
  ose::dbgprintf("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");

  // A list never needs more entries than the device has blocks, whatever
  // maximum the job gives.
  ReleaseLists();
  const uint32_t cap = (m_blk_bad_max < m_dev_blocks ? m_blk_bad_max : m_dev_blocks) + 1u;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_bad_blk_list[s] = new (std::nothrow) BadBlkTable[cap]();
    if (m_bad_blk_list[s] == nullptr) Raise(ERR_CONFIG, LM_HERE, "No enough memory for bad block lists");
    m_bad_blk_listed[s] = 0;
    m_bad_blk_found[s] = 0;
  }
  m_bad_blk_table = new (std::nothrow) uint32_t[cap]();
  if (m_bad_blk_table == nullptr) Raise(ERR_CONFIG, LM_HERE, "No enough memory for bad block lists");
  m_list_capacity = cap;
  m_post_count = 0;
  m_initialized = true;

  if (!LM_Phapi::m_initialized) {
    if (LM_Phapi::m_flashapi_p == nullptr)
      LM_Phapi::LMRegisterAPI(m_flashapi_p);
    else
      theLM_Phapi.Initialize();
  }
  LM_Phapi::m_BBMgr_p = this;
}

int BadBlockMgr::ReportBadBlock(uint16_t socketMask, uint32_t blk) {
  if (!m_initialized) Raise(ERR_ASSERT, LM_HERE, "not intialized");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(socketMask & (1u << s))) continue;
    if (m_bad_blk_listed[s] < m_list_capacity) {
      m_bad_blk_list[s][m_bad_blk_listed[s]].block = blk;
      m_bad_blk_list[s][m_bad_blk_listed[s]].second = 0;
      ++m_bad_blk_listed[s];
    }
    ++m_bad_blk_found[s];
  }
  return 0;
}

int BadBlockMgr::ReportBackBadBlock(uint8_t*) { return 0; }

void BadBlockMgr::NewDevicesNotify() {
  if (!m_initialized) Raise(ERR_ASSERT, LM_HERE, "not intialized");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    for (uint32_t i = 0; i < m_list_capacity; ++i) m_bad_blk_list[s][i] = BadBlkTable{0, 0};
    m_bad_blk_listed[s] = 0;
    m_bad_blk_found[s] = 0;
  }
}

bool BadBlockMgr::SocketFail(int s, const char* msg) {
  m_flashapi_p->EvtLogPost(msg);
  return !m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
}

bool BadBlockMgr::BadBlocksReadNotify() { return BadBlockChecks(false); }

bool BadBlockMgr::BadBlockChecks(bool block0Exempt) {
  bool stop = false;
  char msg[100];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const int label = int(SocketNumChange(uint32_t(s) + 1));
    if (m_bad_blk_found[s] > m_blk_bad_max) {
      // The message names every bad block found, also those the list could
      // not hold.
      std::snprintf(msg, sizeof msg, "To many bad blocks on Skt%d, need:%d blocks", label,
                    int(m_bad_blk_found[s]));
      if (m_bad_blk_listed[s] > m_blk_bad_max) m_bad_blk_listed[s] = m_blk_bad_max;
      stop = SocketFail(s, msg) || stop;
      continue;
    }
    const uint32_t start = m_needed_good_blk_start, size = m_needed_good_blk_size;
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
      const uint32_t b = m_bad_blk_list[s][i].block;
      if (b == 0 && block0Exempt) continue;
      if (b == 0) {
        std::snprintf(msg, sizeof msg, "Block 0 is bad on Skt%d", label);
      } else if (size != 0 && b >= start && b - start < size) {
        std::snprintf(msg, sizeof msg, "Bad block in Required good block area on Skt%d", label);
      } else {
        continue;
      }
      stop = SocketFail(s, msg) || stop;
      break;
    }
  }
  return stop;
}

void BadBlockMgr::NewImageDataNotify() {}

void BadBlockMgr::PostBadBlockInfo() {
  ++m_post_count;
  const uint32_t active = ::ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    char line[200];
    int len = std::snprintf(line, sizeof line, "Skt%d bad blocks= ", int(SocketNumChange(uint32_t(s) + 1)));
    if (!(active & (1u << s))) {
      std::snprintf(line + len, sizeof line - size_t(len), "<disabled> ");
    } else {
      len += std::snprintf(line + len, sizeof line - size_t(len), "<%2d>", int(m_bad_blk_found[s]));
      if (m_bad_blk_found[s] > m_bad_blk_listed[s])
        std::snprintf(line + len, sizeof line - size_t(len), " found(only %2d listed)",
                      int(m_bad_blk_listed[s]));
    }
    // Every socket's list, an inactive socket's too.
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
      char item[16];
      std::snprintf(item, sizeof item, " %d,", int(m_bad_blk_list[s][i].block));
      if (std::strlen(line) + std::strlen(item) > 85) {
        m_flashapi_p->EvtLogPost(line);
        line[0] = 0;
      }
      std::strcat(line, item);
    }
    m_flashapi_p->EvtLogPost(line);
  }
}

int BadBlockMgr::GetBlocksToMarkBad(int*, uint32_t**, uint8_t*, int*) { return 2; }
void BadBlockMgr::CleanUpGetBlocksToMarkBad(int*, uint32_t**) {}
bool BadBlockMgr::FillBadBlocksWithZeros() { return false; }
bool BadBlockMgr::EraseBadBlockBeforeFillWithZeros() { return false; }

uint32_t BadBlockMgr::GetBadBlockTable(uint32_t socket, uint32_t** table) {
  if (table == nullptr) Raise(ERR_ASSERT, LM_HERE, "assert failed: pBBTable != NULL");
  if (socket >= uint32_t(MAX_SOCKET_NUM)) Raise(ERR_ASSERT, LM_HERE, "assert failed: nDUT < MAX_SOCKET_NUM");
  if (!m_initialized) Raise(ERR_ASSERT, LM_HERE, "not intialized");
  for (uint32_t i = 0; i < m_list_capacity; ++i) m_bad_blk_table[i] = 0;
  for (uint32_t i = 0; i < m_bad_blk_listed[socket]; ++i)
    m_bad_blk_table[i] = m_bad_blk_list[socket][i].block;
  *table = m_bad_blk_table;
  return m_bad_blk_listed[socket];
}

bool BadBlockMgr::SFValueGetPrivate(const char* name, uint32_t* value, uint16_t line, const char* file) {
  if (m_flashapi_p->SFValueGet(name, value)) return true;
  char msg[160];
  std::snprintf(msg, sizeof msg, "Missing parameter: %s", name ? name : "");
  Fail(ERR_CONFIG, line, file, msg);
}

uint32_t BadBlockMgr::UserDataSizeCheck(uint32_t maxBytes) {
  const char* text = m_flashapi_p->DevParmStrGet(18);
  const uint32_t provided = text ? uint32_t(std::strtoul(text, nullptr, 10)) : 0;
  const char* what = nullptr;
  uint32_t a = 0, b = 0;
  if (m_dev_avail_bytes == 0) {
    if (provided > maxBytes) {
      what = "User data image size exceeds maximum available size";
      a = provided;
      b = maxBytes;
    }
  } else if (provided > m_dev_avail_bytes) {
    what = "Whole user data image size exceeds whole maximum available size on the devic";
    a = provided;
    b = m_dev_avail_bytes;
  } else if (m_die_img_end - m_die_img_beg > m_die_area_end - m_die_area_beg) {
    what = "User data image size for the Die exceeds maximum available size on the Die";
    a = m_die_img_end - m_die_img_beg;
    b = m_die_area_end - m_die_area_beg;
  } else if (m_die_area_end - m_die_area_beg > maxBytes) {
    what =
        "User data image size exceeds maximum available size on the Die for the requirement of "
        "the BadBlockScheme";
    a = m_die_area_end - m_die_area_beg;
    b = maxBytes;
  }
  if (what != nullptr) {
    char msg[200];
    std::snprintf(msg, sizeof msg, "%s (%d bytes provided, %d bytes max)", what, int(a), int(b));
    Raise(ERR_USER_DATA, LM_HERE, msg);
  }
  return provided;
}

// ---------------------------------------------------------------- the host's image

bool BadBlockMgr::HostImageHolds(uint64_t b) const {
  const uint64_t offset = b * m_pages_per_blk * m_page_sz_bytes;
  if (offset > 0xFFFFFFFFu) return true;  // beyond what the host can be asked
  uint8_t byte = 0;
  uint8_t* p = &byte;
  return m_flashapi_p->ImageBufGet(uint32_t(offset), &p, 1) == 1;
}

uint32_t BadBlockMgr::HostBlocksReached(uint64_t limit) const {
  // Blocks below lo are reached, blocks from hi on are not.
  uint64_t lo = 0, hi = limit;
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    if (HostImageHolds(mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  return uint32_t(lo);
}

bool BadBlockMgr::ImageReaches(uint32_t blk) const {
  if (!HostImageHolds(0)) return true;  // no image: nothing is programmed
  return HostImageHolds(uint64_t(m_img_block_base) + blk);
}

void BadBlockMgr::ImageMustReach(uint32_t blk, const char* what, int line, const char* file) const {
  if (ImageReaches(blk)) return;
  const uint64_t at = uint64_t(m_img_block_base) + blk;
  char msg[200];
  std::snprintf(msg, sizeof msg,
                "%s (logical block %u) lies beyond the image's %u blocks: the image must reach it", what,
                unsigned(at), unsigned(HostBlocksReached(at)));
  Fail(ERR_CONFIG, line, file, msg);
}

// ---------------------------------------------------------------- pages

uint32_t BadBlockMgr::NumWordsProgPerPageGet(uint32_t, uint32_t) {
  return m_page_size + (m_spare_prog ? m_spare_size : 0);
}

uint32_t BadBlockMgr::NumWordsReadPerPageGet(uint32_t blk, uint32_t page) {
  return NumWordsProgPerPageGet(blk, page);
}

void BadBlockMgr::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                              ImagePageInfo& info) {
  mode = DM_IMAGE_PAGE;
  const uint64_t offset = (uint64_t(blk) * m_pages_per_blk + page) * m_page_sz_bytes;
  const uint64_t limit = uint64_t(m_img_blocks) * m_pages_per_blk * m_page_sz_bytes;
  if (offset >= limit) Raise(ERR_INDEX, LM_HERE, nullptr);
  if (blk > NumBlocksProgGet() && blk > NumBlocksReadGet()) Raise(ERR_INDEX, LM_HERE, nullptr);
  // A page index equal to the block's page count would be the next block's
  // first page.
  if (page >= m_pages_per_blk) Raise(ERR_INDEX, LM_HERE, nullptr);
  // The page must lie wholly inside the window: not before its first byte,
  // not past its last.  Offsets are 64-bit: a window may straddle 4 GiB.
  const uint64_t base = info.img_offset();
  if (info.beg_data_p == nullptr || info.end_data_p < info.beg_data_p || offset < base)
    Raise(ERR_INDEX, LM_HERE, nullptr);
  const uint64_t rel = offset - base;
  const uint64_t window = uint64_t(info.end_data_p - info.beg_data_p) + 1;
  if (rel + m_page_sz_bytes > window) Raise(ERR_INDEX, LM_HERE, nullptr);
  uint8_t* p = info.beg_data_p + rel;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = p;
}

void BadBlockMgr::PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf, ImagePageInfo& info) {
  DATA_MODE_E mode = DM_IMAGE_PAGE;
  uint8_t* bufs[4] = {nullptr, nullptr, nullptr, nullptr};
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  buf = bufs[0];
}

// ---------------------------------------------------------------- skip walk

uint32_t BadBlockMgr::SkipWalkSocket(int s, uint32_t logBlk, uint32_t startBlk) const {
  // 64-bit so that a walk near the top of the range cannot wrap; every round
  // counts a new, disjoint range of list entries, so it ends.
  uint64_t cur = logBlk, lower = startBlk;
  const BadBlkTable* list = m_bad_blk_list[s];
  const uint32_t n = list ? m_bad_blk_listed[s] : 0;
  for (;;) {
    uint32_t k = 0;
    for (uint32_t i = 0; i < n; ++i)
      if (list[i].block >= lower && list[i].block <= cur) ++k;
    if (k == 0) break;
    lower = cur + 1;
    cur += k;
  }
  return cur > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(cur);
}

void BadBlockMgr::BlockNumTranslate_Skip(uint32_t logBlk, uint32_t phys[4], uint32_t startBlk) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = logBlk;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    phys[s] = SkipWalkSocket(s, logBlk, startBlk);
    if (phys[s] >= m_dev_blocks && (::ActiveDUTMaskGet() & (1u << s))) Raise(ERR_INDEX, LM_HERE, nullptr);
  }
}

// ---------------------------------------------------------------- copies

void BadBlockMgr::BBMgr_SwapEndian(uint8_t* src, uint32_t len, uint8_t* dst, uint8_t widthBits) {
  if (dst == nullptr) dst = src;
  if (src == nullptr) Raise(ERR_CONFIG, LM_HERE, "wrong parameters 1\n");
  if (widthBits == 0) widthBits = uint8_t(8 * m_dev_word_size);
  if (len == 0) len = m_page_sz_bytes;
  switch (widthBits) {
    case 8:
      if (dst != src) std::memmove(dst, src, len);
      return;
    case 16:
      if (len % 2) Raise(ERR_CONFIG, LM_HERE, "wrong parameters A\n");
      for (uint32_t i = 0; i < len; i += 2) {
        const uint8_t a = src[i], b = src[i + 1];
        dst[i] = b;
        dst[i + 1] = a;
      }
      return;
    case 32:
      if (len % 4) Raise(ERR_CONFIG, LM_HERE, "wrong parameters A\n");
      for (uint32_t i = 0; i < len; i += 4) {
        const uint8_t a = src[i], b = src[i + 1], c = src[i + 2], d = src[i + 3];
        dst[i] = d;
        dst[i + 1] = c;
        dst[i + 2] = b;
        dst[i + 3] = a;
      }
      return;
    default:
      Raise(ERR_CONFIG, LM_HERE, "wrong parameters 2\n");
  }
}

void BadBlockMgr::BBTable_Flexmemcpy(uint8_t* dst, uint8_t* src, uint32_t n, uint8_t widthBits) {
  if (widthBits == 0) widthBits = uint8_t(8 * m_dev_word_size);
  if (n == 0) n = m_page_size + m_spare_size;
  if (dst == nullptr || src == nullptr) Raise(ERR_CONFIG, LM_HERE, "BBTable_Flexmemcpy Error\n");
  if (widthBits == 16) {
    std::memmove(dst, src, size_t(n) * 2);
  } else if (widthBits == 8) {
    for (uint32_t i = 0; i < n; ++i) dst[i] = src[2 * size_t(i) + 1];
  } else {
    Raise(ERR_CONFIG, LM_HERE, "BBTable_Flexmemcpy Error\n");
  }
}

uint16_t BadBlockMgr::BBUnitGet(const uint16_t* units, uint32_t k) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(units);
  return uint16_t((b[2 * size_t(k)] << 8) | b[2 * size_t(k) + 1]);
}

void BadBlockMgr::BBUnitSet(uint16_t* units, uint32_t k, uint16_t value) {
  uint8_t* b = reinterpret_cast<uint8_t*>(units);
  b[2 * size_t(k)] = uint8_t(value >> 8);
  b[2 * size_t(k) + 1] = uint8_t(value & 0xFF);
}

void BadBlockMgr::EvtLogPostf(const char* fmt, ...) const {
  char line[320];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  m_flashapi_p->EvtLogPost(line);
}
