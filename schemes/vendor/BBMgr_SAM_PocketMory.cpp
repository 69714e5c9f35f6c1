/*
 * Turns each socket's bad-block list into the pages and the block map that the programming run
 * uses. Initialize reads the area features, derives the bank geometry, switches off blocks without
 * image data and allocates the tables. Once the bad blocks are known, BadBlocksReadNotify runs
 * MapBlocks, which first builds the contexts and then the map, because replacements are looked up
 * in the context's table. BlockNumTranslate and PageDataGet afterwards only read those results, so
 * they depend on that order. The shared state is m_vfl_cxt_p, m_dwTableBad and m_dwMap, kept per
 * socket.
 */
#include "schemes/vendor/BBMgr_SAM_PocketMory.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "bbm/ByteOrder.h"
#include "bbm/codec/VflSectorCode.h"
#include "platform/ose.h"

BB_SCHEME_CLASS("Samsung PocketMory Filesystem", BBMgr_SAMSUNG_Pocketmory, 111)

namespace {

// The host has no memory for the tables.
const char* const kNoTableMemory = "No memory for the PocketMory tables";

// The job's area features, "PocketMory N Start" .. "PocketMory N Option".
const char* const kFeatures[7][4] = {
    {"PocketMory 1 Start", "PocketMory 1 End", "PocketMory 1 Length", "PocketMory 1 Option"},
    {"PocketMory 2 Start", "PocketMory 2 End", "PocketMory 2 Length", "PocketMory 2 Option"},
    {"PocketMory 3 Start", "PocketMory 3 End", "PocketMory 3 Length", "PocketMory 3 Option"},
    {"PocketMory 4 Start", "PocketMory 4 End", "PocketMory 4 Length", "PocketMory 4 Option"},
    {"PocketMory 5 Start", "PocketMory 5 End", "PocketMory 5 Length", "PocketMory 5 Option"},
    {"PocketMory 6 Start", "PocketMory 6 End", "PocketMory 6 Length", "PocketMory 6 Option"},
    {"PocketMory 7 Start", "PocketMory 7 End", "PocketMory 7 Length", "PocketMory 7 Option"},
};

// Bits of "PocketMory 1 Option".
constexpr uint32_t kTwoPlanes = 0x000F0000u;
constexpr uint32_t kTwoBanks = 0x0F000000u;
constexpr uint32_t kTwoDies = 0xF0000000u;  // also doubles the banks

// Context fields (byte offsets).
constexpr uint32_t kCxBank = 0, kCxSeries = 4, kCxZero134 = 134, kCxOnes136 = 136, kCxIndex = 140,
                   kCxBankBad = 144, kCxZero146 = 146, kCxZero148 = 148, kCxBad = 150, kCxTable = 152,
                   kCxBitmap = 1752, kCxPairFlags = 2008;
constexpr uint32_t kPairs = 4;
// The bitmap has 256 bytes of 8 bits, and a bit covers 8 blocks, so one byte covers 64 blocks.
constexpr uint32_t kBitmapBlocks = 256 * 64;  // one bit per 8 blocks

using byteorder::GetLe16;
using byteorder::PutLe16;
using byteorder::PutLe32;

// Spare layouts of the main sizes the target knows: where the sector codes
// start, how many, and where the spare's own code goes (its data: spare
// bytes 4 .. at - 1, padded with 0xFF to 512 bytes).
struct SpareLayout {
  uint32_t main_bytes, first_code, sectors, spare_code;
};
// A sector code takes 8 bytes, so with 2048 main bytes the four codes fill spare bytes 16 to 47.
// The spare's own code follows at 48 and its copy at 56, which needs a spare area of 64 bytes.
// With 4096 main bytes the codes end at 87 and the spare must have 104 bytes.
constexpr SpareLayout kLayouts[] = {{2048, 16, 4, 48}, {4096, 24, 8, 88}};

}  // namespace

