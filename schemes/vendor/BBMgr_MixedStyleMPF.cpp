/*
 * Places an image on a partitioned device and supplies the page data for each socket. Initialize
 * turns the features into arrays indexed by partition, and FindPartition is the lookup that
 * placement, page data and reading share. The bad-block list drives both sides: BlockNumTranslate
 * steers data around listed blocks, while PageDataGet packs the same list into table pages. On the
 * way back BB_InitialHandleBBMark clears the results, BB_TableQueryPage names the pages,
 * BB_TableAnalyzeResult merges what they hold, and BB_GetBadBlockInfo hands the outcome over only
 * when it is complete.
 */
#include "schemes/vendor/BBMgr_MixedStyleMPF.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bbm/codec/TableCopyCodes.h"
#include "platform/ose.h"

BB_SCHEME_CLASS("Mixed style Multiple Partition", BBMgr_MixedStyleMPF, 156)

const char BBMgr_MixedStyleMPF::m_sSignature[2][5] = {"Bbt0", "1tbB"};

namespace {
// These are the numbers given in the features. Another number passes Initialize and fails in the
// default case of BlockNumTranslate.
enum Style : uint32_t { kNone = 0, kSkip = 1, kMapSkip = 2, kMapNone = 3 };
bool TableStyle(uint32_t style) { return style == kMapSkip || style == kMapNone; }
}  // namespace

BBMgr_MixedStyleMPF::BBMgr_MixedStyleMPF(BB_SCHEME_CTOR_PARAMS) : BadBlockMgr(BB_SCHEME_CTOR_ARGS) {
  ose::dbgprintf("BBMgr_MixedStyleMPF: construct\n");
}

BBMgr_MixedStyleMPF::~BBMgr_MixedStyleMPF() {
  ose::dbgprintf("BBMgr_MixedStyleMPF: dtor\n");
  for (uint8_t*& p : m_TableBuf_p) {
    if (p) m_flashapi_p->MemFree(p);
    p = nullptr;
  }
  for (uint8_t** p : {&m_BadBlockInfo_p, &m_ImgPage_p, &m_SectorRead_p}) {
    if (*p) m_flashapi_p->MemFree(*p);
    *p = nullptr;
  }
}

// Asked before a partition's ranges are used, because an absent start is stored as 0xFFFFFFFF and
// would give meaningless ranges. The end is not tested here.
bool BBMgr_MixedStyleMPF::IsPartitionUsed(uint32_t p) const {
  return p < kPartitions && m_dwDevicePartitionStartBlock[p] != kAbsent &&
         m_dwDevicePartitionLength[p] != 0 && m_dwDevicePartitionLength[p] != kAbsent;
}

// Takes a block number of the image and returns the first partition whose data hold it, so the
// lower partition wins an overlap, or kNoPartition when none does.
int BBMgr_MixedStyleMPF::FindPartition(int block) {
  const uint64_t b = uint32_t(block);
  for (uint32_t p = 0; p < kPartitions; ++p) {
    if (!IsPartitionUsed(p)) continue;
    const uint64_t start = m_dwDevicePartitionStartBlock[p], end = m_dwDevicePartitionEndBlock[p];
    const uint64_t length = m_dwDevicePartitionLength[p], first = m_dwDataFileStartBlock[p];
    // A partition moved by a NO PADDING one below it is found by its image
    // range alone: its data start below its first block.
    const bool moved = first != start;
    if (!moved && (b < start || b > end)) continue;
    // Style 2 data are numbered by the partition's last blocks: with start 10, end 19 and length 6
    // they are blocks 14 to 19. The other styles count from the data start, here 10 to 15.
    if (m_dwPartitionStyle[p] == kMapSkip) {
      if (end >= length && b > end - length && b <= end) return int(p);
    } else if (b >= first && b < first + length) {
      return int(p);
    }
  }
  return int(kNoPartition);
}

int BBMgr_MixedStyleMPF::TablePartition() const {
  for (uint32_t p = 0; p < kPartitions; ++p)
    if (IsPartitionUsed(p) && TableStyle(m_dwPartitionStyle[p])) return int(p);
  return -1;
}

