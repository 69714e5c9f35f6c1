/*
 * Builds, for each socket, a table page that tells the target which blocks are bad and what
 * replaces them, and steers programming to match. Initialize reads the partitions, finds their
 * roles by tag and allocates one page buffer per socket; m_bbt_p and m_sbt_p point into that
 * buffer. Once the bad blocks are read, BadBlocksReadNotify fills the two tables, corrects the
 * block map from them and then adds header, codes and sums. PageDataGet later hands out these
 * buffers, so they must stay unchanged until programming is done.
 */
#include "schemes/parttable/BBMgr_BBM_ZUB.h"

#include <cstdio>
#include <cstring>

#include "bbm/BBMgr_ECC.h"
#include "bbm/ByteOrder.h"
#include "platform/ose.h"

BB_SCHEME_CLASS("BBM ZUB", BBMgr_BBM_ZUB, 300)

namespace {

using byteorder::PutLe;

// Header values the target reads; their meaning is the target's.
constexpr uint16_t kHeaderValues[3] = {50, 260, 60};
constexpr uint32_t kSectorChunk = 16;  // spare bytes per 512-byte sector
// The sum covers spare bytes 0 to 61 and fills 62 and 63, so a page needs at least 64 spare bytes.
constexpr uint32_t kSpareSumAt = 62;

}  // namespace

BBMgr_BBM_ZUB::BBMgr_BBM_ZUB(BB_SCHEME_CTOR_PARAMS) : QmpPartitionMap(BB_SCHEME_CTOR_ARGS) {}

// Only the page buffers are freed, because the BBT and SBT pointers lie inside them.
BBMgr_BBM_ZUB::~BBMgr_BBM_ZUB() {
  ose::dbgprintf("BBMgr_BBM_ZUB: dtor\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_page_buf_p[s]) m_flashapi_p->MemFree(m_page_buf_p[s]);
    m_page_buf_p[s] = m_bbt_p[s] = m_sbt_p[s] = nullptr;
  }
}

uint32_t BBMgr_BBM_ZUB::CalcCS(const uint8_t* p, uint32_t n) {
  uint32_t sum = 0;
  for (uint32_t k = 0; k < n; ++k) sum += p[k];
  return sum;
}

void BBMgr_BBM_ZUB::BS_swap(uint8_t* p, uint32_t n) {
  // Testing n >= 2 stops the loop for n = 0, where n - 1 wraps to the largest index.
  for (uint32_t i = 0, j = n - 1; n >= 2 && i < j; ++i, --j) std::swap(p[i], p[j]);
}

// Reads byte by byte, low byte first, so the entry needs no alignment and is the same on any host.
// The index is not checked: b must be below kEntries.
uint16_t BBMgr_BBM_ZUB::SbtGet(int s, uint32_t b) const {
  return uint16_t(m_sbt_p[s][2 * b] | m_sbt_p[s][2 * b + 1] << 8);
}
void BBMgr_BBM_ZUB::SbtSet(int s, uint32_t b, uint16_t v) { PutLe(m_sbt_p[s] + 2 * b, v, 2); }

// The table data and every sector's spare chunk must lie inside the page.
void BBMgr_BBM_ZUB::GeometryCheck() {
  const uint32_t mainB = m_mainarea_sz_bytes, spareB = m_spare_sz_bytes;
  // A 2048-byte page has four sectors and needs 64 spare bytes, a 4096-byte page 128; a 512-byte
  // page is refused because the tables end at byte 1052.
  if (mainB % 512 == 0 && mainB >= kDataBytes && spareB >= kSpareSumAt + 2 &&
      spareB >= kSectorChunk * (mainB / 512))
    return;
  char msg[200];
  std::snprintf(
      msg, sizeof msg,
      "BBMgr_BBM_ZUB does not take %u + %u-byte pages: its table page needs at least 1052 data bytes in "
      "512-byte sectors and 16 spare bytes a sector, 64 at least.",
      unsigned(mainB), unsigned(spareB));
  Fail(ERR_CONFIG, LM_HERE, msg);
}

