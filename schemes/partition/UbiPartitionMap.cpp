/*
 * Lays out an image whose block 0 holds a partition table and whose UBI partitions are filled up
 * with prepared pages. Initialize decodes and checks the table, edits the program list and
 * prepares a page per UBI partition; BadBlocksReadNotify then builds each socket's map from its
 * bad-block list. Image blocks after the real data, the extra blocks, stand for the spare good
 * blocks of UBI partitions. ProgramListSet, MapBlocks and PageDataGet must agree on their
 * numbering.
 */
#include "schemes/partition/UbiPartitionMap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bbm/ByteOrder.h"
#include "bbm/codec/SectorCodes.h"
#include "platform/ose.h"
#include "schemes/partition/QmpPartitionMap.h"

namespace {

constexpr uint32_t kFixedPageBytes = 2112;
constexpr uint32_t kFixedBlockBytes = 135168;  // 64 pages of 2112 bytes
constexpr uint32_t kSeqAt = 24;                // in page 0 of a partition's first block

using byteorder::GetLe32;
using byteorder::PutBe32;
using byteorder::PutLe32;

// Each 4-byte group of n bytes reversed, into out.
void SwapBuff(const uint8_t* in, uint8_t* out, uint32_t n) {
  // The buffers must not overlap, as a write would destroy a byte still to be read. Bytes 01 02 03
  // 04 come out as 04 03 02 01; a tail shorter than four bytes is not copied.
  for (uint32_t i = 0; i + 3 < n; i += 4)
    for (uint32_t j = 0; j < 4; ++j) out[i + j] = in[i + 3 - j];
}

}  // namespace

UbiPartitionMap::UbiPartitionMap(BB_SCHEME_CTOR_PARAMS, const ubi::UbiRules& rules)
    : BBMgr_Qualcomm(BB_SCHEME_CTOR_ARGS), m_rules(rules) {}

UbiPartitionMap::~UbiPartitionMap() {
  ose::dbgprintf("%s", m_rules.texts.dtor);
  FlashProgAPI* host = m_flashapi_p;
  auto release = [host](auto*& p) {
    if (p) host->MemFree(p);
    p = nullptr;
  };
  for (auto& m : m_dwBlockMap) release(m);
  for (auto& p : m_pUBIPage) release(p);
  for (auto& p : m_pBootPage) release(p);
  release(m_pBlankPage);
}

// Formats may use up to four %u, filled in the order n, a, b, c; unused arguments are ignored.
void UbiPartitionMap::ImageError(const char* fmt, unsigned n, unsigned a, unsigned b, unsigned c) {
  char msg[160];
  std::snprintf(msg, sizeof msg, fmt, n, a, b, c);
  Fail(ERR_CONFIG, LM_HERE, msg);
}

// The header is checked before its fields index anything, and ProgramListSet leaves the
// extra-block ranges and m_bLastBlockToBlock0 for MapBlocks and PageDataGet. Buffers from an
// earlier call are reused.
void UbiPartitionMap::Initialize() {
  BBMgr_Qualcomm::Initialize();
  for (auto& b : m_Blank_info) b = ubi::BlankInfo{0, 0};
  blankdatacheck = currentblocknum = 0;
  m_bLastBlockToBlock0 = false;
  if (m_rules.format.fixed_geometry &&
      (m_mainarea_sz_bytes != 2048 || m_page_sz_bytes != kFixedPageBytes || m_pages_per_blk != 64))
    Fail(ERR_CONFIG, LM_HERE, "This scheme needs pages of 2048 + 64 bytes and 64 pages a block.");
  // SpareEccAdd spreads its codes over the spare area. A 2048-byte main area has 4 sectors, which
  // takes 16 * 4 = 64 spare bytes here and 12 + 13 * 4 = 64 in the next test.
  if (m_rules.format.prepared == ubi::Prepared::kZolta && m_spare_sz_bytes < 16 * (m_mainarea_sz_bytes / 512))
    Fail(ERR_CONFIG, LM_HERE, "The spare area cannot hold the codes of every 512-byte sector.");
  if (m_rules.format.prepared == ubi::Prepared::kVr4410e &&
      m_spare_sz_bytes < 12 + 13 * (m_mainarea_sz_bytes / 512))
    Fail(ERR_CONFIG, LM_HERE, "The spare area cannot hold the codes of every 512-byte sector.");
  HeaderRead();
  HeaderCheck();
  ProgramListSet();
  for (uint32_t*& map : m_dwBlockMap) {
    // The maps are indexed by image block, not device block; an empty image still asks for one
    // byte rather than none.
    if (!map) map = static_cast<uint32_t*>(HostAlloc(m_img_blocks ? 4 * m_img_blocks : 1, LM_HERE));
    std::fill(map, map + m_img_blocks, ubi::kUnmapped);
  }
  if (!m_pBlankPage) m_pBlankPage = static_cast<uint8_t*>(HostAlloc(PageBytes(), LM_HERE));
  std::memset(m_pBlankPage, 0xFF, PageBytes());
  if (m_rules.format.zero_block)
    for (uint8_t*& p : m_pBootPage)
      if (!p) p = static_cast<uint8_t*>(HostAlloc(PageBytes(), LM_HERE));
  PreparedPagesBuild();
}

