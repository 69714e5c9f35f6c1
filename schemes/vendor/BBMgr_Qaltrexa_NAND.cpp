#include "schemes/vendor/BBMgr_Qaltrexa_NAND.h"

#include <cstring>
#include <new>

#include "bbm/BadBlockMarkTable.h"
#include "bbm/codec/HammingCodes.h"
#include "platform/ose.h"

BB_SCHEME_CLASS("Qaltrexa NAND", BBMgr_Qaltrexa_NAND, 174)

const uint8_t BBMgr_Qaltrexa_NAND::NFI_MARKER[4] = {'f', 'N', '0', 'i'};
const uint8_t BBMgr_Qaltrexa_NAND::BBT0_MARKER[4] = {'b', 'B', '0', 't'};
const uint8_t BBMgr_Qaltrexa_NAND::BBT1_MARKER[4] = {'t', '1', 'B', 'b'};
const uint8_t BBMgr_Qaltrexa_NAND::BBM0_MARKER[4] = {'b', 'B', '0', 'm'};
const uint8_t BBMgr_Qaltrexa_NAND::BBM1_MARKER[4] = {'m', '1', 'B', 'b'};

BBMgr_Qaltrexa_NAND::BBMgr_Qaltrexa_NAND(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_wMarkerLen(4), m_dwLastTableBlock(dev_blocks - blk_bad_max - 1) {}

BBMgr_Qaltrexa_NAND::~BBMgr_Qaltrexa_NAND() {
  delete[] m_BlankPage_p;
  m_BlankPage_p = nullptr;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    delete[] m_BBT_p[s];
    delete[] m_BBM_p[s];
    m_BBT_p[s] = m_BBM_p[s] = nullptr;
  }
  if (m_pSpecialBBmark) m_flashapi_p->MemFree(m_pSpecialBBmark);
  m_pSpecialBBmark = nullptr;
}

uint32_t BBMgr_Qaltrexa_NAND::NumBlocksProgGet() {
  const uint32_t room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  return m_img_blocks < room ? m_img_blocks : room;
}

uint32_t BBMgr_Qaltrexa_NAND::BbmPages() const {
  uint32_t n = 2 * m_dev_blocks / m_mainarea_sz_bytes;
  if (n < 1024 && m_page_size > 512) ++n;
  return n;
}

void BBMgr_Qaltrexa_NAND::Initialize() {
  BadBlockMgr::Initialize();
  const uint32_t perPage = 4 * m_mainarea_sz_bytes;
  m_dwBBTPages = (m_dev_blocks + perPage - 1) / perPage;

  if (m_BlankPage_p == nullptr) {
    m_BlankPage_p = new (std::nothrow) uint8_t[m_page_sz_bytes];
    if (m_BlankPage_p == nullptr) Fail(ERR_CONFIG, LM_HERE, "Unable to allocate Blank Page memory");
  }
  std::memset(m_BlankPage_p, 0xFF, m_page_sz_bytes);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_BBM_p[s] == nullptr) {
      m_BBM_p[s] = new (std::nothrow) uint8_t[size_t(BbmPages()) * m_page_sz_bytes + 1];
      if (m_BBM_p[s] == nullptr) Fail(ERR_CONFIG, LM_HERE, "Unable to allocate BBM table memory");
    }
    if (m_BBT_p[s] == nullptr) {
      m_BBT_p[s] = new (std::nothrow) uint8_t[size_t(m_dwBBTPages) * m_page_sz_bytes + 1];
      if (m_BBT_p[s] == nullptr) Fail(ERR_CONFIG, LM_HERE, "Unable to allocate BBT table memory");
    }
  }
  if (m_img_blocks > m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "Image blks exceed device blks");
  // The tables lie at T - 5 .. T - 1 and the reserve at N - M - 5 .. N - 1:
  // the layout holds only for an image of the device's size.
  if (m_img_blocks != m_dev_blocks || m_dev_blocks < m_blk_bad_max + 2 * kTables)
    Fail(ERR_CONFIG, LM_HERE, "The image must span the device.");
  ImageMustReach(TableEnd() - 1, "The last table block", LM_HERE);
  // A 16-bit device's code pairs two 512-byte chunks of the main area.
  if (m_dev_word_size == 2 && m_mainarea_sz_bytes < 1024)
    Fail(ERR_CONFIG, LM_HERE, "Pages of 512 bytes on a 16-bit device are not supported.");
  if (m_pSpecialBBmark == nullptr) MarkTableBuild();
}

