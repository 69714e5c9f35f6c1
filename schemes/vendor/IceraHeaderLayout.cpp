/*
 * Lays out header copies, boot code copies and up to five file-system partitions, writes a header
 * page and a bad block bitmap into the header copies, and reads the bitmaps back. Initialize turns
 * the settings into the block ranges that the other methods rely on. For programming,
 * BadBlocksReadNotify checks each area against its allowance, BlockNumTranslate places the blocks,
 * and PageDataGet builds pages 0 and 1 per socket. For reading back, BB_InitialHandleBBMark clears
 * the result, BB_TableQueryPage names the page of a copy, BB_TableAnalyzeResult merges it, and
 * BB_GetBadBlockInfo hands out the outcome.
 */
#include "schemes/vendor/IceraHeaderLayout.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bbm/ByteOrder.h"
#include "platform/ose.h"

namespace {

const char* const SPNAMEs_FILESYSTEMPRTs_START_BLK[IceraHeaderLayout::kPartitions] = {
    "ICERA: Filesystem Start Block",
    "ICERA: Filesystem 2nd Partition Start Block",
    "ICERA: Filesystem 3rd Partition Start Block",
    "ICERA: Filesystem 4th Partition Start Block",
    "ICERA: Filesystem 5th Partition Start Block",
};
const char* const SPNAMEs_FILESYSTEMPRTs_DATABLKs[IceraHeaderLayout::kPartitions] = {
    "ICERA: Filesystem 1st Partition Blocks", "ICERA: Filesystem 2nd Partition Blocks",
    "ICERA: Filesystem 3rd Partition Blocks", "ICERA: Filesystem 4th Partition Blocks",
    "ICERA: Filesystem 5th Partition Blocks",
};

using byteorder::PutLe32;

// The logical block base + k * step, or past every device when it would not
// fit 32 bits (the skip walk then reports its range error).
uint32_t BlockOf(uint32_t base, uint64_t k, uint32_t step) {
  const uint64_t b = base + k * step;
  return b > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(b);
}

}  // namespace

IceraHeaderLayout::IceraHeaderLayout(const IceraRules& rules, BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_rules(rules) {}

IceraHeaderLayout::~IceraHeaderLayout() {
  ose::dbgprintf("%s: dtor\n", m_rules.texts.name);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint8_t** p : {&m_header_page_p[s], &m_bbmap_page_p[s], &m_ecc_page_p[s]}) {
      if (*p) m_flashapi_p->MemFree(*p);
      *p = nullptr;
    }
  if (m_BadBlockInfo_p) m_flashapi_p->MemFree(m_BadBlockInfo_p);
  m_BadBlockInfo_p = nullptr;
}

uint32_t IceraHeaderLayout::ProgBlocks() const {
  const uint32_t room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  return m_img_blocks < room ? m_img_blocks : room;
}

uint32_t IceraHeaderLayout::NumBlocksProgGet() { return ProgBlocks(); }

bool IceraHeaderLayout::PartitionUsed(uint32_t p) const {
  // Initialize gives a later partition that is not configured the number of blocks to program as
  // its start, so it fails the first test.
  return m_dwFSPartStartBlock[p] < ProgBlocks() && m_dwFSPartDataBlocks[p] != 0;
}

// Returns the first partition in use whose data range holds the block, or -1 for a block in the
// boot area or in a gap between partitions.
int IceraHeaderLayout::FindFSPartition(int block) {
  for (uint32_t p = 0; p < kPartitions; ++p) {
    if (!PartitionUsed(p)) continue;
    const uint64_t b = uint32_t(block), start = m_dwFSPartStartBlock[p];
    if (b >= start && b < start + m_dwFSPartDataBlocks[p]) return int(p);
  }
  return -1;
}

uint32_t IceraHeaderLayout::CalculateChecksumI4(const uint8_t* data, int len) {
  uint32_t s = 0;
  for (int i = 0; i + 4 <= len; i += 4)
    s += uint32_t(data[i + 1]) << 16 | uint32_t(data[i]) << 8 | data[i + 2];
  while (s >> 16) s = (s & 0xFFFF) | (s >> 16);
  return ~s;
}