// Start, end, size and ID of every partition (all required).
void BBMgr_BBM_ZUB::TableRead() {
  for (unsigned p = 0; p < 16; ++p) {
    char name[4][40];
    const char* kinds[4] = {"Start", "End", "Size", "ID"};
    for (int k = 0; k < 4; ++k)
      std::snprintf(name[k], sizeof name[k], "ZUB Partition %u %s", p + 1, kinds[k]);
    SFValueGetPrivate(name[0], &m_dwDevicePartitionStartBlock[p], LM_HERE);
    SFValueGetPrivate(name[1], &m_dwDevicePartitionEndBlock[p], LM_HERE);
    SFValueGetPrivate(name[2], &m_dwDevicePartitionLength[p], LM_HERE);
    SFValueGetPrivate(name[3], &m_dwPartitionID[p], LM_HERE);
    const uint32_t end = m_dwDevicePartitionEndBlock[p];
    m_dwDevicePartitionSize[p] = end - m_dwDevicePartitionStartBlock[p] + 1;
    if (end != qmp::kUnused && end > m_dev_blocks)
      Fail(ERR_CONFIG, LM_HERE, "Partition End Address exceeds device ID.");
  }
}

// The roles by their tags; every role must name a used partition, the IPL
// partition (the one after the table partition) included.
void BBMgr_BBM_ZUB::RolesFind() {
  // The first partition with a tag wins. A role not found stays -1, and a table partition in the
  // last slot gives an IPL index of 16; the range test below rejects both before IsPartitionUsed
  // is called.
  m_BBMPartition = m_IPLPartition = m_SubstPartition = m_SBTPartition = -1;
  bool reserveTagged = false;
  for (int p = 0; p < 16; ++p) {
    if (m_BBMPartition >= 0 && m_SubstPartition >= 0 && reserveTagged) break;
    const uint32_t id = m_dwPartitionID[p];
    if (id == kTableTag && m_BBMPartition < 0) m_BBMPartition = p;
    if (id == kSubstTag && m_SubstPartition < 0) m_SubstPartition = p;
    if (id == kReserveTag && !reserveTagged) {
      reserveTagged = true;
      if (p == 15)
        Post("Please Add SBT area\n");
      else
        m_SBTPartition = p + 1;
    }
  }
  if (m_BBMPartition >= 0) m_IPLPartition = m_BBMPartition + 1;
  const int32_t roles[4] = {m_BBMPartition, m_IPLPartition, m_SubstPartition, m_SBTPartition};
  bool ok = true;
  for (int32_t r : roles) ok = ok && r >= 0 && r < 16 && IsPartitionUsed(uint32_t(r));
  if (ok) return;
  Post("Error : at least One of partition is incorrect\n");
  Fail(ERR_CONFIG, LM_HERE, "Error : at least One of partition is incorrect\n");
}

// The order matters: roles need the IDs read by TableRead, and the enable loop needs the partition
// ranges.
void BBMgr_BBM_ZUB::Initialize() {
  BBMgr_Qualcomm::Initialize();
  GeometryCheck();
  TableRead();
  RolesFind();
  PartitionTableCheck();
  ProgramListSet();
  BlockMapsAlloc();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    // A second call keeps the buffers it already has, so none is leaked.
    if (m_page_buf_p[s]) continue;
    m_page_buf_p[s] = static_cast<uint8_t*>(HostAlloc(m_page_sz_bytes, LM_HERE));
    m_bbt_p[s] = m_page_buf_p[s] + kBbtAt;
    m_sbt_p[s] = m_page_buf_p[s] + kSbtAt;
  }
  for (unsigned p = 16; p-- > 0;) {
    if (!IsPartitionUsed(p)) continue;
    const uint32_t start = m_dwDevicePartitionStartBlock[p];
    for (uint32_t b = start; b < start + m_dwDevicePartitionLength[p]; ++b)
      m_flashapi_p->BlockEnableSet(1, b, true);
    m_flashapi_p->BlockEnableCommit();
  }
}