// BlockNumTranslate and PageDataGet both ask this: one swaps the place, the other the data. A swap
// on one side alone would put contents into the wrong block.
bool BBMgr_MixedStyleMPF::Exchanging() const {
  const int op = *m_flashapi_p->CurrentOpGet();
  // Block 0 in no partition is never programmed: its turn would not come,
  // and the table block's turn would ask for it.  The blocks keep their
  // places then.
  return m_BBMapBlock != -1 && (op == 3 || op == 10) && m_bBlock0Placed;
}

bool BBMgr_MixedStyleMPF::Listed(int s, uint32_t blk) const {
  for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
    if (m_bad_blk_list[s][i].block == blk) return true;
  return false;
}

// The order matters: all partitions are read first, then the data starts are shifted, and only
// then can FindPartition be used to enable blocks and to pick the table block.
void BBMgr_MixedStyleMPF::Initialize() {
  ose::dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
  BadBlockMgr::Initialize();
  FlashProgAPI* host = m_flashapi_p;
  m_BBMapBlock = -1;
  for (uint8_t*& p : m_TableBuf_p)
    if (p == nullptr) p = static_cast<uint8_t*>(HostAlloc(m_page_tot_sz_bytes, LM_HERE));
  if (m_ImgPage_p == nullptr) m_ImgPage_p = static_cast<uint8_t*>(HostAlloc(m_page_tot_sz_bytes, LM_HERE));

  char name[64];
  auto get = [&](const char* fmt, uint32_t n, uint32_t* v) {
    std::snprintf(name, sizeof name, fmt, int(n));
    return host->SFValueGet(name, v);
  };
  for (uint32_t p = 0; p < kPartitions; ++p) {
    const uint32_t n = p + 1;
    uint32_t v = 0, attr = 0;
    m_bNoPadding[p] = false;
    m_dwDevicePartitionStartBlock[p] = get("QMP Partition %d Start", n, &v) ? v : kAbsent;
    m_dwDevicePartitionEndBlock[p] = get("QMP Partition %d End", n, &v) ? v : kAbsent;
    m_dwDevicePartitionLength[p] = get("QMP Partition %d Length", n, &v) ? v : 0;
    m_dwDataFileStartBlock[p] = m_dwDevicePartitionStartBlock[p];
    const bool hasAttr = get("QMP Partition %d Attribute", n, &attr);
    const uint32_t start = m_dwDevicePartitionStartBlock[p], end = m_dwDevicePartitionEndBlock[p];
    const uint32_t length = m_dwDevicePartitionLength[p];

    // An explicit Style feature wins and leaves NO PADDING off. Otherwise the attribute's low byte
    // gives both, bit 7 being NO PADDING, unless it is 0xFF. For example, 0x00140081 means style 1
    // without padding and, from its upper half, 20 bad blocks allowed.
    if (get("QMP Partition %d Style", n, &v) && v != kAbsent) {
      m_dwPartitionStyle[p] = v;
    } else if (hasAttr && (attr & 0xFF) != 0xFF) {
      m_dwPartitionStyle[p] = attr & 0x7F;
      m_bNoPadding[p] = (attr & 0x80) != 0;
    } else {
      m_dwPartitionStyle[p] = kSkip;
    }

    // The defaults follow the style. For blocks 100 to 103, style 0 allows 3 bad blocks, style 3
    // allows 2, which leaves two good ones, and a skipping style with length 3 allows 1, its spare
    // block.
    if (get("QMP Partition %d maxBB", n, &v) && v != kAbsent) {
      m_dwPartitionMaxBB[p] = v;
    } else if (hasAttr && (attr >> 16) != 0xFFFF) {
      m_dwPartitionMaxBB[p] = attr >> 16;
    } else if (m_dwPartitionStyle[p] == kNone) {
      m_dwPartitionMaxBB[p] = end - start;
    } else if (m_dwPartitionStyle[p] == kMapNone) {
      m_dwPartitionMaxBB[p] = end == start ? 0 : end - start - 1;
    } else {
      m_dwPartitionMaxBB[p] = end - start - length + 1;
    }
  }

  // With NO PADDING the image omits the partition's spare blocks, so the data of each partition
  // that starts higher move down by that gap, and several gaps add up. Blocks 0 to 9 with length 8
  // leave a gap of 2: the partition starting at block 10 takes its data from image block 8.
  for (uint32_t j = 0; j < kPartitions; ++j) {
    if (!IsPartitionUsed(j) || !m_bNoPadding[j]) continue;
    const uint32_t gap =
        m_dwDevicePartitionEndBlock[j] - m_dwDevicePartitionStartBlock[j] - m_dwDevicePartitionLength[j] + 1;
    for (uint32_t k = 0; k < kPartitions; ++k)
      if (IsPartitionUsed(k) && m_dwDevicePartitionStartBlock[k] > m_dwDevicePartitionStartBlock[j])
        m_dwDataFileStartBlock[k] -= gap;
  }

  for (uint32_t p = 0; p < kPartitions; ++p) {
    if (!IsPartitionUsed(p)) continue;
    const uint32_t end = m_dwDevicePartitionEndBlock[p];
    if (end > m_dev_blocks && end != kAbsent)
      Fail(ERR_CONFIG, LM_HERE, "Partition End Address exceeds device size.");
    EvtLogPostf(
        "Partition#%d: start = 0x%X, end = 0x%X, length = 0x%X, (datafile start = #%d) %sstyle = 0x%X, "
        "maxBB = #%d [IN BLOCK]\n",
        int(p), unsigned(m_dwDevicePartitionStartBlock[p]), unsigned(end),
        unsigned(m_dwDevicePartitionLength[p]), int(m_dwDataFileStartBlock[p]),
        m_bNoPadding[p] ? "NO PADDING " : "", unsigned(m_dwPartitionStyle[p]), int(m_dwPartitionMaxBB[p]));
  }
  host->EvtLogPost(
      "style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not supportted!\n");

  // Blocks of no partition are switched off, table blocks are switched on, and blocks of the other
  // styles keep their setting. The loop ascends, so m_BBMapBlock ends as the last table block
  // within the image.
  for (uint32_t b = 0; b < NumBlocksProgGet(); ++b) {
    const int p = FindPartition(int(b));
    if (p == int(kNoPartition)) {
      host->BlockEnableSet(1, b, false);
    } else if (TableStyle(m_dwPartitionStyle[p])) {
      m_BBMapBlock = long(b);
      ose::dbgprintf("Found BBMAP block, setting program flag for block #%d\n", int(b));
      host->BlockEnableSet(1, b, true);
    }
  }
  host->BlockEnableCommit();
  m_bBlock0Placed = FindPartition(0) != int(kNoPartition);
  // The table copies go into every block of the table partitions, the last
  // one taking block 0's turn.
  if (m_BBMapBlock != -1) ImageMustReach(uint32_t(m_BBMapBlock), "The last table block", LM_HERE);

  if (m_BadBlockInfo_p == nullptr) {
    m_BadBlockInfo_p = static_cast<uint8_t*>(host->MemAlloc(m_dev_blocks));
    if (m_BadBlockInfo_p == nullptr) AssertFail(LM_HERE, "assert failed: m_BadBlockInfo_p");
  }
  if (m_dev_width_bits == 16)
    host->EvtLogPost(
        "Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping function "
        "under "
        "16bit mode.\n");

  // One table byte describes four blocks, so a page covers four times its main-area bytes. With
  // 2048 bytes that is 8192 blocks: a device of 8192 needs 1 page per copy, one of 8193 needs 2.
  const uint32_t perCopy = 4 * m_mainarea_sz_bytes;
  m_BBTablepagesPerBlock = perCopy == 0 ? 0 : long((uint64_t(m_dev_blocks) + perCopy - 1) / perCopy);
  const int tp = TablePartition();
  m_BBTablepages = tp < 0 ? 0 : m_BBTablepagesPerBlock * long(m_dwDevicePartitionLength[tp]);
  if (m_SectorRead_p == nullptr && m_BBTablepagesPerBlock != 0)
    m_SectorRead_p = static_cast<uint8_t*>(
        HostAlloc(uint32_t(MAX_SOCKET_NUM * m_BBTablepagesPerBlock * Sectors()) + 1, LM_HERE));
  ose::dbgprintf("m_BBTablepagesPerBlock = #%d, m_BBTablepages = #%d\n", int(m_BBTablepagesPerBlock),
                 int(m_BBTablepages));
  EvtLogPostf("BB Mark Location = #%d, m_bbmarkmask = 0x%X\n",
              (int(m_page_tot_sz_bytes / kSectorBytes * kSectorBytes) - 15 - int(m_mainarea_size)) /
                  int(m_dev_word_size),
              0xFF00u);
}