void IceraHeaderLayout::Initialize() {
  ose::dbgprintf("%s::Initialize ()\n", m_rules.texts.name);
  ose::dbgprintf("m_mainarea_sz_bytes = #%d, m_spare_sz_bytes = #%d, m_page_sz_bytes = #%d\n",
                 int(m_mainarea_sz_bytes), int(m_spare_sz_bytes), int(m_page_sz_bytes));
  BadBlockMgr::Initialize();
  FlashProgAPI* host = m_flashapi_p;

  m_dwNumHeaderCpy = 4;
  m_dwBootCodeBlocks = 1;
  m_dwBootCodeCopies = 4;
  m_dwImageFSStartBlock = 16;
  m_dwMaxBBallowedWithinHeaderArea = 0;
  uint32_t v = 0;
  // Each setting is optional: v is taken only when the host reports a value, so the defaults above
  // stand otherwise.
  if (host->SFValueGet("ICERA: Header Copies", &v)) m_dwNumHeaderCpy = v;
  if (host->SFValueGet("ICERA: Boot Code Blocks", &v)) m_dwBootCodeBlocks = v;
  if (host->SFValueGet("ICERA: Boot Code Copies", &v)) m_dwBootCodeCopies = v;
  if (host->SFValueGet(SPNAMEs_FILESYSTEMPRTs_START_BLK[0], &v)) m_dwImageFSStartBlock = v;
  if (host->SFValueGet("ICERA: Max BB in Header Area", &v)) m_dwMaxBBallowedWithinHeaderArea = v;

  // No header copy at all (H - 1 wrapping) is refused as well.
  if (m_dwNumHeaderCpy == 0 || m_dwMaxBBallowedWithinHeaderArea >= m_dwNumHeaderCpy - 1)
    Fail(ERR_CONFIG, LM_HERE, "Too many BB allowed in header area!");

  const uint32_t P = NumBlocksProgGet();
  const uint32_t F = m_dwImageFSStartBlock;
  // A later partition counts only if its start lies above the one before and below P. An unset one
  // gets P, and as no start can then be both above P and below it, the partitions after it are
  // unused too.
  for (uint32_t p = 0; p < kPartitions; ++p) {
    uint32_t start = p == 0 ? F : P;
    if (p != 0 && host->SFValueGet(SPNAMEs_FILESYSTEMPRTs_START_BLK[p], &v) &&
        v > m_dwFSPartStartBlock[p - 1] && v < P)
      start = v;
    m_dwFSPartStartBlock[p] = start;
    uint32_t blocks = start < P ? P - start : 0;
    if (host->SFValueGet(SPNAMEs_FILESYSTEMPRTs_DATABLKs[p], &v) && v != 0 && v < blocks) blocks = v;
    m_dwFSPartDataBlocks[p] = blocks;
  }

  for (uint32_t p = 0; p < kPartitions; ++p) {
    m_dwFSPartMaxBB[p] = long(m_blk_bad_max);
    if (!PartitionUsed(p)) continue;
    const uint32_t start = m_dwFSPartStartBlock[p];
    // Starts in use ascend, so the first start found above this one belongs to the next partition.
    // The gap behind the data is the allowance: start 16 with 100 blocks and a next start of 200
    // gives 200 - 116 = 84. A partition without a block count runs to P, so one that follows it
    // makes the room negative and the settings are refused. The last partition in use keeps
    // m_blk_bad_max.
    for (uint32_t k = 0; k < kPartitions; ++k) {
      const uint32_t next = m_dwFSPartStartBlock[k];
      if (!(next < P && next > start)) continue;
      const int64_t room = int64_t(next) - (int64_t(start) + m_dwFSPartDataBlocks[p]);
      m_dwFSPartMaxBB[p] = long(room);
      if (room < 0) {
        ose::dbgprintf(
            "ERROR, current FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n",
            int(p), int(start), int(m_dwFSPartDataBlocks[p]), int(room));
        ose::dbgprintf("ERROR, next FS partition[#%d], start blok = #%d\n", int(k), int(next));
        Fail(ERR_CONFIG, LM_HERE, "FS partition settings overlapped!");
      }
      break;
    }
  }

  // The boot area ends at F; F must also lie inside the device, so that the
  // header copies and the table read-back name device blocks only.
  const uint64_t bootEnd = uint64_t(m_dwNumHeaderCpy) + uint64_t(m_dwBootCodeBlocks) * m_dwBootCodeCopies;
  if (F < bootEnd || F > m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "Filesystem start block error");
  // With the defaults the boot area ends at 4 + 1 * 4 = 8, so a file system start of 16 leaves 8
  // spare blocks to skip into.
  m_dwBootAreaSpare = F - uint32_t(bootEnd);

  // The bitmap page holds one bit per block in its main area, and the page
  // code's fields must lie inside the page.
  if (uint64_t(m_dev_blocks) > 8ull * m_mainarea_sz_bytes)
    Fail(ERR_CONFIG, LM_HERE, "Device blocks exceed the bad block bitmap page.");
  if (Fragments() != 0 && FieldAt(Fragments() - 1) + 8 > m_page_sz_bytes)
    Fail(ERR_CONFIG, LM_HERE, "Page ECC fields exceed the page.");

  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint8_t** p : {&m_header_page_p[s], &m_bbmap_page_p[s], &m_ecc_page_p[s]})
      if (*p == nullptr) *p = static_cast<uint8_t*>(HostAlloc(m_page_sz_bytes, LM_HERE));

  // The spare boot blocks, and below them the blocks outside the partitions' data ranges, serve as
  // room for skipping, so the image blocks with those numbers are switched off.
  for (uint32_t b = F - m_dwBootAreaSpare; b < F && b < P; ++b) host->BlockEnableSet(1, b, false);
  for (uint32_t b = F; b < P; ++b)
    if (FindFSPartition(int(b)) == -1) host->BlockEnableSet(1, b, false);

  for (uint32_t& n : m_bad_blk_listed) n = 0;

  if (m_img_blocks > m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "Image blks exceed device blks");
  if (m_dev_blocks == 0) Fail(ERR_CONFIG, LM_HERE, "UBA area exceeds device size.");
  if (m_blk_bad_max == m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "UBA start block is in RBA area.");
  host->BlockEnableCommit();

  if (m_BadBlockInfo_p == nullptr) {
    m_BadBlockInfo_p = static_cast<uint8_t*>(host->MemAlloc(m_dev_blocks));
    if (m_BadBlockInfo_p == nullptr) AssertFail(LM_HERE, "assert failed: m_BadBlockInfo_p");
  }

  ose::dbgprintf("%s:\n", m_rules.texts.name);
  ose::dbgprintf("m_dwNumHeaderCpy = #%d, m_dwMaxBBallowedWithinHeaderArea = #%d\n", int(m_dwNumHeaderCpy),
                 int(m_dwMaxBBallowedWithinHeaderArea));
  ose::dbgprintf("m_dwBootCodeBlocks = #%d, m_dwBootCodeCopies = #%d, m_dwImageFSStartBlock = #%d\n",
                 int(m_dwBootCodeBlocks), int(m_dwBootCodeCopies), int(m_dwImageFSStartBlock));
  for (uint32_t p = 0; p < kPartitions; ++p)
    if (PartitionUsed(p))
      ose::dbgprintf("FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n", int(p),
                     int(m_dwFSPartStartBlock[p]), int(m_dwFSPartDataBlocks[p]), int(m_dwFSPartMaxBB[p]));
}