void BBMgr_Qaltrexa_NAND::MarkTableBuild() {
  uint16_t code;
  bool smallPage;
  if (m_dev_width_bits == 8) {
    code = SPECIAL_BBMARK_LOW_AND;
    smallPage = m_page_size == 512;
  } else if (m_dev_width_bits == 16) {
    uint32_t masks = 0;
    if (!m_flashapi_p->SFValueGet("Bad Block Mark Masks", &masks)) masks = 0;
    code = masks == 1   ? SPECIAL_BBMARK_LOW_AND
           : masks == 2 ? SPECIAL_BBMARK_HIGH_AND
                        : SPECIAL_BBMARK_WORD_AND;
    smallPage = m_page_size == 256;
  } else {
    Fail(ERR_CONFIG, LM_HERE, "device data width specified niether 16 nor 8!?");
  }
  uint32_t valid = 0, offset = 0;
  if (!m_flashapi_p->SFValueGet("Special BB Mark Valid", &valid)) valid = 0;
  if (!m_flashapi_p->SFValueGet("Bad Block Marker Offset", &offset)) offset = 0;
  if (valid != 0 && offset >= kMarkEntries - 1)
    Fail(ERR_CONFIG, LM_HERE, "Bad Block Marker Offset out of range.");
  m_pSpecialBBmark = static_cast<uint16_t*>(HostAlloc(2 * kMarkEntries, LM_HERE));
  for (uint32_t i = 0; i < kMarkEntries; ++i) m_pSpecialBBmark[i] = SPECIAL_BBMARK_NONE;
  m_pSpecialBBmark[kMarkEntries - 1] = SPECIAL_BBMARK_END;
  m_pSpecialBBmark[0] = code;
  if (smallPage) m_pSpecialBBmark[5] = code;
  if (valid != 0) m_pSpecialBBmark[offset] = code;
}

bool BBMgr_Qaltrexa_NAND::Listed(int s, uint32_t blk) const {
  for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
    if (m_bad_blk_list[s][i].block == blk) return true;
  return false;
}

uint32_t BBMgr_Qaltrexa_NAND::TableBlockOf(int s, uint32_t k) const {
  uint32_t found = 0;
  for (uint32_t b = m_dev_blocks; b-- > 0;) {
    if (Listed(s, b)) continue;
    if (found++ == k) return b;
  }
  return 0xFFFFFFFFu;
}

void BBMgr_Qaltrexa_NAND::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  const uint32_t T = TableEnd();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    phys[s] = logBlk;
    if (logBlk + kTables < T) {
      for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
        if (m_bad_blk_list[s][i].block == logBlk) {
          phys[s] = m_bad_blk_list[s][i].second;
          break;
        }
    } else if (logBlk < T) {
      phys[s] = TableBlockOf(s, logBlk - (T - kTables));
    }
    if (phys[s] >= m_dev_blocks && (::ActiveDUTMaskGet() & (1u << s))) Fail(ERR_INDEX, LM_HERE, nullptr);
  }
}

uint32_t BBMgr_Qaltrexa_NAND::FindReplacement(uint32_t, uint16_t k, int socket) {
  uint32_t found = 0;
  for (uint32_t b = ReserveStart(); b < m_dev_blocks; ++b) {
    if (Listed(socket, b)) continue;
    if (found++ == k) return b;
  }
  return 0xFFFFFFFFu;
}

void BBMgr_Qaltrexa_NAND::UPDATE_BBT(uint32_t blk, uint8_t* bbt) {
  const uint32_t main = m_mainarea_sz_bytes;
  const uint32_t page = blk / (4 * main);
  if (page >= m_dwBBTPages) Fail(ERR_CONFIG, LM_HERE, "Bad BBT table");
  uint8_t* p = bbt + size_t(page) * m_page_sz_bytes;
  const uint32_t byte = (blk / 4) % main;
  if (m_dev_word_size == 2) {
    // Bits 2(b mod 8) of the 16-bit word holding the byte, high byte first.
    const uint32_t word = byte / 2, bit = 2 * (blk % 8);
    uint8_t& half = p[2 * word + (bit >= 8 ? 0 : 1)];
    half = uint8_t(half & ~(3u << (bit % 8)));
  } else {
    p[byte] = uint8_t(p[byte] & ~(3u << (2 * (blk % 4))));
  }
}

void BBMgr_Qaltrexa_NAND::UPDATE_BBM(uint32_t blk, uint8_t* bbm, uint32_t replacement) {
  const uint32_t main = m_mainarea_sz_bytes;
  const uint32_t page = blk / (main / 2);
  if (page >= BbmPages()) Fail(ERR_CONFIG, LM_HERE, "Bad BBM table");
  uint8_t* p = bbm + size_t(page) * m_page_sz_bytes + (2 * blk) % main;
  const uint32_t v = replacement - ReserveStart();
  if (m_dev_word_size == 2) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
  } else {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
  }
}