// Finds the good block that lies as far below the end, counted in good blocks, as blk does. Each
// round counts the bad blocks in the range just covered, moves down by that many and then looks
// only at the newly covered blocks, until a range has none. With end 19 and blocks 18 and 16 bad,
// block 17 moves to 16 and then to 15, the third good block from the end. The count relies on a
// bad block being listed once.
void BBMgr_MixedStyleMPF::Skip_Rev(uint32_t blk, uint32_t phys[4], uint32_t end) {
  const uint32_t active = ::ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    int64_t x = blk, hi = end;
    for (;;) {
      uint32_t k = 0;
      for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
        const int64_t b = m_bad_blk_list[s][i].block;
        if (b >= x && b <= hi) ++k;
      }
      if (k == 0) break;
      hi = x - 1;
      x -= k;
    }
    // A walk below block 0 wraps past the device.
    phys[s] = x < 0 ? 0xFFFFFFFFu : uint32_t(x);
    if (phys[s] >= m_dev_blocks && (active & (1u << s))) Fail(ERR_INDEX, LM_HERE, nullptr);
  }
}

// Works in three steps: the exchange with block 0, the move from image numbering to device
// numbering (d), and the style's treatment of bad blocks, which can differ by socket.
void BBMgr_MixedStyleMPF::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  uint32_t blk = logBlk;
  if (Exchanging()) {
    if (blk == 0) {
      blk = uint32_t(m_BBMapBlock);
    } else if (blk == uint32_t(m_BBMapBlock)) {
      blk = 0;
    }
  }
  const int p = FindPartition(int(blk));
  if (p == int(kNoPartition)) {
    // A read goes through every image block: one in no partition keeps its
    // number (and is not read, PageDataGetRead).
    if (*m_flashapi_p->CurrentOpGet() == 13) {
      for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = logBlk;
      return;
    }
    Fail(ERR_INDEX, LM_HERE, nullptr);
  }
  const uint32_t start = m_dwDevicePartitionStartBlock[p];
  const uint32_t d = blk - m_dwDataFileStartBlock[p] + start;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = d;
  switch (m_dwPartitionStyle[p]) {
    case kNone:
    case kMapNone:
      if (d >= m_dev_blocks) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
          if (::ActiveDUTMaskGet() & (1u << s)) Fail(ERR_INDEX, LM_HERE, nullptr);
      }
      return;
    case kSkip:
      BlockNumTranslate_Skip(d, phys, start);
      return;
    case kMapSkip:
      Skip_Rev(d, phys, m_dwDevicePartitionEndBlock[p]);
      return;
    default:
      Fail(ERR_INDEX, LM_HERE, nullptr);
  }
}