void UbiPartitionMap::HeaderRead() {
  FlashProgAPI* host = m_flashapi_p;
  uint8_t count[4], table[ubi::kEntries * 16], flags[ubi::kEntries];
  uint8_t* p = count;
  bool ok = host->ImageBufGet(ubi::kCountAt, &p, 4) == 4;
  p = table;
  ok = ok && host->ImageBufGet(ubi::kTableAt, &p, sizeof table) == sizeof table;
  p = flags;
  ok = ok && host->ImageBufGet(ubi::kFlagsAt, &p, sizeof flags) == sizeof flags;
  if (!ok) Fail(ERR_CONFIG, LM_HERE, "Image Error: the image is too short for its partition table.");
  // Byte pairs are exchanged before the little-endian decoding, so 00 01 00 00 in the buffer gives
  // 1 and not 256.
  if (m_dev_word_size == 2)
    for (uint32_t i = 0; i + 1 < sizeof table; i += 2) std::swap(table[i], table[i + 1]);
  m_num_partitions = GetLe32(count);
  for (uint32_t n = 0; n < ubi::kEntries; ++n) {
    const uint8_t* e = table + 16 * n;
    m_PartInfo[n] = ubi::PartInfo{GetLe32(e), GetLe32(e + 4), GetLe32(e + 8), GetLe32(e + 12)};
    IsUBIFS[n] = flags[n];
  }
}

// The header is the image's: every field that indexes a map, a table or
// the image is checked before use.
void UbiPartitionMap::HeaderCheck() {
  if (m_num_partitions == 0) Fail(ERR_CONFIG, LM_HERE, "Image Error: Number of Partitions set to 0.");
  if (m_num_partitions > ubi::kEntries)
    ImageError("Image Error: Number of Partitions %u exceeds %u.", m_num_partitions, ubi::kEntries, 0, 0);
  m_dwHeaderBlocks = 1;
  // tot begins at 1 because block 0 is the header, while LStart counts from the block after it.
  // Partitions of LSize 10 and 20 must have LStart 0 and 10, and tot ends at 31.
  uint64_t tot = 1, physEnd = 0;
  bool ended = false;
  for (uint32_t n = 0; n < m_num_partitions; ++n) {
    const ubi::PartInfo& e = m_PartInfo[n];
    if (e.LSize == 0) {
      ended = true;
      continue;
    }
    if (ended) ImageError("Image Error: Partition %u follows a partition of LSize 0.", n, 0, 0, 0);
    if (e.LStart + uint64_t(1) != tot)
      ImageError("Image Error: Partition %u LStart %u is not %u, the end of the partitions before it.", n,
                 e.LStart, unsigned(tot - 1), 0);
    // Adding in 64 bits keeps a huge start value from wrapping round to a small sum that passes.
    if (uint64_t(e.LStart) + 1 + e.LSize > m_img_blocks)
      ImageError("Image Error: Partition %u LStart %u + LSize %u exceeds the image (%u blocks).", n, e.LStart,
                 e.LSize, m_img_blocks);
    if (uint64_t(e.PStart) + e.PSize > m_dev_blocks)
      ImageError("Image Error: Partition %u PStart %u + PSize %u exceeds the device (%u blocks).", n,
                 e.PStart, e.PSize, m_dev_blocks);
    // ProgramListSet and MapBlocks use PSize - LSize as an unsigned count; this test keeps it from
    // wrapping.
    if (e.LSize > e.PSize)
      ImageError("Image Error: Partition %u LSize %u exceeds its PSize %u.", n, e.LSize, e.PSize, 0);
    if (e.PStart < physEnd)
      ImageError("Image Error: Partition %u PStart %u lies inside the partition before it (to %u).", n,
                 e.PStart, unsigned(physEnd - 1), 0);
    physEnd = uint64_t(e.PStart) + e.PSize;
    tot += e.LSize;
  }
  // ProgramListSet later adds the extra blocks to m_tot_img_blks, while m_tot_real_img_blks stays
  // at the end of the real data; PageDataGet tells the two kinds of block apart by them.
  m_tot_img_blks = m_tot_real_img_blks = uint32_t(tot);
}

