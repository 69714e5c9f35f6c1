#include "schemes/vendor/ReservedAreaCore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bbm/ByteOrder.h"
#include "bbm/codec/HammingCodes.h"
#include "bbm/codec/ReserveAreaCodes.h"
#include "platform/ose.h"

namespace rba {

namespace {
constexpr uint32_t kSector = 512, kRsSector = 528;
constexpr uint32_t kCorbeliMagic = 0x817E, kBigMagic = 0x8192A5A7, kRsMagic = 0x8192A5A6;
constexpr uint32_t kCorbeliSpare = 64, kCorbeliEccAt = 6;
const char* const kTableArea = "Not enough blocks for bad block table area %d on DUT%d \n";
const char* const kNoReserve = "Not enough good blocks in the reserved area on DUT%d \n";
const char* const kTooLarge = "Bad block table does not fit its page on DUT%d \n";
const char* const kNoMemory = "No Enough memory allocated\n";

using byteorder::PutBe32;
using byteorder::PutLe;
}  // namespace

ReservedAreaCore::ReservedAreaCore(const Rules& rules, BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_usRBAStart(0),
      m_usRBASize(0),
      m_usUBAStart(0),
      m_last_user_blk(0),
      m_table_p{},
      m_stBadBlkInfo{},
      m_dwBlockMap{},
      m_bbt_blk{0, 0},
      m_zero_page_p(nullptr),
      m_walk_top(0),
      m_walk_lowest(0),
      m_replace_below(0),
      m_table_below(0),
      m_count_below(0),
      m_num_prog(0),
      m_copy{},
      m_rules(rules),
      m_repl{} {}

ReservedAreaCore::~ReservedAreaCore() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_table_p[s]) m_flashapi_p->MemFree(m_table_p[s]);
    if (m_dwBlockMap[s]) m_flashapi_p->MemFree(m_dwBlockMap[s]);
    delete[] m_repl[s];
  }
  if (m_zero_page_p) m_flashapi_p->MemFree(m_zero_page_p);
  ose::dbgprintf("%s", m_rules.texts.dtor);
}

void ReservedAreaCore::PostTotals() const {
  EvtLogPostf("Device Total Blocks=%d, Reserved Area Blocks = %d", int(m_dev_blocks), int(m_usRBASize));
  EvtLogPostf("User Block Start=%d", int(m_usUBAStart));
}

void ReservedAreaCore::Setup() {
  if (m_blk_bad_max > m_usRBASize) m_blk_bad_max = m_usRBASize;
  BadBlockMgr::Initialize();
  if (m_rules.format.copies != Copies::kBlockZero)
    ImageMustReach(m_bbt_blk[0] > m_bbt_blk[1] ? m_bbt_blk[0] : m_bbt_blk[1], "The second table copy",
                   LM_HERE);
  const uint32_t sectors = Sectors();
  const bool fits = Table() == TableFormat::kCorbeli ? m_mainarea_sz_bytes >= kSector
                    : Table() == TableFormat::kRsSectors
                        ? sectors > 0 && m_page_sz_bytes >= sectors * kRsSector
                        : sectors > 0 && m_spare_sz_bytes >= 16 * sectors;
  if (!fits) Fail(ERR_CONFIG, LM_HERE, "Page layout not supported by the bad block table");
  const uint8_t fill = Table() == TableFormat::kCorbeli ? 0xFF : 0x00;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_dwBlockMap[s] == nullptr)
      m_dwBlockMap[s] = static_cast<uint32_t*>(HostAlloc(4 * m_dev_blocks, LM_HERE, kNoMemory));
    std::memset(m_dwBlockMap[s], 0xFF, 4 * size_t(m_dev_blocks));
    if (m_table_p[s] == nullptr)
      m_table_p[s] = static_cast<uint8_t*>(HostAlloc(m_page_sz_bytes, LM_HERE, kNoMemory));
    std::memset(m_table_p[s], fill, m_page_sz_bytes);
    delete[] m_repl[s];
    m_repl[s] = new uint32_t[m_blk_bad_max + 1]();
  }
  if (m_rules.format.other_pages != OtherPages::kImage) {
    if (m_zero_page_p == nullptr) {
      m_zero_page_p = static_cast<uint8_t*>(HostAlloc(
          m_page_sz_bytes, LM_HERE,
          Table() == TableFormat::kRsSectors ? "No enough space for malloc m_PBankpage." : kNoMemory));
    }
    uint8_t* p = m_zero_page_p;
    std::memset(p, 0xFF, m_page_sz_bytes);
    if (Table() == TableFormat::kRsSectors) {
      for (uint32_t i = 0; i < sectors; ++i) std::memset(p + kRsSector * i, 0x00, kSector);
      SectorParity(p);
    } else {
      std::memset(p, 0x00, m_mainarea_sz_bytes);
      SetSpareAreaValues(p, p + m_mainarea_sz_bytes);
    }
  }
}