BBMgr_SAMSUNG_Pocketmory::BBMgr_SAMSUNG_Pocketmory(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwPad{},
      m_dwMap{nullptr, nullptr, nullptr, nullptr},
      m_page_buf_p{nullptr, nullptr, nullptr, nullptr},
      m_blank_page_p(nullptr),
      m_dwStart{},
      m_dwEnd{},
      m_dwLength{},
      m_dwOption{},
      m_vfl_cxt_p{},
      m_dwBankPhysStart{},
      m_dwBankLogStart{},
      m_dwTotBankNum(1),
      m_dwPlanes(1),
      m_dwDieSize(0),
      m_dwTableBad{} {
  ose::dbgprintf("BBMgr_SAMSUNG_Pocketmory: ctor\n");
}

BBMgr_SAMSUNG_Pocketmory::~BBMgr_SAMSUNG_Pocketmory() {
  ose::dbgprintf("BBMgr_SAMSUNG_Pocketmory: dtor\n");
  // Maps and contexts come from HostAlloc and go back through MemFree, while the page buffers come
  // from new[]; the two must not be mixed.
  for (int s = 0; s < 4; ++s) {
    if (m_dwMap[s] != nullptr) m_flashapi_p->MemFree(m_dwMap[s]);
    m_dwMap[s] = nullptr;
    for (int b = 0; b < 4; ++b) {
      if (m_vfl_cxt_p[s][b] != nullptr) m_flashapi_p->MemFree(m_vfl_cxt_p[s][b]);
      m_vfl_cxt_p[s][b] = nullptr;
    }
    delete[] m_page_buf_p[s];
    m_page_buf_p[s] = nullptr;
  }
  delete[] m_blank_page_p;
  m_blank_page_p = nullptr;
}

// The bounds are signed so that an empty range stays empty: an area without padding gives last =
// first - 1, and the loop does not run.
void BBMgr_SAMSUNG_Pocketmory::DisableRange(int64_t first, int64_t last) {
  // Only the image's blocks are in the program list.
  if (first < 0) first = 0;
  if (last >= int64_t(m_img_blocks)) last = int64_t(m_img_blocks) - 1;
  for (int64_t b = first; b <= last; ++b) m_flashapi_p->BlockEnableSet(1, uint32_t(b), false);
}

void BBMgr_SAMSUNG_Pocketmory::Initialize() {
  ose::dbgprintf("BBMgr_SAMSUNG_Pocketmory: Initialize\n");
  BadBlockMgr::Initialize();
  for (int n = 0; n < 7; ++n) {
    SFValueGetPrivate(kFeatures[n][0], &m_dwStart[n], LM_HERE);
    SFValueGetPrivate(kFeatures[n][1], &m_dwEnd[n], LM_HERE);
    SFValueGetPrivate(kFeatures[n][2], &m_dwLength[n], LM_HERE);
    SFValueGetPrivate(kFeatures[n][3], &m_dwOption[n], LM_HERE);
    if (m_dwEnd[n] > m_dev_blocks && m_dwEnd[n] != 0xFFFFFFFFu)
      Fail(ERR_CONFIG, LM_HERE, "Partition End Address exceeds device size.");
  }
  // The geometry comes from area 1's option alone, and one set bit in a group is enough. For
  // example, 0x0F0F0000 gives two planes and two banks on a single die, and 0xFF0F0000 gives four
  // banks on two dies.
  const uint32_t opt = m_dwOption[0];
  m_dwPlanes = (opt & kTwoPlanes) ? 2 : 1;
  m_dwTotBankNum = 1;
  if (opt & kTwoBanks) m_dwTotBankNum *= 2;
  if (opt & kTwoDies) m_dwTotBankNum *= 2;
  m_dwDieSize = (opt & kTwoDies) ? m_dev_blocks / 2 : m_dev_blocks;
  ose::dbgprintf("m_dwTotBankNum = %d\n", int(m_dwTotBankNum));
  for (uint32_t b = 0; b < 4; ++b) {
    // Logical banks are packed E(7) + 1 blocks apart, physical banks an equal share of the device.
    // With 8192 blocks, two banks and E(7) = 4000, bank 1 starts at logical block 4001 but
    // physical block 4096.
    m_dwBankLogStart[b] = b < m_dwTotBankNum ? b * (E(7) + 1) : 0;
    m_dwBankPhysStart[b] = b < m_dwTotBankNum ? b * BankBlocks() : 0;
  }
  // What the context and the map can describe.
  if (m_dwDieSize / 2 == 0) Fail(ERR_CONFIG, LM_HERE, "Device too small for the PocketMory dies");
  if (m_img_blocks > m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "Image blks exceed device blks");
  // MakeContext writes one table entry per block of area 6, and an entry past 799 would run into
  // the bitmap that follows the table.
  if (uint64_t(S(7)) > uint64_t(S(6)) + kTableEntries || m_blk_bad_max > kTableEntries)
    Fail(ERR_CONFIG, LM_HERE, "More than 800 entries for the VFL block table");
  if (m_dev_blocks > kBitmapBlocks) Fail(ERR_CONFIG, LM_HERE, "More than 16384 blocks for the VFL bitmap");
  // Each pair of area 5 has one flag byte, and the four flags are the last bytes of the context,
  // so a longer area would write past the buffer.
  if (uint64_t(S(6)) > uint64_t(S(5)) + 2 * kPairs)
    Fail(ERR_CONFIG, LM_HERE, "More than 4 context block pairs in PocketMory 5");

  // Blocks without image data: below each area's start, after area 7's data.
  m_dwPad[0] = S(1);
  // Entry n - 1 is the gap between the data of area n - 1 and the start of area n. With S(2) = 8,
  // L(2) = 2 and S(3) = 16, m_dwPad[2] is 6 and blocks 10 to 15 are disabled below.
  for (int n = 2; n <= 6; ++n) m_dwPad[n - 1] = S(n) - (S(n - 1) + L(n - 1));
  m_dwPad[6] = E(7) - (S(7) + L(7)) + 1;
  for (int n = 7; n >= 1; --n) {
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
      const int64_t Lb = m_dwBankLogStart[b];
      const int64_t first = n == 7 ? Lb + S(7) + L(7) : Lb + S(n) - int64_t(m_dwPad[n - 1]);
      const int64_t last = n == 7 ? Lb + E(7) : Lb + S(n) - 1;
      ose::dbgprintf("dwBankCnt = %d, dwStart = %d, m_dwPad[%d] = %d\n", int(b), int(first), n - 1,
                     int(m_dwPad[n - 1]));
      DisableRange(first, last);
      // PageDataGet generates a page for this block, so it has to stay enabled even without image
      // data. With L(5) = 0 the gap below area 6 begins at S(5) and would switch it off.
      m_flashapi_p->BlockEnableSet(1, uint32_t(Lb + S(5)), true);
    }
    // Block 0 carries the flag page of bank 0. When S(1) is above 0, the gap of area 1 covers it,
    // so it is enabled again after the ranges.
    m_flashapi_p->BlockEnableSet(1, 0, true);
  }
  m_flashapi_p->BlockEnableCommit();

  for (int s = 0; s < 4; ++s) {
    if (m_dwMap[s] == nullptr)
      m_dwMap[s] = static_cast<uint32_t*>(HostAlloc(4 * m_dev_blocks, LM_HERE, kNoTableMemory));
    // Four 0xFF bytes are kNoBlock, so no logical block translates to a physical one until
    // MapBlocks has run. A repeated Initialize reuses the buffer but clears it again.
    std::memset(m_dwMap[s], 0xFF, 4 * size_t(m_dev_blocks));
    if (m_page_buf_p[s] == nullptr) m_page_buf_p[s] = new (std::nothrow) uint8_t[m_page_sz_bytes];
    if (m_page_buf_p[s] == nullptr) Fail(ERR_CONFIG, LM_HERE, "No memory for the PocketMory pages");
    std::memset(m_page_buf_p[s], 0xFF, m_page_sz_bytes);
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
      if (m_vfl_cxt_p[s][b] != nullptr) continue;
      m_vfl_cxt_p[s][b] = static_cast<uint8_t*>(HostAlloc(kContextBytes, LM_HERE, kNoTableMemory));
      std::memset(m_vfl_cxt_p[s][b], 0xFF, kContextBytes);
    }
  }
  if (m_blank_page_p == nullptr) m_blank_page_p = new (std::nothrow) uint8_t[m_page_sz_bytes];
  if (m_blank_page_p == nullptr) Fail(ERR_CONFIG, LM_HERE, "No memory for the PocketMory pages");
  std::memset(m_blank_page_p, 0xFF, m_page_sz_bytes);
}