void UbiPartitionMap::ProgramListSet() {
  FlashProgAPI* host = m_flashapi_p;
  host->BlockEnableSet(1, 0, false);
  if (m_rules.format.zero_block && m_img_blocks > 1) host->BlockEnableSet(1, 1, false);
  host->BlockEnableCommit();
  for (uint32_t n = 0; n < m_num_partitions; ++n) {
    if (!Ubi(n)) continue;
    const ubi::PartInfo& e = m_PartInfo[n];
    for (uint32_t b = e.LStart + 1; b <= e.LStart + e.LSize; ++b) host->BlockEnableSet(1, b, true);
    host->BlockEnableCommit();
    const uint32_t start = m_tot_img_blks;
    // One extra block for each device block beyond LSize. With 11 as the start, LSize 10 and PSize
    // 14, the range is 11 to 14, held as start 11 and end 15.
    uint64_t end = uint64_t(start) + (e.PSize - e.LSize);
    if (m_rules.format.cut) {
      // The image is too short for the extra blocks, so the range is cut and block 0 is enabled to
      // stand for a device block in MapBlocks. m_tot_img_blks still grows by the uncut count, so a
      // further UBI partition would start past the image and hit the assert below.
      if (end > m_img_blocks) {
        m_bLastBlockToBlock0 = true;
        host->BlockEnableSet(1, 0, true);
        host->BlockEnableCommit();
        end = m_img_blocks;
      }
      if (start >= m_img_blocks) AssertFail(LM_HERE, "assert failed: dwSt < m_img_blocks");
      if (end > m_img_blocks) AssertFail(LM_HERE, "assert failed: dwEnd <= m_img_blocks");
    } else {
      if (start >= m_img_blocks) AssertFail(LM_HERE, "assert failed: dwSt < m_img_blocks");
      // Without the cut the image needs at least one block after the extra ones, as end itself
      // must be a valid block number.
      if (end >= m_img_blocks) AssertFail(LM_HERE, "assert failed: dwEnd < m_img_blocks");
    }
    m_Blank_info[n] = ubi::BlankInfo{start, uint32_t(end)};
    for (uint32_t b = start; b < end; ++b) host->BlockEnableSet(1, b, true);
    host->BlockEnableCommit();
    m_tot_img_blks += e.PSize - e.LSize;
  }
  if (m_rules.format.zero_block) {
    host->BlockEnableSet(1, m_dwZeroBlock, true);
    host->BlockEnableCommit();
  }
  // No socket is failed for image blocks no partition has a place for.
  for (uint32_t b = m_tot_img_blks; b < m_img_blocks; ++b) host->BlockEnableSet(1, b, false);
  host->BlockEnableCommit();
}

// Writes a 64-byte UBI erase-counter header and leaves the rest of the page as the caller filled
// it. The sequence number is the one of the partition's image, so added blocks match its data.
void UbiPartitionMap::EcPageBuild(uint8_t* page, const uint8_t seq[4]) const {
  uint8_t h[64] = {'U', 'B', 'I', '#', 1, 0, 0, 0};  // magic, version 1; erase counter 0
  PutBe32(h + 16, 2048);                             // VID header offset
  PutBe32(h + 20, 4096);                             // data offset
  std::memcpy(h + 24, seq, 4);
  if (m_rules.format.prepared == ubi::Prepared::kVr4410e) {
    PutBe32(h + 60, ecc::sector::Crc32Ubi(h, 60));
    std::memcpy(page, h, 64);
    return;
  }
  // Every 32-bit word byte-reversed, the sequence number in image order; the
  // CRC over the copy in UBI byte order.
  uint8_t z[64], copy[60];
  // The big-endian 2048, 00 00 08 00, becomes 00 08 00 00. The sequence number is then put back
  // unreversed, so its bytes stand reversed in copy, and the CRC covers that form. Storing the CRC
  // little-endian matches the reversal of the other words.
  SwapBuff(h, z, 64);
  std::memcpy(z + 24, seq, 4);
  SwapBuff(z, copy, 60);
  PutLe32(z + 60, ecc::sector::Crc32Ubi(copy, 60));
  std::memcpy(page, z, 64);
}

