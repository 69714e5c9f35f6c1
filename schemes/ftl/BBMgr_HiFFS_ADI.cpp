/*
 * Places an image on a flash device and builds the HiFFS map table that records where its bad
 * blocks went. Once the bad-block lists are read, BadBlocksReadNotify turns them into per-socket
 * results: the boot map, the physical blocks of the map copies, and the table itself.
 * BlockNumTranslate reads the first two and the second field of the lists, while PageDataGet cuts
 * the table into pages and adds their codes. Initialize must come first, since it fixes the block
 * ranges and sizes the buffers.
 */
#include "schemes/ftl/BBMgr_HiFFS_ADI.h"

#include <algorithm>

#include "bbm/codec/HammingCodes.h"
#include "platform/ose.h"
#include "schemes/ftl/HiffsMapSector.h"

BB_SCHEME_CLASS("ADI With HiFFS System", BBMgr_ADI_HiFFS, 163)

namespace {
constexpr uint32_t kBootArea = 8;
constexpr uint32_t kSpareMetaBytes = 16;  // spare bytes the map pages set
constexpr uint8_t kSpareCodes[16] = {0x07, 0x13, 0x23, 0x31, 0x25, 0x29, 0x0E, 0x16,
                                     0x26, 0x1A, 0x19, 0x38, 0x32, 0x1C, 0x0D, 0x2C};

// Folds the upper part onto the lower until bit 0 is the XOR of all 32 bits; 0x0B has three ones
// and gives 1.
unsigned Parity(uint32_t v) {
  v ^= v >> 16;
  v ^= v >> 8;
  v ^= v >> 4;
  v ^= v >> 2;
  v ^= v >> 1;
  return v & 1u;
}
}  // namespace

BBMgr_ADI_HiFFS::BBMgr_ADI_HiFFS(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwRBAStart(0),
      m_dwRBASize(0),
      m_dwUserBlocks(0),
      m_dwPageBytes(0),
      m_dwBMPEntries(0),
      m_dwBootBlocks(0),
      m_dwBootCodeBlocks(0),
      m_dwHiFFSVersion(0) {
  ose::dbgprintf("BBMgr_ADI_HiFFS::ctor\n");
}

BBMgr_ADI_HiFFS::~BBMgr_ADI_HiFFS() { ose::dbgprintf("BBMgr_ADI_HiFFS: dtor\n"); }

void BBMgr_ADI_HiFFS::Initialize() {
  ose::dbgprintf("BBMgr_ADI_HiFFS::Initialize\n");
  BadBlockMgr::Initialize();
  SFValueGetPrivate("HiFFS Version", &m_dwHiFFSVersion, LM_HERE);
  if (m_dwHiFFSVersion == 0) m_dwHiFFSVersion = 2;
  SFValueGetPrivate("BootCode SizeBlock", &m_dwBootCodeBlocks, LM_HERE);
  // The boot map covers the boot area only.
  if (m_dwBootCodeBlocks > kBootArea) Fail(ERR_CONFIG, LM_HERE, "BootCode SizeBlock exceeds the boot area");
  m_dwBootBlocks = kBootArea;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_bad_blk_listed[s] = 0;

  m_dwPageBytes = (m_page_size + m_spare_size) * m_dev_word_size;
  const uint32_t M = m_dwHiFFSVersion;
  // Checked before the subtraction (and before the tables are sized by it).
  if (uint64_t(m_blk_bad_max) + M >= m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "RBA area exceeds device size.");
  if (m_mainarea_sz_bytes < hiffs::kSectorBytes || m_spare_sz_bytes < kSpareMetaBytes)
    Fail(ERR_CONFIG, LM_HERE, "Page too small for the map table");
  m_dwBMPEntries = m_blk_bad_max + M;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_pBMPBuf[s].assign(m_dwBMPEntries, 0xFFFFFFFFu);
    m_pBootBlkMap[s].assign(kBootArea, 0xFFFFFFFFu);
    m_pPageBuf[s].assign(m_dwPageBytes, 0xFF);
    m_pMapBlk[s].assign(M, 0xFFFFFFFFu);
  }
  m_pBlankPage.assign(m_dwPageBytes, 0xFF);

  m_dwRBASize = m_blk_bad_max + M;
  // Entry e of the map table describes physical block m_dwRBAStart + e. With 1024 device blocks,
  // 20 allowed bad blocks and M = 2, the RBA has 22 blocks and starts at 1002.
  m_dwRBAStart = m_dev_blocks - m_dwRBASize;
  if (m_img_blocks > m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "Image blks exceed device blks");
  // The map-table copies follow the user blocks, which follow the boot area.
  if (m_img_blocks < uint64_t(m_dwRBASize) + kBootArea)
    Fail(ERR_CONFIG, LM_HERE, "Image blks too few for the boot area and the RBA area");
  m_dwUserBlocks = m_img_blocks - m_dwRBASize;
  ImageMustReach(m_dwUserBlocks + M - 1, "The last map block", LM_HERE);

  for (uint32_t b = m_dwBootCodeBlocks; b < kBootArea; ++b) m_flashapi_p->BlockEnableSet(1, b, false);
  m_flashapi_p->BlockEnableCommit();
  for (uint32_t b = m_dwUserBlocks; b < m_dwUserBlocks + M; ++b) {
    m_flashapi_p->BlockEnableSet(1, b, true);
    m_flashapi_p->BlockEnableSet(0, b, true);
    ose::dbgprintf("%d block of Map Blocks sets enabled for program\n", int(b));
  }
  m_flashapi_p->BlockEnableCommit();
}