// Nothing is corrected here: a sector whose parity differs is dropped and has to come from another
// copy.
bool BBMgr_MixedStyleMPF::SectorSound(const uint8_t* sector) const {
  uint8_t par[ecc::table::kRs10SectorBytes];
  ecc::table::Rs10Sector(sector, par);
  return std::memcmp(par, sector + kParityAt, sizeof par) == 0;
}

// Builds socket s's table page on top of the image page, so spare bytes that are not rewritten
// keep the image's contents. The editing happens between two calls of BBMgr_SwapEndian, and
// BB_TableAnalyzeResult makes the same call before it looks at a sector.
void BBMgr_MixedStyleMPF::TablePageBuild(int s, uint32_t d, uint32_t page, const uint8_t* image) {
  uint8_t* buf = m_TableBuf_p[s];
  std::memcpy(buf, image, m_page_tot_sz_bytes);
  BBMgr_SwapEndian(buf, m_page_tot_sz_bytes, nullptr, 0);
  // The choice uses the number before bad blocks are skipped: the copy meant for the device's last
  // block keeps its signature even when Skip_Rev moves it lower.
  std::memcpy(buf + kSignatureAt, m_sSignature[d == m_dev_blocks - 1 ? 0 : 1], 4);
  for (uint32_t j = 0; j < Sectors(); ++j) {
    uint8_t* sector = buf + kSectorBytes * j;
    std::memset(sector, 0xFF, 512);
    if (j == 1) sector[512] = 0x01;
    const uint64_t u = SectorFirstBlock(page, j);
    if (u <= m_dev_blocks)
      for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
        const uint64_t b = m_bad_blk_list[s][i].block;
        if (b < u || b >= u + kBlocksPerSector) continue;
        const uint32_t off = uint32_t(b - u);
        // Clears the block's two bits. Block 2053 on page 0 falls in sector 1, which starts at
        // block 2048, at offset 5: byte 1, bits 2 and 3, so 0xFF becomes 0xF3.
        sector[off / 4] = uint8_t(sector[off / 4] & ~(3u << (2 * (off % 4))));
      }
    ecc::table::Rs10Sector(sector, sector + kParityAt);
  }
  BBMgr_SwapEndian(buf, m_page_tot_sz_bytes, nullptr, 0);
}