// Header copies stay at their own number even when bad, since BB_TableQueryPage looks for copy n
// in block n. Boot blocks skip from the end of the headers, and partition blocks from the start of
// their own partition, so that bad blocks in one partition do not shift the next.
void IceraHeaderLayout::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = logBlk;
  if (logBlk < m_dwNumHeaderCpy) return;
  if (logBlk < m_dwImageFSStartBlock) {
    BlockNumTranslate_Skip(logBlk, phys, m_dwNumHeaderCpy);
    return;
  }
  const int p = FindFSPartition(int(logBlk));
  BlockNumTranslate_Skip(logBlk, phys, p < 0 ? m_dwImageFSStartBlock : m_dwFSPartStartBlock[p]);
}

bool IceraHeaderLayout::Listed(int s, uint32_t blk) const {
  for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
    if (m_bad_blk_list[s][i].block == blk) return true;
  return false;
}

// Starts from the image's page and replaces the fields that depend on the device, the header copy
// or the socket, so the image's other bytes are kept.
void IceraHeaderLayout::HeaderPageBuild(int s, uint32_t blk, const uint8_t* image) {
  uint8_t* page = m_header_page_p[s];
  std::memcpy(page, image, m_page_sz_bytes);
  PutLe32(page + 16, m_dev_blocks);
  PutLe32(page + 20, blk & 0xFF);
  const uint32_t H = m_dwNumHeaderCpy, B = m_dwBootCodeBlocks;
  uint32_t phys[4];
  // These four fields tell where the boot copies start on this socket. With H 4 and B 2 the
  // logical blocks are 4, 6, 8 and 10, translated the same way as BlockNumTranslate does for the
  // boot area.
  for (uint32_t k = 0; k < 4; ++k) {
    BlockNumTranslate_Skip(BlockOf(H, k, B), phys, H);
    PutLe32(page + 24 + 4 * k, phys[s]);
  }
  // H - 1 + 4 * B is the last logical block of the fourth copy: 3 + 8 = 11 for H 4 and B 2.
  if (m_rules.format.last_boot_block_field) {
    // H is at least 2 here (Initialize refuses fewer copies).
    BlockNumTranslate_Skip(BlockOf(H - 1, 4, B), phys, H);
    PutLe32(page + 56, phys[s]);
  }
  // Written last, because the sum covers bytes 4 to 59 and so each field set above, the one at 56
  // included.
  PutLe32(page, CalculateChecksumI4(page + 4, 56));
}