// Map blocks get their spare area programmed even when m_spare_prog is off, because their codes
// are stored there.
uint32_t BBMgr_ADI_HiFFS::NumWordsProgPerPageGet(uint32_t blk, uint32_t) {
  return m_spare_prog || blk >= m_dwUserBlocks ? m_page_size + m_spare_size : m_page_size;
}

bool BBMgr_ADI_HiFFS::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  // A failing socket does not end the loop, so the others are still checked; a false answer from
  // SocketFailNotify is what stops the run. With 6 boot-code blocks, two bad blocks among 1..7 are
  // tolerated and a third is reported.
  bool stop = false;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t inBoot = 0;
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
      if (m_bad_blk_list[s][i].block > 0 && m_bad_blk_list[s][i].block < kBootArea) ++inBoot;
    if (inBoot > kBootArea - m_dwBootCodeBlocks) {
      EvtLogPostf(
          "There are too many bad blocks in boot partition on the device need:%d blocks of padding on DUT%d "
          "\n",
          int(kBootArea - m_dwBootCodeBlocks), int(SocketNumChange(uint32_t(s) + 1)));
      if (!m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1)) stop = true;
    }
  }
  if (stop) return true;
  BootLoaderBlockMapGenerate();
  return BMPBufferGenerate();
}

void BBMgr_ADI_HiFFS::BootLoaderBlockMapGenerate() {
  ose::dbgprintf("BBMgr_ADI_HiFFS::BootLoaderBlockMapGenerate()\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint32_t i = 0; i < kBootArea; ++i) m_pBootBlkMap[s][i] = SkipWalkSocket(s, i, 0);
}

// Rebuilds the tables from the bad-block lists and sets the second fields that BlockNumTranslate
// follows. The shifting of map blocks and the early end of the replacement loop both rely on lists
// in ascending block order.
bool BBMgr_ADI_HiFFS::BMPBufferGenerate() {
  ose::dbgprintf("BBMgr_ADI_HiFFS::BMPBufferGenerate()\n");
  const uint32_t M = m_dwHiFFSVersion, rs = m_dwRBAStart, top = m_dev_blocks - 1;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    std::vector<uint32_t>& bmp = m_pBMPBuf[s];
    std::fill(bmp.begin(), bmp.end(), hiffs::kFree);
    // Writes outside the table are dropped, so e may run below 0 when the entries are used up.
    auto set = [&](int64_t e, uint32_t v) {
      if (e >= 0 && e < int64_t(bmp.size())) bmp[size_t(e)] = v;
    };
    BadBlkTable* list = m_bad_blk_list[s];
    const uint32_t n = m_bad_blk_listed[s];
    // Every bad RBA block, whether or not the walks below reach it: the
    // target must never take one for a free spare.
    for (uint32_t i = 0; i < n; ++i)
      if (list[i].block >= rs) set(int64_t(list[i].block) - rs, hiffs::kBad);
    // Map-table blocks: the first M good blocks of the RBA.
    std::vector<uint32_t>& cand = m_pMapBlk[s];
    for (uint32_t m = 0; m < M; ++m) cand[m] = rs + m;
    // A bad candidate and those after it move up one block. Candidates 1002 and 1003 with both
    // blocks bad become 1003 and 1004, then 1004 and 1005.
    for (uint32_t i = 0; i < n; ++i)
      for (uint32_t m = 0; m < M; ++m)
        if (cand[m] == list[i].block) {
          set(int64_t(list[i].block) - rs, hiffs::kBad);
          for (uint32_t k = m; k < M; ++k) ++cand[k];
          break;
        }
    for (uint32_t m = 0; m < M; ++m) set(int64_t(cand[m]) - rs, hiffs::kMapBlock);
    // Replacements from the top down; bad top blocks are marked and passed.
    int64_t e = int64_t(m_dwBMPEntries) - 1;
    uint32_t boot = 0, skipped = 0;
    // Boot blocks have their own map, so l - boot counts the replacements handed out so far. With
    // top 1023, a 22-entry table and bad blocks 5, 100 and 1023, block 5 is passed over; for 100
    // the candidate 1023 is bad, so entry 21 becomes kBad and 100 goes to 1022, recorded in entry
    // 20.
    for (uint32_t l = 0; l < n && list[l].block <= m_dev_blocks - m_blk_bad_max; ++l) {
      const uint32_t b = list[l].block;
      if (b < kBootArea) {
        ++boot;
        continue;
      }
      // Walking the list downwards lets one pass step over a run of bad blocks, as a skip lowers
      // the candidate to meet the next lower list entry.
      for (uint32_t j = n; j-- > 0;)
        if (int64_t(top) - (l - boot) - skipped == int64_t(list[j].block)) {
          set(e--, hiffs::kBad);
          ++skipped;
        }
      list[l].second = top - (l - boot) - skipped;
      if (b < m_dev_blocks - m_blk_bad_max) set(e--, b);
    }
  }
  return false;
}