bool ReservedAreaCore::Listed(int s, uint32_t blk) const {
  for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
    if (m_bad_blk_list[s][i].block == blk) return true;
  return false;
}

bool ReservedAreaCore::Refuse(int s, const char* line) {
  m_flashapi_p->EvtLogPost(line);
  return !m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
}

bool ReservedAreaCore::BadBlocksReadNotify() {
  if (ListChecks()) return true;
  const bool stop = MapBlocks();
  BMPBufferGenerate();
  return stop;
}

bool ReservedAreaCore::MapBlocks() {
  bool stop = false;
  char line[120];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const int label = int(SocketNumChange(uint32_t(s) + 1));
    const BadBlkTable* list = m_bad_blk_list[s];
    const uint32_t n = m_bad_blk_listed[s];
    uint32_t* repl = m_repl[s];
    BadBlkInfo& info = m_stBadBlkInfo[s];
    info.magic = Table() == TableFormat::kCorbeli     ? kCorbeliMagic
                 : Table() == TableFormat::kRsSectors ? kRsMagic
                                                      : kBigMagic;
    if (m_rules.texts.block0_line && Listed(s, 0)) {
      std::snprintf(line, sizeof line, "0 block is bad block on DUT%d \n", label);
      stop = Refuse(s, line) || stop;
    }
    uint32_t count = 0;
    if (m_rules.format.count == Count::kListedBelow)
      for (uint32_t i = 0; i < n; ++i) count += list[i].block < m_count_below ? 1u : 0u;
    // Replacements from the top candidate down; bad candidates are passed.
    std::fill(repl, repl + n, 0u);
    int64_t c = m_walk_top;
    bool outOfReserve = false;
    for (uint32_t k = 0; k < n; ++k) {
      if (list[k].block >= m_replace_below) continue;
      while (c >= m_walk_lowest && Listed(s, uint32_t(c))) {
        ++count;
        --c;
      }
      if (c < m_walk_lowest) {
        outOfReserve = true;
        break;
      }
      repl[k] = uint32_t(c--);
      if (m_rules.format.count == Count::kReplaced) ++count;
    }
    info.dwBadBlkCnt = count;
    info.dwReDirectBlkIdx = c < 0 ? 0 : uint32_t(c);
    if (outOfReserve) {
      std::snprintf(line, sizeof line, kNoReserve, label);
      stop = Refuse(s, line) || stop;
    }
    uint32_t entries = 0;
    for (uint32_t i = 0; i < n; ++i) entries += list[i].block < m_table_below ? 1u : 0u;
    const uint32_t room = Table() == TableFormat::kCorbeli     ? (m_mainarea_sz_bytes - 4) / 4
                          : Table() == TableFormat::kRsSectors ? (Sectors() * kSector - 12) / 8
                                                               : (m_mainarea_sz_bytes - 12) / 8;
    if (entries > room) {
      std::snprintf(line, sizeof line, kTooLarge, label);
      stop = Refuse(s, line) || stop;
    }

    // The map.
    uint32_t* map = m_dwBlockMap[s];
    auto physOf = [&](uint32_t b) {
      for (uint32_t i = 0; i < n; ++i)
        if (list[i].block == b && repl[i] != 0) return repl[i];
      return b;
    };
    for (uint32_t v = 0; v < m_dev_blocks; ++v) {
      const uint32_t b = m_rules.format.shift_one ? (v + 1 < m_dev_blocks ? v + 1 : v) : v;
      map[v] = physOf(b);
    }

    // The table copies.
    uint32_t& t1 = m_copy[s][0];
    uint32_t& t2 = m_copy[s][1];
    switch (m_rules.format.copies) {
      case Copies::kFixed: {
        t1 = m_dev_blocks == 2048 || m_dev_blocks == 4096 ? m_dev_blocks - 2 : 1022;
        t2 = t1 + 1;
        for (uint32_t t : {t1, t2})
          if (Listed(s, t)) {
            std::snprintf(line, sizeof line, kTableArea, label, label);
            stop = Refuse(s, line) || stop;
          }
        break;
      }
      case Copies::kLowestHighest: {
        t1 = t2 = m_bbt_blk[0];
        while (t1 + 2 <= m_usRBAStart && Listed(s, t1)) ++t1;
        uint32_t b = m_usRBAStart - 1;
        while (b > t1 && Listed(s, b)) --b;
        t2 = b;
        if (t1 + 2 > m_usRBAStart || t1 == t2) Fail(ERR_CONFIG, LM_HERE, ".");
        ose::dbgprintf("%d ==> %d\n", int(m_bbt_blk[0]), int(t1));
        ose::dbgprintf("%d ==> %d\n", int(m_bbt_blk[1]), int(t2));
        break;
      }
      case Copies::kFirstAboveBelow: {
        t1 = m_bbt_blk[0];
        while (t1 < m_bbt_blk[1] && Listed(s, t1)) ++t1;
        t2 = m_bbt_blk[1];
        while (Listed(s, t2)) {
          --t2;
          if (t2 <= t1) {
            std::snprintf(line, sizeof line, kTableArea, label, label);
            stop = Refuse(s, line) || stop;
            break;
          }
        }
        break;
      }
      case Copies::kBlockZero:
        t1 = t2 = 0;
        break;
    }
    if (m_rules.format.copies == Copies::kBlockZero) {
      map[0] = 0;
    } else {
      map[m_bbt_blk[0]] = t1;
      map[m_bbt_blk[1]] = t2;
    }
  }
  return stop;
}