// Returns one bit per socket: bad IPL blocks on sockets 0 and 2 give 1 + 4 = 5.
uint32_t BBMgr_BBM_ZUB::CheckIPLIsBad() {
  const uint32_t first = m_dwDevicePartitionStartBlock[m_IPLPartition];
  uint32_t mask = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
      const uint32_t b = m_bad_blk_list[s][i].block;
      if (b == first || b == first + 1) mask |= 1u << s;
    }
  return mask;
}

bool BBMgr_BBM_ZUB::BadBlocksReadNotify() {
  const bool stop = BadBlockMgr::BadBlocksReadNotify();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) std::memset(m_page_buf_p[s], 0xFF, m_page_sz_bytes);
  const uint32_t ipl = CheckIPLIsBad();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(ipl & (1u << s))) continue;
    char line[80];
    std::snprintf(line, sizeof line, "%d socket at least one of blk 27 or 28 is bad!!!\n",
                  int(SocketNumChange(uint32_t(s) + 1)));
    Post(line);
  }
  if (ipl) m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(ipl), 0, 1);
  // MapBlocks must run before MakeBBTSBTAndMap, which overwrites the substitution area's entries;
  // GenBBTPage comes last because it sums the finished tables.
  if (!stop) MapBlocks();
  MakeBBTSBTAndMap();
  GenBBTPage();
  return stop;
}

// Example: with the substitution area from 100, the reserve 300 to 309 and blocks 105, 110 and 301
// bad, 105 gets 300 and 110 gets 302. The SBT then holds 300 at 105, 105 at 300, 302 at 110, 110
// at 302 and 0 at 301, while the BBT marks 105 and 110 as 0x01 and 301 as 0x00.
void BBMgr_BBM_ZUB::MakeBBTSBTAndMap() {
  const uint32_t substFirst = m_dwDevicePartitionStartBlock[m_SubstPartition];
  const uint32_t resFirst = m_dwDevicePartitionStartBlock[m_SBTPartition];
  const uint32_t resEnd = m_dwDevicePartitionEndBlock[m_SBTPartition];  // replacements below it
  const uint32_t limit = kEntries < m_dev_blocks ? kEntries : m_dev_blocks;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* bbt = m_bbt_p[s];
    std::memset(bbt, kBbtGood, kEntries);
    std::memset(m_sbt_p[s], 0xFF, 2 * kEntries);
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
      const uint32_t b = m_bad_blk_list[s][i].block;
      // Bad blocks from 340 up have no table entry and are left out.
      if (b < kEntries) bbt[b] = kBbtBad;
    }
    for (uint32_t r = resFirst; r < resEnd && r < kEntries; ++r)
      if (bbt[r] == kBbtBad) SbtSet(s, r, kSbtBadReserve);
    // k numbers the bad blocks of the area. Handed-out reserve blocks stay good in the BBT, so the
    // search restarts at resFirst each time and relies on k growing to avoid giving one block
    // twice.
    uint32_t k = 1;
    for (uint32_t b = substFirst; b < resFirst && b < kEntries; ++b) {
      if (bbt[b] == kBbtGood) continue;
      // The k-th good reserve block; none at or above 340.
      uint32_t r = resFirst, seen = 0;
      for (; r < resEnd && r < kEntries; ++r)
        if (bbt[r] == kBbtGood && ++seen == k) break;
      // When the reserve runs out, r has reached its bound and found is false; k still grows, so
      // later bad blocks find nothing either.
      const bool found = seen == k && r < resEnd && r < kEntries;
      if (!found) {
        char line[100];
        std::snprintf(line, sizeof line, "Fetal error, unable find replacment for block: Dut %d blk %d => \n",
                      s, int(b));
        Post(line);
        m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0xDEAD, 17);
      }
      bbt[b] = kBbtSubstituted;
      SbtSet(s, b, found ? uint16_t(r) : kSbtNone);
      if (found) SbtSet(s, r, uint16_t(b));
      ++k;
    }
    // The substitution area keeps its places; a block without a
    // replacement has no place on this socket.
    for (uint32_t b = substFirst; b < resFirst && b < limit; ++b) {
      // Any value but good now means substituted. A real replacement is below 340 and cannot be
      // confused with kSbtNone.
      if (bbt[b] == kBbtGood)
        m_dwBlockMap[s][b] = b;
      else
        m_dwBlockMap[s][b] = SbtGet(s, b) == kSbtNone ? qmp::kUnmapped : SbtGet(s, b);
    }
  }
}