// Gets the page, then leaves out bad blocks, then puts in the table pages. The table comes last,
// so a socket whose buffer was cleared gets no table either.
void BBMgr_MixedStyleMPF::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                      ImagePageInfo& info) {
  if (Exchanging() && (blk == 0 || blk == uint32_t(m_BBMapBlock))) {
    const uint32_t other = blk == 0 ? uint32_t(m_BBMapBlock) : 0;
    if (page >= m_pages_per_blk) Fail(ERR_INDEX, LM_HERE, nullptr);
    // The other block's page is fetched straight from the image, since the number passed in stands
    // for a different block here. The offset is computed in 64 bits so that one past the 32-bit
    // range is refused instead of wrapping.
    const uint64_t offset = (uint64_t(page) + uint64_t(other) * m_pages_per_blk) * m_page_sz_bytes;
    uint8_t* dst = m_ImgPage_p;
    if (offset > 0xFFFFFFFFu ||
        m_flashapi_p->ImageBufGet(uint32_t(offset), &dst, m_page_sz_bytes) != m_page_sz_bytes)
      Fail(ERR_CONFIG, LM_HERE, "Image page of the exchanged block could not be read.");
    if (dst != m_ImgPage_p) std::memcpy(m_ImgPage_p, dst, m_page_sz_bytes);
    mode = DM_IMAGE_PAGE;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = m_ImgPage_p;
    blk = other;
  } else {
    BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  }

  const int p = FindPartition(int(blk));
  if (p == int(kNoPartition)) return;
  const uint32_t style = m_dwPartitionStyle[p];
  const uint32_t d = blk - m_dwDataFileStartBlock[p] + m_dwDevicePartitionStartBlock[p];
  if (style == kNone || style == kMapNone) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (!Listed(s, d)) continue;
      // An image page is one buffer held in bufs[0], so it is spread to the other sockets before
      // one is cleared. The mode change makes this happen once: with the block bad on sockets 0
      // and 2, a second spreading would copy socket 0's null over sockets 1 and 3.
      if (mode == DM_IMAGE_PAGE)
        for (int t = 1; t < MAX_SOCKET_NUM; ++t) bufs[t] = bufs[0];
      mode = DM_SOCKET_BUFFERS;
      bufs[s] = nullptr;
    }
  }
  if (TableStyle(style) && long(page) < m_BBTablepagesPerBlock) {
    if (mode == DM_IMAGE_PAGE)
      for (int t = 1; t < MAX_SOCKET_NUM; ++t) bufs[t] = bufs[0];
    mode = DM_SOCKET_BUFFERS;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (bufs[s] == nullptr) continue;
      TablePageBuild(s, d, page, bufs[s]);
      bufs[s] = m_TableBuf_p[s];
    }
  }
}