// The codes cover the sector bytes as they stand, so this must run after the content is complete
// and before any 16-bit byte exchange.
void UbiPartitionMap::SpareEccAdd(uint8_t* page) const {
  uint8_t* spare = page + m_mainarea_sz_bytes;
  for (uint32_t i = 0; i < m_mainarea_sz_bytes / 512; ++i) {
    const uint8_t* sector = page + 512 * i;
    if (m_rules.format.prepared == ubi::Prepared::kZolta) {
      uint8_t data[ecc::sector::kBch4M14DataBytes];
      std::memcpy(data, sector, 512);
      std::memset(data + 512, 0xFF, sizeof data - 512);
      ecc::sector::Bch4M14(data, spare + 9 + 16 * i);
    } else {
      ecc::sector::Bch8M13Reflected(sector, spare + 12 + 13 * i);
    }
  }
}

void UbiPartitionMap::PreparedPagesBuild() {
  FlashProgAPI* host = m_flashapi_p;
  const uint32_t L = PageBytes();
  const bool generated =
      m_rules.format.prepared == ubi::Prepared::kZolta || m_rules.format.prepared == ubi::Prepared::kVr4410e;
  const uint64_t imageBytes = uint64_t(m_img_blocks) * m_pages_per_blk * L;
  for (uint32_t n = 0; n < m_num_partitions; ++n) {
    if (!Ubi(n)) {
      if (generated) ose::dbgprintf("UBIFSNONE[%d]\n", int(n));
      continue;
    }
    if (!m_pUBIPage[n]) m_pUBIPage[n] = static_cast<uint8_t*>(HostAlloc(L, LM_HERE));
    uint8_t* page = m_pUBIPage[n];
    std::memset(page, 0xFF, L);
    if (!generated) {
      // Ready-made pages follow each other from the image's second page on: partition 2 is read at
      // page 3, byte 6336 with pages of 2112 bytes.
      const uint64_t at =
          uint64_t(m_rules.format.prepared == ubi::Prepared::kImage2112 ? kFixedPageBytes : L) * (n + 1);
      uint8_t* dst = page;
      if (at + L > imageBytes || host->ImageBufGet(uint32_t(at), &dst, L) != L)
        ImageError("Image Error: the prepared page of partition %u lies outside the image.", n, 0, 0, 0);
      continue;
    }
    const uint64_t first = uint64_t(m_PartInfo[n].LStart) + 1;
    // Position of the sequence number in the partition's first image block. LStart 10 gives block
    // 11, and with blocks of 135168 bytes 11 * 135168 + 24 = 1486872.
    const uint64_t at =
        first * (m_rules.format.prepared == ubi::Prepared::kZolta ? uint64_t(m_pages_per_blk) * L
                                                                  : kFixedBlockBytes) +
        kSeqAt;
    uint8_t seq[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t* dst = seq;
    // The position must also fit 32 bits, or the cast would read from a wrong place.
    if (at + 4 > imageBytes || at > 0xFFFFFFFFu || host->ImageBufGet(uint32_t(at), &dst, 4) != 4)
      ImageError("Image Error: the image sequence number of partition %u lies outside the image.", n, 0, 0,
                 0);
    if (m_rules.format.prepared == ubi::Prepared::kZolta)
      ose::dbgprintf("UBI[%d]'s PartitionStart = %0X\n", int(n), unsigned(first));
    ose::dbgprintf("UBI[%d]'s img_seq = %02X%02X%02X%02X\n", int(n), seq[0], seq[1], seq[2], seq[3]);
    EcPageBuild(page, seq);
    SpareEccAdd(page);
    // Comes last, since the header, its CRC and the codes are computed in unexchanged byte order.
    if (m_dev_word_size == 2) BBMgr_SwapEndian(page, L, nullptr, 16);
  }
}

bool UbiPartitionMap::BadBlocksReadNotify() {
  const bool stop = BBMgr_Qualcomm::BadBlocksReadNotify();
  if (!stop) MapBlocks();
  // Forgets the blank block PageDataGet remembered, so that it cannot suppress pages after a new
  // read of the lists.
  if (m_rules.format.delivery == ubi::Delivery::kBlankTest) blankdatacheck = currentblocknum = 0;
  return stop;
}

void UbiPartitionMap::BootPageBuild(int s) {
  static const uint8_t kHead[24] = {0x53, 0x34, 0x35, 0x33, 0x1F, 0x0B, 0x0E, 0x0E, 0x0F, 0x0E, 0x00, 0x00,
                                    0x33, 0x00, 0x00, 0x00, 0x05, 0x03, 0x03, 0x01, 0x40, 0x40, 0x01, 0x01};
  uint8_t* p = m_pBootPage[s];
  std::memset(p, 0xFF, PageBytes());
  std::memcpy(p, kHead, sizeof kHead);
  for (uint32_t k = 0; k < 2; ++k) {
    const uint32_t start = m_PartInfo[1 + k].PStart;
    uint32_t below = 0;
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) below += m_bad_blk_list[s][i].block < start ? 1 : 0;
    // A start of 10 with 2 bad blocks below it gives (10 + 2) * 64 = 768, stored at byte 24 for
    // partition 1 and byte 28 for partition 2. The lists differ, so the page is built per socket.
    PutLe32(p + 24 + 4 * k, (start + below) * 64);
  }
  PutLe32(p + 48, 0x400);  // 00 04 00 00
  SpareEccAdd(p);
  if (m_dev_word_size == 2) BBMgr_SwapEndian(p, PageBytes(), nullptr, 16);
}