// Numbers past the device give kNoBlock instead of reading behind the map.
void BBMgr_SAMSUNG_Pocketmory::BlockNumTranslate(uint32_t log, uint32_t phys[4]) {
  for (int s = 0; s < 4; ++s) phys[s] = log < m_dev_blocks ? m_dwMap[s][log] : kNoBlock;
}

// The base class supplies the image page, and two pages per bank are then replaced by generated
// ones that differ per socket. Those are built in m_page_buf_p, so the next generated page
// overwrites the previous one.
void BBMgr_SAMSUNG_Pocketmory::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                           ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  const uint32_t main = m_mainarea_sz_bytes;
  for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
    const uint32_t Lb = m_dwBankLogStart[b];
    if (blk == Lb && page == kFlagPage) {
      mode = DM_SOCKET_BUFFERS;
      for (int s = 0; s < 4; ++s) {
        uint8_t* p = m_page_buf_p[s];
        std::memset(p, 0xFF, m_page_sz_bytes);
        for (uint32_t i = 0; i < kPairs && i < main; ++i) p[i] = m_vfl_cxt_p[s][b][kCxPairFlags + i];
        MakeSpareData(p, p + main, 0);
        bufs[s] = p;
      }
      // Returning here skips the blank-page test below, so a generated page is never dropped.
      return;
    }
    if (blk == Lb + S(5) && page == 0) {
      mode = DM_SOCKET_BUFFERS;
      for (int s = 0; s < 4; ++s) {
        uint8_t* p = m_page_buf_p[s];
        std::memset(p, 0xFF, m_page_sz_bytes);
        // The context is shorter than a 2048-byte main area, and the 36 bytes behind it become
        // 0x00 rather than 0xFF. The main area must be final before MakeSpareData runs, since the
        // sector codes are computed from it.
        std::memset(p, 0x00, main);
        std::memcpy(p, m_vfl_cxt_p[s][b], main < kContextBytes ? main : kContextBytes);
        MakeSpareData(p, p + main, 1);
        bufs[s] = p;
      }
      return;
    }
  }
  // Main and spare are compared together, so a page with an empty main area but a used spare byte
  // keeps its buffers. Null buffers mark the page as one not to program.
  if (std::memcmp(bufs[0], m_blank_page_p, m_page_sz_bytes) == 0)
    for (int s = 0; s < 4; ++s) bufs[s] = nullptr;
}