void BBMgr_MixedStyleMPF::PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf, ImagePageInfo& info) {
  if (FindPartition(int(blk)) == int(kNoPartition)) {
    buf = nullptr;
    return;
  }
  BadBlockMgr::PageDataGetRead(blk, page, buf, info);
}

// Styles 0 and 3 leave bad blocks inside the data range, while the skipping styles move the data
// past them.
bool BBMgr_MixedStyleMPF::BBMDisturbBlankCheck() {
  for (uint32_t p = 0; p < kPartitions; ++p)
    if (IsPartitionUsed(p) && (m_dwPartitionStyle[p] == kNone || m_dwPartitionStyle[p] == kMapNone))
      return true;
  return false;
}

int BBMgr_MixedStyleMPF::BB_QueryStyle() { return TablePartition() < 0 ? BBMARK_DEFAULT : BBMARK_TABLE; }

// Has to run before table pages are analysed: results are only added there, so marks from an
// earlier scan would otherwise stay.
int BBMgr_MixedStyleMPF::BB_InitialHandleBBMark() {
  for (long& f : m_iTablePageFound) f = -1;
  if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
  if (m_SectorRead_p)
    std::memset(m_SectorRead_p, 0, size_t(MAX_SOCKET_NUM * m_BBTablepagesPerBlock * Sectors()));
  return 1;
}

// Splits a running index into copy and page. Copies are sought from the start of a style 3
// partition, but in the last blocks of a style 2 one. With end 1023, length 4 and 2 pages per
// copy, index 5 is copy 2: block 1022, page 1. The check of the index also rules out a zero
// divisor, because m_BBTablepages is 0 in that case.
int BBMgr_MixedStyleMPF::BB_TableQueryPage(int index, int& block, int& page) {
  if (index < 0 || long(index) >= m_BBTablepages) return 0;
  const int tp = TablePartition();
  if (tp < 0) return 0;
  const long c = index / m_BBTablepagesPerBlock;
  const int64_t b = m_dwPartitionStyle[tp] == kMapNone ? int64_t(m_dwDevicePartitionStartBlock[tp]) + c
                                                       : int64_t(m_dwDevicePartitionEndBlock[tp]) -
                                                             m_BBTablepages / m_BBTablepagesPerBlock + c + 1;
  if (b < 0 || b >= int64_t(m_dev_blocks)) return 0;
  block = int(b);
  page = int(index % m_BBTablepagesPerBlock);
  ose::dbgprintf("BBMgr_MixedStyleMPF::BB_TableQueryPage check blk#%d, page#%d(0 based)\n", block, page);
  return 1;
}