void BBMgr_ADI_HiFFS::BlockNumTranslate(uint32_t log, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (log < kBootArea) {
      phys[s] = m_pBootBlkMap[s][log];
    } else if (log >= m_dwUserBlocks && log - m_dwUserBlocks < m_dwHiFFSVersion) {
      phys[s] = m_pMapBlk[s][log - m_dwUserBlocks];
      ose::dbgprintf("map blk = %d, translated_block_nums = %d\n", int(log), int(phys[s]));
    } else {
      phys[s] = log;
      for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
        if (m_bad_blk_list[s][i].block == log) {
          phys[s] = m_bad_blk_list[s][i].second;
          ose::dbgprintf("skt : %d bad blk = %d, translated_block_nums = %d\n", s, int(log), int(phys[s]));
          break;
        }
    }
  }
}

// User blocks take their pages from the base class, map blocks are built here. The pointers handed
// out for table pages lead into member buffers that the next table page overwrites, so they must
// be used before then.
void BBMgr_ADI_HiFFS::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                  ImagePageInfo& info) {
  if (blk < m_dwUserBlocks) {
    BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
    return;
  }
  const uint32_t m = blk - m_dwUserBlocks;
  if (m >= m_dwHiFFSVersion)
    AssertFail(LM_HERE, "assert failed: bmp_copy < MAP_TABLE_NUM_BLOCKS && bmp_copy >= 0");
  if (page >= m_pages_per_blk) Fail(ERR_INDEX, LM_HERE, nullptr);
  if (uint64_t(page) * hiffs::kSlots >= m_dwBMPEntries) {
    mode = DM_IMAGE_PAGE;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = m_pBlankPage.data();
    return;
  }
  const uint32_t pages = (m_dwBMPEntries + hiffs::kSlots - 1) / hiffs::kSlots;
  // With 250 entries a copy has 3 table pages, so page 2 of copy 1 gets sequence 2 + 1 * 3 = 5 and
  // holds the last 10 entries, from 240 on.
  const uint32_t seq = page + m * pages, first = page * hiffs::kSlots;
  ose::dbgprintf("map blk = %d, dwSequence = %d\n", int(blk), int(seq));
  const bool swap = m_dev_word_size == 2 && !m_flashapi_p->OptionFlagGet(8);
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* p = m_pPageBuf[s].data();
    std::fill(m_pPageBuf[s].begin(), m_pPageBuf[s].end(), 0xFF);
    hiffs::MapSectorWrite(p, seq, page, m_pBMPBuf[s].data() + first,
                          std::min(hiffs::kSlots, m_dwBMPEntries - first));
    // The codes are computed on the unswapped page; a swap afterwards covers main and spare bytes
    // together.
    SetSpareAreaValues(p, p + m_mainarea_sz_bytes);
    if (swap) SwapEndianBuff(p, m_dwPageBytes, 2);
    bufs[s] = p;
  }
}