// Writes 7 bytes; MakeSpareData sets the eighth byte of each code slot itself.
void BBMgr_SAMSUNG_Pocketmory::enc_reg(int len, uint8_t* data, uint8_t* out7) {
  ecc::sector::Vfl53(data, size_t(len), out7);
}

void BBMgr_SAMSUNG_Pocketmory::enc_mult(uint8_t value, uint8_t* t0, uint8_t* t1, uint8_t* t2, uint8_t* t3,
                                        uint8_t* t4, uint8_t* t5, uint8_t* t6) {
  uint8_t t[7];
  ecc::sector::Vfl53(&value, 1, t);
  *t0 = t[0], *t1 = t[1], *t2 = t[2], *t3 = t[3], *t4 = t[4], *t5 = t[5], *t6 = t[6];
}

// The first four bytes are written for any page size. The codes need a matching entry in kLayouts;
// without one the rest of the spare keeps the 0xFF that PageDataGet filled in.
void BBMgr_SAMSUNG_Pocketmory::MakeSpareData(uint8_t* page, uint8_t* spare, uint8_t kind) {
  const uint32_t n = m_spare_sz_bytes;
  const uint8_t head[4] = {0xFF, 0x00, 0xFF, 0xFF};
  for (uint32_t i = 0; i < 4 && i < n; ++i) spare[i] = head[i];
  for (const SpareLayout& l : kLayouts) {
    // The 16 bytes are the spare's own code and its second copy, 8 bytes each.
    if (l.main_bytes != m_mainarea_sz_bytes || n < l.spare_code + 16) continue;
    std::memset(spare + 4, 0xFF, l.first_code - 4);
    spare[8] = kind == 0 ? 0xFF : 0x00;
    for (uint32_t i = 0; i < l.sectors; ++i) {
      uint8_t* at = spare + l.first_code + 8 * i;
      enc_reg(512, page + 512 * i, at);
      at[7] = 0x00;
    }
    uint8_t block[512];
    std::memset(block, 0xFF, sizeof block);
    // This must follow the sector codes, because they are part of the data protected here: with
    // 2048 main bytes, spare bytes 4 to 47 are copied, 44 in all, and the other 468 bytes of the
    // block stay 0xFF.
    std::memcpy(block, spare + 4, l.spare_code - 4);
    enc_reg(512, block, spare + l.spare_code);
    spare[l.spare_code + 7] = 0x00;
    // Copied after the eighth byte is set, so both copies are identical.
    std::memcpy(spare + l.spare_code + 8, spare + l.spare_code, 8);
  }
}