void BBMgr_Qaltrexa_NAND::ECC_Hamming_3BYTE(const uint8_t* data, uint8_t* ecc, uint8_t width) {
  ecc::hamming::Hamming3Byte(data, ecc, width);
}

void BBMgr_Qaltrexa_NAND::TablePageEcc(uint8_t* page) {
  uint8_t* spare = page + m_mainarea_sz_bytes;
  const uint32_t chunks = m_mainarea_sz_bytes / 512;
  if (m_dev_word_size == 2) {
    for (uint32_t c = 0; c + 1 < chunks; c += 2) {
      uint8_t e[3], f[3];
      ECC_Hamming_3BYTE(page + 512 * c, e, 2);
      ECC_Hamming_3BYTE(page + 512 * (c + 1), f, 2);
      const uint8_t out[6] = {e[1], e[0], f[0], e[2], f[2], f[1]};
      std::memcpy(spare + kEccAt + 3 * c, out, 6);
    }
  } else {
    for (uint32_t c = 0; c < chunks; ++c) ECC_Hamming_3BYTE(page + 512 * c, spare + kEccAt + 3 * c, 1);
  }
}

void BBMgr_Qaltrexa_NAND::InsertTableMarker(uint32_t blk, uint8_t* page) {
  const uint32_t T = TableEnd();
  const uint8_t* const markers[kTables] = {NFI_MARKER, BBT0_MARKER, BBT1_MARKER, BBM0_MARKER, BBM1_MARKER};
  if (blk + kTables < T || blk >= T) return;
  page[m_mainarea_sz_bytes + 1] = 0x00;
  std::memcpy(page + m_page_sz_bytes - m_wMarkerLen, markers[blk - (T - kTables)], m_wMarkerLen);
}

void BBMgr_Qaltrexa_NAND::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                      ImagePageInfo& info) {
  const uint32_t T = TableEnd();
  if (blk + kTables < T || blk >= T) {
    BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
    return;
  }
  if (page >= m_pages_per_blk) Fail(ERR_INDEX, LM_HERE, nullptr);
  const uint32_t k = blk - (T - kTables);
  const bool map = k >= 3;
  const uint32_t pages = map ? BbmPages() : m_dwBBTPages;
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (page >= pages) {
      bufs[s] = m_BlankPage_p;
      continue;
    }
    uint8_t* p = (map ? m_BBM_p[s] : m_BBT_p[s]) + size_t(page) * m_page_sz_bytes;
    TablePageEcc(p);
    if (page == 0) InsertTableMarker(blk, p);
    bufs[s] = p;
  }
}

bool BBMgr_Qaltrexa_NAND::BadBlocksReadNotify() {
  const bool stop = BadBlockMgr::BadBlocksReadNotify();
  if (!stop) {
    const uint32_t T = TableEnd();
    for (uint32_t b = T - kTables; b < T; ++b) m_flashapi_p->BlockEnableSet(1, b, true);
    for (uint32_t b = m_dev_blocks - m_blk_bad_max; b < m_dev_blocks; ++b) {
      m_flashapi_p->BlockEnableSet(0, b, true);
      m_flashapi_p->BlockEnableSet(1, b, false);
    }
    MapTableGenerate();
  }
  m_flashapi_p->BlockEnableCommit();
  return stop;
}

void BBMgr_Qaltrexa_NAND::MapTableGenerate() {
  if (m_dev_blocks > 8192) Fail(ERR_CONFIG, LM_HERE, "BBM table is larger than one block");
  const uint32_t lastUser = ReserveStart() - 1;  // N - M - 6
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    std::memset(m_BBM_p[s], 0xFF, size_t(BbmPages()) * m_page_sz_bytes);
    std::memset(m_BBT_p[s], 0xFF, size_t(m_dwBBTPages) * m_page_sz_bytes);
    for (uint32_t k = 0; k < m_bad_blk_listed[s]; ++k) {
      BadBlkTable& e = m_bad_blk_list[s][k];
      if (e.block >= m_dev_blocks) continue;
      UPDATE_BBT(e.block, m_BBT_p[s]);
      if (e.block > lastUser) continue;
      const uint32_t r = FindReplacement(e.block, uint16_t(k), s);
      e.second = r;
      UPDATE_BBM(e.block, m_BBM_p[s], r);
    }
  }
}