void ReservedAreaCore::BMPBufferGenerate() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_list[s];
    const uint32_t n = m_bad_blk_listed[s];
    const BadBlkInfo& info = m_stBadBlkInfo[s];
    uint8_t* p = m_table_p[s];
    if (Table() == TableFormat::kCorbeli) {
      std::memset(p, 0xFF, m_page_sz_bytes);
      p[0] = 0x81;
      p[1] = 0x7E;
      PutLe(p + 2, info.dwBadBlkCnt, 2);
      uint32_t at = 4;
      for (uint32_t i = 0; i < n && at + 4 <= m_mainarea_sz_bytes; ++i)
        if (list[i].block < m_table_below) {
          PutLe(p + at, list[i].block, 2);
          PutLe(p + at + 2, m_repl[s][i], 2);
          at += 4;
        }
      SetSpareAreaValues(p, p + m_mainarea_sz_bytes);
      continue;
    }
    // The words, big-endian in the page, or little-endian in the sectors.
    const bool rs = Table() == TableFormat::kRsSectors;
    const uint32_t room = rs ? Sectors() * kSector : m_mainarea_sz_bytes;
    uint8_t* image = rs ? new uint8_t[room]() : p;
    std::memset(p, 0x00, m_mainarea_sz_bytes);
    std::memset(p + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
    auto put = [&](uint32_t at, uint32_t v) {
      if (rs)
        PutLe(image + at, v, 4);
      else
        PutBe32(image + at, v);
    };
    put(0, info.magic);
    put(4, info.dwBadBlkCnt);
    put(8, info.dwReDirectBlkIdx);
    uint32_t at = 12;
    for (uint32_t i = 0; i < n && at + 8 <= room; ++i)
      if (list[i].block < m_table_below) {
        put(at, list[i].block);
        put(at + 4, m_repl[s][i]);
        at += 8;
      }
    if (rs) {
      std::memset(p, 0xFF, m_page_sz_bytes);
      for (uint32_t i = 0; i < Sectors(); ++i) std::memcpy(p + kRsSector * i, image + kSector * i, kSector);
      delete[] image;
      SectorParity(p);
    } else {
      SetSpareAreaValues(p, p + m_mainarea_sz_bytes);
    }
  }
}

void ReservedAreaCore::SetSpareAreaValues(uint8_t* page, uint8_t* spare) const {
  if (Table() == TableFormat::kCorbeli) {
    uint8_t img[kCorbeliSpare];
    std::memset(img, 0xFF, sizeof img);
    ecc::hamming::AddressParity3(page, img + kCorbeliEccAt);
    std::memcpy(spare, img, std::min<uint32_t>(m_spare_sz_bytes, kCorbeliSpare));
    return;
  }
  for (uint32_t i = 0; i < Sectors(); ++i) {
    uint8_t* sp = spare + 16 * i;
    if (Table() == TableFormat::kBchM14) {
      uint8_t msg[521];
      std::memcpy(msg, page + kSector * i, kSector);
      std::memcpy(msg + kSector, sp, 9);
      ecc::rba::Bch4M14Spare(msg, sp + 9);
    } else {
      ecc::rba::Bch4M13Sector(page + kSector * i, sp + 9);
    }
  }
}

void ReservedAreaCore::SectorParity(uint8_t* page) const {
  for (uint32_t i = 0; i < Sectors(); ++i) {
    uint8_t* sec = page + kRsSector * i;
    std::memset(sec + kSector, 0xFF, 6);
    ecc::rba::Rs10Sector(sec, sec + kSector + 6);
  }
}

void ReservedAreaCore::BlockNumTranslate(uint32_t log, uint32_t phys[4]) {
  if (log >= m_dev_blocks) Fail(ERR_INDEX, LM_HERE, nullptr);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_dwBlockMap[s] ? m_dwBlockMap[s][log] : log;
}

bool ReservedAreaCore::IsTableBlock(uint32_t blk) const {
  return m_rules.format.copies == Copies::kBlockZero ? blk == 0 : blk == m_bbt_blk[0] || blk == m_bbt_blk[1];
}

void ReservedAreaCore::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                   ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  if (!IsTableBlock(blk)) return;
  if (page == 0) {
    ose::dbgprintf("Map Block = %d\n", int(blk));
    mode = DM_SOCKET_BUFFERS;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = m_table_p[s];
  } else if (m_zero_page_p != nullptr) {
    mode = DM_IMAGE_PAGE;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = m_zero_page_p;
  }
}

}  // namespace rba