int BBMgr_SAMSUNG_Pocketmory::CheckInitialBad(uint32_t blk, uint32_t socket) {
  for (uint32_t i = 0; i < m_bad_blk_listed[socket]; ++i)
    if (m_bad_blk_list[socket][i].block == blk) return 0;
  return 1;
}

// A flag per block makes lookups direct and collapses duplicate list entries. Listed blocks beyond
// the device are ignored.
std::vector<uint8_t> BBMgr_SAMSUNG_Pocketmory::BadMap(int s) const {
  std::vector<uint8_t> bad(m_dev_blocks, 0);
  for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
    if (m_bad_blk_list[s][i].block < m_dev_blocks) bad[m_bad_blk_list[s][i].block] = 1;
  return bad;
}

// Posts the message, then reports the socket as a one-bit mask, so socket index 2 is 0x04. The
// host's answer is inverted: true from here means stop.
bool BBMgr_SAMSUNG_Pocketmory::FailSocket(int s, const char* line) const {
  m_flashapi_p->EvtLogPost(line);
  return !m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
}

bool BBMgr_SAMSUNG_Pocketmory::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  char line[96];
  for (int s = 0; s < 4; ++s)
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
      if (CheckInitialBad(m_dwBankPhysStart[b], uint32_t(s))) continue;
      std::snprintf(line, sizeof line, "System block is bad, %d bad block in socket %d \n",
                    int(m_dwBankPhysStart[b]), int(SocketNumChange(uint32_t(s) + 1)));
      // The call stands left of the || so that later failures are still reported after one has
      // already asked to stop.
      stop = FailSocket(s, line) || stop;
    }
  if (stop) return true;
  return MapBlocks();
}

void BBMgr_SAMSUNG_Pocketmory::MakeVFLCxtLs() {
  for (int s = 0; s < 4; ++s) {
    const std::vector<uint8_t> bad = BadMap(s);
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b) MakeContext(s, b, bad);
  }
}