void IceraHeaderLayout::BitmapPageBuild(int s) {
  uint8_t* page = m_bbmap_page_p[s];
  std::memset(page, 0, m_mainarea_sz_bytes);
  std::memset(page + m_mainarea_sz_bytes, 0xFF, m_page_sz_bytes - m_mainarea_sz_bytes);
  for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
    const uint32_t b = m_bad_blk_list[s][i].block;
    // Block 10 sets bit 2 of byte 1. A duplicate entry changes nothing, and a number past the
    // device is left out.
    if (b < m_dev_blocks) page[b / 8] = uint8_t(page[b / 8] | (1u << (b % 8)));
  }
}

void IceraHeaderLayout::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                    ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  if (blk >= m_dwNumHeaderCpy) return;
  if (page == 0 || page == 1) {
    mode = DM_SOCKET_BUFFERS;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (page == 0) {
        HeaderPageBuild(s, blk, bufs[s]);
      } else {
        BitmapPageBuild(s);
      }
      uint8_t* out = m_ecc_page_p[s];
      std::memset(out, 0xFF, m_page_sz_bytes);
      std::memcpy(out, page == 0 ? m_header_page_p[s] : m_bbmap_page_p[s], m_page_sz_bytes);
      EccFieldsWrite(out);
      // The swap comes after the page code is written, and BB_TableAnalyzeResult applies the same
      // swap before it checks the code.
      BBMgr_SwapEndian(out, m_page_sz_bytes, nullptr, 0);
      bufs[s] = out;
    }
  }
  // Header copies do not move, so a bad one gets a null buffer on its socket instead of data. With
  // an allowance of 0 this step is left out, as BadBlocksReadNotify fails a socket that has a bad
  // header block.
  if (m_dwMaxBBallowedWithinHeaderArea == 0) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!Listed(s, blk)) continue;
    mode = DM_SOCKET_BUFFERS;
    bufs[s] = nullptr;
  }
}