void UbiPartitionMap::MapBlocks() {
  const uint32_t dev = m_dev_blocks, img = m_img_blocks;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_rules.format.zero_block) BootPageBuild(s);
    uint32_t* map = m_dwBlockMap[s];
    std::fill(map, map + img, ubi::kUnmapped);
    std::vector<uint32_t> bad;
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) bad.push_back(m_bad_blk_list[s][i].block);
    std::sort(bad.begin(), bad.end());
    uint32_t extra = 1;
    for (uint32_t n = 0; n < m_num_partitions; ++n) {
      const ubi::PartInfo& e = m_PartInfo[n];
      if (e.LSize == 0) continue;
      // Two positions in the sorted list give the number of bad blocks inside the partition. With
      // LSize 10 and PSize 14 four are tolerated and a fifth fails the socket.
      const uint32_t inside = uint32_t(std::lower_bound(bad.begin(), bad.end(), e.PStart + e.PSize) -
                                       std::lower_bound(bad.begin(), bad.end(), e.PStart));
      if (inside > e.PSize - e.LSize) {
        char line[80];
        std::snprintf(line, sizeof line, "Not enough blocks in partition %d on SKT %d \n", int(n),
                      int(SocketNumChange(uint32_t(s) + 1)));
        m_flashapi_p->EvtLogPost(line);
        m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
      }
      if (uint64_t(e.LStart) + 1 + e.LSize >= dev) AssertFail(LM_HERE, "assert failed: endPart<m_dev_blocks");
      // Each partition restarts at its own PStart, so bad blocks in one do not shift the next.
      uint32_t cursor = 0;
      uint64_t phys = e.PStart;
      for (uint32_t l = e.LStart + 1; l <= e.LStart + e.LSize; ++l, ++phys) {
        phys = qmp::NextGoodBlock(bad.data(), uint32_t(bad.size()), cursor, phys);
        map[l] = phys < dev ? uint32_t(phys) : ubi::kUnmapped;
      }
      // Ends as the first image block after the real data, where ProgramListSet began the extra
      // blocks.
      extra = e.LStart + 1 + e.LSize;
    }
    // Extra block k of a UBI partition: the partition's good block LSize + k.
    for (uint32_t n = 0; n < m_num_partitions; ++n) {
      if (!Ubi(n)) continue;
      const ubi::PartInfo& e = m_PartInfo[n];
      // extra advances even when no target is found, which keeps it in step with the ranges in
      // m_Blank_info. With PStart 100, LSize 10, PSize 14 and block 103 bad, the data end at 110,
      // three extra blocks get 111 to 113 and the fourth stays unmapped.
      for (uint32_t k = 0; k < e.PSize - e.LSize && extra < img; ++k, ++extra) {
        const uint32_t target = SkipWalkSocket(s, e.PStart + e.LSize + k, e.PStart);
        if (target < e.PStart + e.PSize) map[extra] = target;
      }
    }
    // Stands in for an extra block cut off in ProgramListSet; a socket with any listed bad block
    // goes without it.
    if (m_bLastBlockToBlock0) map[0] = m_bad_blk_listed[s] == 0 ? dev - 1 : ubi::kUnmapped;
    if (m_rules.format.zero_block) map[m_dwZeroBlock] = 0;
  }
}