// Works in bank-relative block numbers; isBad adds the bank's physical start and treats blocks
// past the device as not bad. The result depends only on the job and the bad list, so it can be
// rebuilt at any time.
void BBMgr_SAMSUNG_Pocketmory::MakeContext(int s, uint32_t b, const std::vector<uint8_t>& bad) {
  uint8_t* c = m_vfl_cxt_p[s][b];
  const uint32_t Pb = m_dwBankPhysStart[b], N = m_dev_blocks;
  auto isBad = [&](uint64_t u) { return Pb + u < N && bad[Pb + u] != 0; };
  // Rebuilt whole from this power-up's bad blocks.
  std::memset(c, 0xFF, kContextBytes);
  PutLe32(c + kCxBank, b);
  for (uint32_t i = 0; i < 10; ++i) PutLe16(c + kCxSeries + 2 * i, S(7) / m_dwPlanes + i);
  PutLe16(c + kCxZero134, 0);
  PutLe32(c + kCxOnes136, 0xFFFFFFFFu);
  uint32_t count = 0;
  // Area 6: one entry per block.
  for (uint32_t u = S(6); u < S(7); ++u) {
    const bool isbad = isBad(u);
    PutLe16(c + kCxTable + 2 * (u - S(6)), isbad ? 0xFFFF : 0);
    count += isbad;
  }
  // The bad blocks of areas 4 and 7 from entry 0 on, bank-relative.
  uint32_t k = 0;
  // Adds one bad block to the table and clears its group's bit, counting from the top bit of each
  // byte. Block 100 is group 12, so bit 0x08 of bitmap byte 1 is cleared. A second bad block in
  // the same group gets its own table entry but clears the same bit.
  auto listBad = [&](uint64_t u) {
    if (!isBad(u)) return;
    if (k == kTableEntries) Fail(ERR_CONFIG, LM_HERE, "More than 800 entries for the VFL block table");
    PutLe16(c + kCxTable + 2 * k++, uint32_t(u));
    c[kCxBitmap + u / 64] &= uint8_t(~(0x80u >> ((u / 8) & 7)));
    ++count;
  };
  // Area 4 comes first, so its bad blocks take the lowest entries. The order matters because the
  // entry number later selects the reserve block in MapReplaced.
  for (uint64_t u = S(4); u < S(5) && Pb + u < N; ++u) listBad(u);
  for (uint64_t u = S(7); Pb + u < N; ++u) listBad(u);
  // MapReplaced searches only this many entries. Those behind still hold area 6's marks, and a 0
  // there could be mistaken for block 0.
  m_dwTableBad[s][b] = k;
  // Area 5: the context pairs.
  for (uint64_t u = S(5); u < S(6); u += m_dwPlanes) {
    const bool isbad = isBad(u);
    c[kCxPairFlags + (u - S(5)) / 2] = isbad ? 1 : 0;
    count += isbad;
  }
  // If pair 1 is the first good one, the index is (1 + 3) & 3 = 0. The value 3 stands both for
  // pair 0 and for no good pair. Pairs that area 5 does not reach keep the 0xFF of the fill and so
  // do not count as good.
  uint32_t index = 3;
  for (uint32_t p = 0; p < kPairs; ++p)
    if (c[kCxPairFlags + p] == 0) {
      index = (p + 3) & 3;
      break;
    }
  PutLe32(c + kCxIndex, index);
  PutLe16(c + kCxBankBad, count);
  PutLe16(c + kCxZero146, 0);
  PutLe16(c + kCxZero148, 0);
  PutLe16(c + kCxBad, m_dwPlanes == 2 ? (count + 1) / 2 : count);
}

// Drops logical numbers past the device, which lets the callers loop over whole banks without
// their own check.
void BBMgr_SAMSUNG_Pocketmory::MapSet(int s, uint64_t log, uint32_t phys) {
  if (log < m_dev_blocks) m_dwMap[s][log] = phys;
}

// Good blocks map to themselves within their bank, and bad ones go to the reserve block with the
// same number as their table entry. It needs the contexts of this socket to be built already.
bool BBMgr_SAMSUNG_Pocketmory::MapReplaced(int s, int area, const std::vector<uint8_t>& bad) {
  char line[112];
  bool failed = false, stop = false;
  const uint64_t first = S(area), end = E(area), last = uint64_t(S(area)) + L(area);
  for (uint64_t u = first; u <= last && u <= end && u < m_dev_blocks; u += 2)
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
      const uint32_t Pb = m_dwBankPhysStart[b];
      for (uint64_t v = u; v <= u + 1 && v <= end; ++v) {
        uint64_t P = Pb + v;
        if (P < m_dev_blocks && bad[P]) {
          // Its table entry, by its bank-relative number.
          const uint8_t* c = m_vfl_cxt_p[s][b];
          // With S(6) = 200 and a bank starting at 4096, a bad block found in entry 2 goes to
          // physical block 4096 + 200 + 2 = 4298.
          uint32_t k = 0;
          while (k < m_dwTableBad[s][b] && GetLe16(c + kCxTable + 2 * k) != (v & 0xFFFF)) ++k;
          // Its reserve block, when that is good.
          if (k < m_dwTableBad[s][b]) P = uint64_t(S(6)) + Pb + k;
          if (k == m_dwTableBad[s][b] || P >= m_dev_blocks || bad[P]) {
            P = kNoBlock;
            // One message per call is enough, but further blocks without a reserve are still set
            // to kNoBlock.
            if (!failed) {
              std::snprintf(line, sizeof line,
                            "No reserved block for bad block %d in PocketMory %d on DUT%d \n", int(Pb + v),
                            area, int(SocketNumChange(uint32_t(s) + 1)));
              stop = FailSocket(s, line);
              failed = true;
            }
          }
        }
        MapSet(s, uint64_t(m_dwBankLogStart[b]) + v, P > kNoBlock ? kNoBlock : uint32_t(P));
      }
    }
  return stop;
}