bool IceraHeaderLayout::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  const uint32_t H = m_dwNumHeaderCpy, F = m_dwImageFSStartBlock;
  char line[160];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const int dut = int(SocketNumChange(uint32_t(s) + 1));
    uint32_t header = 0, boot = 0, part[kPartitions] = {};
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
      const uint64_t b = m_bad_blk_list[s][i].block;
      if (b < H)
        ++header;
      else if (b < F)
        ++boot;
      for (uint32_t p = 0; p < kPartitions; ++p) {
        if (!PartitionUsed(p)) continue;
        const uint64_t start = m_dwFSPartStartBlock[p];
        // The range takes in the data and its allowance. For a partition at 16 with 100 blocks and
        // an allowance of 84 it ends at 200, where the next partition starts.
        if (b >= start && b < start + m_dwFSPartDataBlocks[p] + uint64_t(m_dwFSPartMaxBB[p])) ++part[p];
      }
    }
    line[0] = 0;
    // A socket gets one message at most: the header area is judged first, then the boot area, then
    // the first partition over its allowance.
    if (header > m_dwMaxBBallowedWithinHeaderArea) {
      std::snprintf(
          line, sizeof line,
          "There are too many bad blocks(%d) within header copy area on DUT%d, only #%d BB allowed\n",
          int(header), dut, int(m_dwMaxBBallowedWithinHeaderArea));
    } else if (boot > m_dwBootAreaSpare) {
      std::snprintf(
          line, sizeof line,
          "There are too many bad blocks(%d) within boot code copy area on DUT%d, only #%d BB allowed\n",
          int(boot), dut, int(m_dwBootAreaSpare));
    } else {
      for (uint32_t p = 0; p < kPartitions && line[0] == 0; ++p)
        if (PartitionUsed(p) && long(part[p]) > m_dwFSPartMaxBB[p])
          std::snprintf(
              line, sizeof line,
              "There are too many bad blocks(%d) within FS partition(%d) on DUT%d, only #%d BB allowed\n",
              int(part[p]), int(p), dut, int(m_dwFSPartMaxBB[p]));
    }
    if (line[0] == 0) continue;
    m_flashapi_p->EvtLogPost(line);
    if (!m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1)) return true;
  }
  return false;
}

int IceraHeaderLayout::BB_InitialHandleBBMark() {
  // No copy has the index -1, so BB_GetBadBlockInfo refuses until a table has been accepted.
  m_iLastHeaderPage = -1;
  if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
  return 1;
}

int IceraHeaderLayout::BB_TableQueryPage(int index, int& block, int& page) {
  if (index < 0 || uint32_t(index) >= m_dwNumHeaderCpy) return 0;
  block = index;
  page = 1;
  return 1;
}

int IceraHeaderLayout::BB_TableAnalyzeResult(int index, uint16_t** data) {
  if (index < 0 || uint32_t(index) >= m_dwNumHeaderCpy) return 0;
  const uint32_t active = ::ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s))) continue;
    if (data[s] == nullptr) return 0;
    uint8_t* page = m_ecc_page_p[s];
    std::memset(page, 0xFF, m_page_sz_bytes);
    BBTable_Flexmemcpy(page, reinterpret_cast<uint8_t*>(data[s]), 0, 0);
    BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
    if (!EccFieldsSound(index, s, page)) {
      m_flashapi_p->EvtLogPost("BB_TableAnalyzeResult ECC mismatch!\n");
      return 0;
    }
    // The page is loaded again so that the bits come from the data read, whatever the check did to
    // the buffer.
    BBTable_Flexmemcpy(page, reinterpret_cast<uint8_t*>(data[s]), 0, 0);
    BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
    // Turns the socket's bitmap into one byte per block with one bit per socket: bit 2 of byte 1
    // on socket 3 sets bit 3 of m_BadBlockInfo_p[10]. Marks from several copies add up, and bits
    // past the last device block are ignored.
    for (uint32_t j = 0; j < m_mainarea_sz_bytes && 8ull * j < m_dev_blocks; ++j)
      for (uint32_t k = 0; k < 8; ++k)
        if (((page[j] >> k) & 1u) && 8 * j + k < m_dev_blocks)
          m_BadBlockInfo_p[8 * j + k] = uint8_t(m_BadBlockInfo_p[8 * j + k] | (1u << s));
  }
  m_iLastHeaderPage = index;
  return 1;
}

bool IceraHeaderLayout::BB_GetBadBlockInfo(uint8_t* dst) {
  // The result is given out only when the table accepted last was that of the final copy, index 3
  // with four copies.
  if (dst == nullptr || m_iLastHeaderPage != long(m_dwNumHeaderCpy) - 1) return false;
  std::memcpy(dst, m_BadBlockInfo_p, m_dev_blocks);
  return true;
}