// The fill must come first because ECC_SpareGen reads spare bytes 2..7. They are still 0xFF at
// that point, so its three bytes come out as 0xFF, 0xFF and 0x00.
void BBMgr_ADI_HiFFS::SetSpareAreaValues(uint8_t* main, uint8_t* spare) const {
  for (uint32_t i = 0; i < kSpareMetaBytes; ++i) spare[i] = 0xFF;
  MakeECC(main, spare + 8);
  uint8_t code[3];
  ECC_SpareGen(spare + 2, code);
  spare[11] = code[0];
  spare[12] = code[1];
  spare[14] = code[2];
}

void BBMgr_ADI_HiFFS::MakeECC(const uint8_t* data512, uint8_t* ecc3) const {
  ecc::hamming::BitPairs512(data512, ecc3, m_dev_word_size == 2);
}

// The first two output bytes cover spare6[0..3], while the third counts the zero bits of all six.
// For 01 00 00 00 00 00 the result is ~0x07 = 0xF8, ~0x23 = 0xDC and 47.
void BBMgr_ADI_HiFFS::ECC_SpareGen(const uint8_t* spare6, uint8_t* out3) {
  const uint32_t w =
      uint32_t(spare6[0]) | uint32_t(spare6[1]) << 8 | uint32_t(spare6[2]) << 16 | uint32_t(spare6[3]) << 24;
  uint8_t x = 0;
  // Bits j and j + 16 share a code and cancel when both are set; the separate parities of the two
  // half words in b1 tell the halves apart.
  for (int j = 0; j < 32; ++j)
    if ((w >> j) & 1u) x ^= kSpareCodes[j % 16];
  out3[0] = uint8_t(~x);
  const unsigned p = Parity(w);
  const uint8_t b1 = uint8_t(p | p << 1 | Parity(w & 0xFFFFu) << 5 | Parity(w >> 16) << 4);
  out3[1] = uint8_t(~b1);
  unsigned zeros = 0;
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 8; ++k) zeros += ((spare6[i] >> k) & 1u) ? 0u : 1u;
  out3[2] = uint8_t(zeros);
}

// Other units leave the buffer unchanged, as does a tail shorter than one unit: with unit 2, 01 02
// 03 becomes 02 01 03.
void BBMgr_ADI_HiFFS::SwapEndianBuff(uint8_t* buf, uint32_t bytes, uint32_t unit) {
  if (unit != 2 && unit != 4) return;
  for (uint32_t i = 0; i + unit <= bytes; i += unit) std::reverse(buf + i, buf + i + unit);
}