bool BBMgr_SAMSUNG_Pocketmory::MapBlocks() {
  MakeVFLCxtLs();
  bool stop = false;
  char line[112];
  for (int s = 0; s < 4; ++s) {
    const int label = int(SocketNumChange(uint32_t(s) + 1));
    const std::vector<uint8_t> bad = BadMap(s);
    auto good = [&](uint64_t blk) { return blk < m_dev_blocks && !bad[blk]; };
    // Starts from a straight mapping that the steps below override. Banks must go in ascending
    // order: where a physical bank is longer than E(7) + 1, its tail spills into the next bank's
    // logical range, and the next pass overwrites it.
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b)
      for (uint32_t u = 0; u < BankBlocks(); ++u)
        MapSet(s, uint64_t(m_dwBankLogStart[b]) + u, m_dwBankPhysStart[b] + u);

    // The table of contents needs one good block.
    uint32_t tocBad = 0, vfsBad = 0;
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
      const uint32_t blk = m_bad_blk_list[s][i].block;
      tocBad += blk >= S(2) && blk <= E(2);
      vfsBad += (blk >= S(4) && blk <= E(4)) || (blk >= S(7) && blk <= E(7));
    }
    // The left-over blocks are the area's size less its length: S(2) = 8, E(2) = 15 and L(2) = 1
    // allow 7 bad blocks. Signed arithmetic keeps a length above the area's size from wrapping.
    if (int64_t(tocBad) > int64_t(E(2)) - S(2) - L(2) + 1) {
      std::snprintf(line, sizeof line, "Not enough blocks in TOC on DUT%d \n", label);
      stop = FailSocket(s, line) || stop;
    }
    if (int64_t(vfsBad) > int64_t(E(6)) - S(6))
      for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
        std::snprintf(line, sizeof line, "Not enough blocks in VFS reserved area on DUT%d \n", label);
        stop = FailSocket(s, line) || stop;
      }
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
      const uint64_t Pb = m_dwBankPhysStart[b];
      // Only logical block S(2) is moved; the other logical blocks of the area keep the straight
      // mapping.
      uint64_t u = S(2);
      while (u < E(2) && Pb + u < m_dev_blocks && !good(Pb + u)) ++u;
      MapSet(s, uint64_t(m_dwBankLogStart[b]) + S(2), uint32_t(Pb + u));
    }

    // Area 3: good pairs, inside the area, until its blocks are placed.
    const uint64_t want = uint64_t(S(3)) + L(3);
    // k counts logical blocks and u physical ones, and u moves on over pairs with a bad block.
    // With S(3) = 16, L(3) = 4 and block 17 bad, logical 16 to 19 land on physical 18 to 21.
    uint64_t k = S(3);
    for (uint64_t u = S(3); k < want && u + 1 <= E(3) && u + 1 < m_dev_blocks; u += 2)
      if (good(u) && good(u + 1)) {
        MapSet(s, k, uint32_t(u));
        MapSet(s, k + 1, uint32_t(u + 1));
        k += 2;
      }
    if (k < want) {
      std::snprintf(line, sizeof line, "Not enough good block pairs in PocketMory 3 on DUT%d \n", label);
      stop = FailSocket(s, line) || stop;
      // Logical blocks left over must not keep the straight mapping, which could point at a bad
      // block or one already given away.
      for (; k < want && k < m_dev_blocks; ++k) MapSet(s, k, kNoBlock);
    }

    stop = MapReplaced(s, 4, bad) || stop;
    // The context block: the first good pair; a block the socket lists bad
    // is never programmed.
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b)
      for (uint32_t c = 0; c < kPairs; ++c)
        if (m_vfl_cxt_p[s][b][kCxPairFlags + c] == 0) {
          MapSet(s, S(5), S(5) + c);
          if (!good(uint64_t(S(5)) + c)) {
            std::snprintf(line, sizeof line, "Context block %d is bad on DUT%d \n", int(S(5) + c), label);
            stop = FailSocket(s, line) || stop;
          }
          break;
        }
    stop = MapReplaced(s, 7, bad) || stop;
  }
  return stop;
}