void BBMgr_BBM_ZUB::GenBBTPage() {
  const uint32_t mainB = m_mainarea_sz_bytes;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* P = m_page_buf_p[s];
    std::memset(P, 0xFF, kBbtAt);
    // Four bytes are copied, so the string's terminating zero is part of the header.
    std::memcpy(P, "BBM", 4);
    PutLe(P + 4, kBbtAt, 4);
    PutLe(P + 8, kSbtAt, 4);
    PutLe(P + 12, kEntries, 2);
    for (int k = 0; k < 3; ++k) PutLe(P + 14 + 2 * k, kHeaderValues[k], 2);
    // The sums need 32 bits: a BBT with no bad block already adds up to 340 * 255 = 86700.
    PutLe(P + 20, CalcCS(m_bbt_p[s], kEntries), 4);
    PutLe(P + 24, CalcCS(m_sbt_p[s], 2 * kEntries), 4);
    // Covers bytes 0 to 27, the two table sums among them, so it must follow them.
    PutLe(P + 28, CalcCS(P, 28), 4);
    std::memset(P + kDataBytes, 0xFF, mainB - kDataBytes);
    uint8_t* spare = P + mainB;
    std::memset(spare, 0xFF, m_spare_sz_bytes);
    // Runs after the 0xFF fill because the codes cover the padding too. Codes start at spare bytes
    // 2, 18, 34 and so on, clear of the fields written below.
    for (uint32_t i = 0; i < mainB / 512; ++i) EccGen_S(P + 512 * i, spare + kSectorChunk * i + 2);
    spare[6] = 'B';
    spare[7] = 'M';
    PutLe(spare + 8, 0, 2);
    PutLe(spare + 12, kDataBytes, 4);
    // Written last, since it covers the codes and fields before it. At most 62 * 255 = 15810, it
    // always fits in 16 bits.
    PutLe(spare + kSpareSumAt, CalcCS(spare, kSpareSumAt) & 0xFFFF, 2);
  }
}

void BBMgr_BBM_ZUB::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                ImagePageInfo& info) {
  mode = DM_IMAGE_PAGE;
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  const uint32_t first = m_dwDevicePartitionStartBlock[m_BBMPartition];
  if (blk < first || blk > m_dwDevicePartitionEndBlock[m_BBMPartition]) {
    // A substituted block left without a replacement gets nothing on its
    // socket.
    bool unmapped = false;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) unmapped = unmapped || m_dwBlockMap[s][blk] == qmp::kUnmapped;
    if (!unmapped) return;
    // Sockets differ here, so buffers are given per socket: a null entry for the unmapped ones,
    // the base's buffer for the others.
    mode = DM_SOCKET_BUFFERS;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
      if (m_dwBlockMap[s][blk] == qmp::kUnmapped) bufs[s] = nullptr;
    return;
  }
  if (page != 0) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = nullptr;
    return;
  }
  mode = DM_SOCKET_BUFFERS;
  // Each socket gets its own page, as its bad blocks are its own.
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = m_page_buf_p[s];
}