void UbiPartitionMap::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  if (logBlk >= m_img_blocks || !m_dwBlockMap[0]) Fail(ERR_INDEX, LM_HERE, "");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_dwBlockMap[s][logBlk];
}

// Ranges exclude their end, so a partition without extra blocks has an empty one and matches
// nothing.
int UbiPartitionMap::ExtraPartition(uint32_t blk) const {
  for (uint32_t n = 0; n < m_num_partitions; ++n)
    if (Ubi(n) && m_Blank_info[n].start <= blk && blk < m_Blank_info[n].end) return int(n);
  return -1;
}

void UbiPartitionMap::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                  ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  const uint32_t L = PageBytes();
  // Taken before the branches below replace bufs[0].
  const bool blank = std::memcmp(bufs[0], m_pBlankPage, L) == 0;
  auto none = [&] {
    mode = DM_IMAGE_PAGE;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = nullptr;
  };
  // The prepared page of partition n on every socket that has the block.
  auto prepared = [&](int n) {
    mode = DM_SOCKET_BUFFERS;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      bufs[s] = m_pUBIPage[n];
      if (m_dwBlockMap[s][blk] != ubi::kUnmapped) continue;
      bufs[s] = nullptr;
      ose::dbgprintf("Skip to program on skt %d: block_num == %d && page_num == %d\n", s, int(blk),
                     int(page));
    }
  };
  if (m_rules.format.zero_block && blk == m_dwZeroBlock) {
    if (page != 0) return none();
    mode = DM_SOCKET_BUFFERS;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      bufs[s] = m_pBootPage[s];
      ose::dbgprintf("zero block : block_num == %d && page_num == %d on Skt = %d\n", int(blk), int(page), s);
    }
    return;
  }
  if (m_rules.format.delivery == ubi::Delivery::kExtraBlocksOnly) {
    int n = -1;
    // After a cut, block 0 belongs to the partition that owns the last image block; its own map
    // entry still decides per socket in prepared.
    if (blk == 0 && m_bLastBlockToBlock0)
      n = ExtraPartition(m_img_blocks - 1);
    else if (m_tot_real_img_blks <= blk && blk <= m_tot_img_blks)
      n = ExtraPartition(blk);
    // Real data blocks end up here and keep what the base delivered, as does m_tot_img_blks
    // itself, which the range test above lets through.
    if (n < 0) return;
    if (page != 0) return none();
    return prepared(n);
  }
  if (blk < m_tot_real_img_blks) {
    for (uint32_t n = 0; n < m_num_partitions; ++n) {
      const ubi::PartInfo& e = m_PartInfo[n];
      if (!Ubi(n) || blk < e.LStart + 1 || blk >= e.LStart + 1 + e.LSize) continue;
      // The two fields remember a block whose page 0 was blank, so page 0 must be asked for before
      // the block's other pages. A blank page 0 of block 7 becomes the prepared page, and its
      // later pages are left out until another UBI data block is asked for.
      if (blk != currentblocknum) blankdatacheck = currentblocknum = 0;
      if (blank && page == 0) {
        // The scheme's own page: handed out per socket, never as the window's.
        mode = DM_SOCKET_BUFFERS;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = m_pUBIPage[n];
        blankdatacheck = 1;
        currentblocknum = blk;
      }
      if (blankdatacheck == 1 && blk == currentblocknum && page != 0) none();
      // Runs last so that it overrides the buffers chosen above wherever a socket has no place for
      // the block.
      for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_dwBlockMap[s][blk] != ubi::kUnmapped) continue;
        bufs[s] = nullptr;
        mode = DM_SOCKET_BUFFERS;
        ose::dbgprintf("Skip to program : block_num == %d && page_num == %d on Skt = %d\n", int(blk),
                       int(page), s);
      }
    }
    return;
  }
  if (blk > m_tot_img_blks) return;
  const int n = ExtraPartition(blk);
  if (n < 0) return;
  // The prepared page replaces just a blank page 0; an extra block with other content there is
  // left out.
  if (!blank || page != 0) return none();
  prepared(n);
}