// Merges one read page into the results of the active sockets. It returns 1 even when no copy was
// recognised; BB_GetBadBlockInfo decides whether enough was read.
int BBMgr_MixedStyleMPF::BB_TableAnalyzeResult(int index, uint16_t** data) {
  if (index < 0 || long(index) >= m_BBTablepages) return 0;
  const uint32_t active = ::ActiveDUTMaskGet();
  const uint32_t n = Sectors();
  const uint32_t q = uint32_t(index % m_BBTablepagesPerBlock);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s)) || data[s] == nullptr) continue;
    uint8_t* buf = m_TableBuf_p[s];
    std::memset(buf, 0xFF, m_page_tot_sz_bytes);
    BBTable_Flexmemcpy(buf, reinterpret_cast<uint8_t*>(data[s]), 0, 0);
    BBMgr_SwapEndian(buf, m_page_tot_sz_bytes, nullptr, 0);
    // A page is a copy when sector 0 is signed and sound; its later sectors
    // need only their parity.
    for (uint32_t j = 0; j < n; ++j) {
      const uint64_t u = SectorFirstBlock(q, j);
      if (u >= m_dev_blocks) break;
      const uint8_t* sector = buf + kSectorBytes * j;
      if (j == 0 && std::memcmp(sector + kSignatureAt, m_sSignature[0], 4) != 0 &&
          std::memcmp(sector + kSignatureAt, m_sSignature[1], 4) != 0) {
        ose::dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult signature check error\n");
        break;
      }
      if (!SectorSound(sector)) {
        ose::dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult ECC check error\n");
        if (j == 0) break;
        continue;
      }
      for (uint32_t m = 0; m < 512; ++m)
        for (uint32_t pair = 0; pair < 4; ++pair) {
          // Reverses TablePageBuild: pair 1 of byte 1 in sector 1 is block 2048 + 4 + 1 = 2053.
          // Bit s of the block's byte stands for socket s, and pairs past the device's end are
          // ignored.
          const uint64_t b = u + 4 * m + pair;
          if (((sector[m] >> (2 * pair)) & 3u) != 3u && b < m_dev_blocks)
            m_BadBlockInfo_p[b] = uint8_t(m_BadBlockInfo_p[b] | (1u << s));
        }
      // Noted per sector, not per copy, so sound sectors of different copies complete each other.
      m_SectorRead_p[(size_t(s) * size_t(m_BBTablepagesPerBlock) + q) * n + j] = 1;
      if (long(q) > m_iTablePageFound[s]) m_iTablePageFound[s] = long(q);
    }
  }
  return 1;
}

// Demands each sector that describes blocks of the device, for each active socket, since a missing
// one could hide a bad block. The destination must hold m_dev_blocks bytes, one per block with a
// bit per socket.
bool BBMgr_MixedStyleMPF::BB_GetBadBlockInfo(uint8_t* dst) {
  if (dst == nullptr || m_SectorRead_p == nullptr) return false;
  const uint32_t active = ::ActiveDUTMaskGet();
  const uint32_t n = Sectors();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s))) continue;
    for (uint32_t q = 0; long(q) < m_BBTablepagesPerBlock; ++q)
      for (uint32_t j = 0; j < n && SectorFirstBlock(q, j) < m_dev_blocks; ++j)
        if (!m_SectorRead_p[(size_t(s) * size_t(m_BBTablepagesPerBlock) + q) * n + j]) return false;
  }
  std::memcpy(dst, m_BadBlockInfo_p, m_dev_blocks);
  return true;
}

// After the base's check each partition is held to its own limit. Physical ranges are counted
// here, not image ranges; a bad block outside all partitions counts nowhere, and one in
// overlapping ranges counts for the lowest partition.
bool BBMgr_MixedStyleMPF::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t count[kPartitions] = {};
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
      const uint32_t b = m_bad_blk_list[s][i].block;
      for (uint32_t p = 0; p < kPartitions; ++p) {
        if (!IsPartitionUsed(p)) continue;
        if (b >= m_dwDevicePartitionStartBlock[p] && b <= m_dwDevicePartitionEndBlock[p]) {
          ++count[p];
          break;
        }
      }
    }
    for (uint32_t p = 0; p < kPartitions; ++p) {
      if (!IsPartitionUsed(p) || count[p] <= m_dwPartitionMaxBB[p]) continue;
      EvtLogPostf("There are too many bad blocks(%d) in partition#%d on DUT%d, only #%d BB allowed\n",
                  int(count[p]), int(p), s, int(m_dwPartitionMaxBB[p]));
      // A false answer from the host ends the check with true; otherwise the remaining partitions
      // and sockets are still examined.
      if (!m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_BBSCAN, uint8_t(1u << s), 0, 1)) return true;
    }
  }
  return false;
}
