/*
 * Writes each socket's bad-block table along with its partitions. Initialize checks the layout,
 * claims the image's last two logical blocks for the table and its mirror, and allocates the
 * buffers. During the scan the BB_ methods look for a table already on the device and read the bad
 * blocks from it. BadBlocksReadNotify then sets the flags on which the maps and CreateBBT depend,
 * and PageDataGet delivers the finished table pages. The logical page buffers and m_BBTExist carry
 * the read-back result through to CreateBBT.
 */
#include "schemes/partition/BBMgr_MBBS_MPF_BCH4.h"

#include "bbm/codec/SectorCodes.h"

// The display name is the same as that of BBMgr_MBBS_MPF; the number 249 tells the two apart.
BB_SCHEME_CLASS("Multi bad block scheme multi partition style", BBMgr_MBBS_MPF_BCH4, 249)

const char BBMgr_MBBS_MPF_BCH4::m_sTableMagic[2][5] = {"Bbt0", "1tbB"};
// Each mask clears the two bits of one block in a table byte, indexed by block % 4.
const uint8_t BBMgr_MBBS_MPF_BCH4::m_saBBMark[4] = {0xFC, 0xF3, 0xCF, 0x3F};

BBMgr_MBBS_MPF_BCH4::~BBMgr_MBBS_MPF_BCH4() {
  ose::dbgprintf("BBMgr_MBBS_MPF_BCH4: dtor\n");
  FlashProgAPI* host = m_flashapi_p;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_pBBTLogicalPage[s]) host->MemFree(m_pBBTLogicalPage[s]);
    if (m_pBBTPhysicalPage[s]) host->MemFree(m_pBBTPhysicalPage[s]);
    m_pBBTLogicalPage[s] = m_pBBTPhysicalPage[s] = nullptr;
  }
  if (m_pMustBeGoodBlocks) host->MemFree(m_pMustBeGoodBlocks);
  m_pMustBeGoodBlocks = nullptr;
}

void BBMgr_MBBS_MPF_BCH4::Initialize() {
  BBMgr_Qualcomm::Initialize();
  FlashProgAPI* host = m_flashapi_p;
  if (m_mainarea_sz_bytes != 2048) Fail(ERR_CONFIG, LM_HERE, "This BBM only support large page device.");
  // A table byte holds four blocks at two bits each, so the 2048-byte main area covers at most
  // 8192 blocks.
  if (m_dev_blocks > 4 * 2048) Fail(ERR_CONFIG, LM_HERE, "BBTable format is wrong.");
  PartitionsRead(true);
  BbsIndexRead(&m_dwBBSPartition, 1, true);
  uint32_t v = 0;
  if (host->SFValueGet("MBBS BCH4: Blocks Group for U-Boot", &v)) m_dwUBootBlockGroup = v;
  // Zero is tested first because it would be the divisor. With groups of 4, a length of 12 passes
  // and 10 fails.
  if (m_dwUBootBlockGroup == 0 || m_dwDevicePartitionLength[m_dwBBSPartition] % m_dwUBootBlockGroup != 0)
    Fail(ERR_CONFIG, LM_HERE, "U-Boot Size must be multiple of Blocks Group.");
  if (host->SFValueGet("MBBS BCH4: BB-Table Init Version", &v)) {
    m_dwBBTInitVersion = v;
    // A version of 0 leaves the reset off, so CreateBBT does not overwrite the version byte.
    m_bResetBBTVersion = v != 0;
  }
  NoDataBlocksDisable(true, true);

  m_dwBBTLocation = m_dev_blocks - 1;
  if (host->SFValueGet("BB-Table location", &v)) m_dwBBTLocation = v;
  if (host->SFValueGet("BB-Table reserved block number", &v)) m_dwBBTReservedBlocks = v;
  // The reserved blocks run downwards from the location, and two are the least that can hold table
  // and mirror. The last test keeps the range from passing below block 0: location 1023 with 4
  // reserved gives blocks 1020..1023.
  if (!(m_dwBBTLocation < m_dev_blocks && m_dwBBTReservedBlocks >= 2 &&
        m_dwBBTLocation >= m_dwBBTReservedBlocks - 1))
    Fail(ERR_CONFIG, LM_HERE, "BB-Table location or reserved block number error.");
  TableRangeCheck();

  // The table copies take the image's last two logical blocks.
  for (const uint32_t b : {m_dev_blocks - 1, m_dev_blocks - 2}) {
    if (host->BlockEnableGet(1, b)) {
      char line[100];
      std::snprintf(line, sizeof line,
                    "Warning: BBT reserved block %d may be replaced with BBT information!\n", int(b));
      host->EvtLogPost(line);
    }
    // Enabled whether or not the image has data here, since PageDataGet supplies the table page.
    // This has to follow NoDataBlocksDisable and precede the commit.
    host->BlockEnableSet(1, b, true);
  }
  host->BlockEnableCommit();

  BlockMapsAlloc();
  FlagsAlloc();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    for (uint8_t** page : {&m_pBBTLogicalPage[s], &m_pBBTPhysicalPage[s]}) {
      // A repeated Initialize keeps the pages it already has.
      if (*page) continue;
      *page = static_cast<uint8_t*>(HostAlloc(m_page_sz_bytes, LM_HERE));
      std::memset(*page, 0xFF, m_page_sz_bytes);
    }
  }
  if (!m_pMustBeGoodBlocks) m_pMustBeGoodBlocks = static_cast<uint8_t*>(HostAlloc(m_dev_blocks, LM_HERE));
  std::memset(m_pMustBeGoodBlocks, 0, m_dev_blocks);

  host->EvtLogPost("Good block information start");
  // The list ends at the first missing number, so a gap hides the entries after it. Numbers beyond
  // the device are skipped, and entries from the 21st on are still honoured although they are not
  // logged.
  for (uint32_t k = 0; k < m_dev_blocks; ++k) {
    char name[40];
    std::snprintf(name, sizeof name, "Good Block %d number", int(k));
    if (!host->SFValueGet(name, &v)) break;
    if (k == 20) host->EvtLogPost("Only 20 items listed");
    if (v >= m_dev_blocks) continue;
    m_pMustBeGoodBlocks[v] = 1;
    if (k < 20) {
      char line[60];
      std::snprintf(line, sizeof line, "%d. block %d must be good", int(k), int(v));
      host->EvtLogPost(line);
    }
  }
  host->EvtLogPost("Good block information end");
}

// Works on block numbers alone, before any bad block is known, and relies on the range test in
// Initialize so that low cannot wrap. With the table at 1020..1023, a partition at 1000 of length
// 20 ends at 1019 and passes; length 21 fails.
void BBMgr_MBBS_MPF_BCH4::TableRangeCheck() {
  const uint32_t low = m_dwBBTLocation + 1 - m_dwBBTReservedBlocks;
  for (unsigned n = 0; n < 16; ++n) {
    // A zero length has no last block, and the subtraction below would give a wrong one.
    if (!IsPartitionUsed(n) || m_dwDevicePartitionLength[n] == 0) continue;
    const uint32_t first = m_dwDevicePartitionStartBlock[n];
    const uint32_t last = first + m_dwDevicePartitionLength[n] - 1;
    if (last < low || first > m_dwBBTLocation) continue;
    char msg[120];
    std::snprintf(msg, sizeof msg, "BB-Table blocks %u..%u overlap the data of partition %d.", unsigned(low),
                  unsigned(m_dwBBTLocation), int(n));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
}

// ---- the table read-back of the power-up scan ----

int BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark() {
  m_BBTExist = 0xF0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    // Inactive sockets count as already found, so they cannot keep the search going. With sockets
    // 0 and 2 active the value becomes 0xFA.
    if (!SocketActive(s)) m_BBTExist = uint8_t(m_BBTExist | (1u << s));
    std::memset(m_pBBTLogicalPage[s], 0xFF, m_page_sz_bytes);
    std::memset(m_pBBTPhysicalPage[s], 0xFF, m_page_sz_bytes);
  }
  return 1;
}

// Index 0 is the table location itself, and each further index is one block lower, the same
// direction in which MapBlocks_BBT places the copies.
int BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage(int index, int& block, int& page) {
  block = int(m_dwBBTLocation) - index;
  page = 0;
  return 1;
}

// Undoes the interleaving of the page read and accepts it if the spare area holds either magic, so
// the mirror serves as well as the main copy. Returns nonzero while a socket still lacks a table.
int BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult(int, uint16_t** pages) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    // A socket that has its table is passed over, so a later copy does not replace the first one
    // found.
    if (m_BBTExist & (1u << s) || pages[s] == nullptr) continue;
    BBTable_Flexmemcpy(m_pBBTPhysicalPage[s], reinterpret_cast<uint8_t*>(pages[s]), 0, 0);
    ConvertPhysicalPageToLogicPage(m_pBBTLogicalPage[s], m_pBBTPhysicalPage[s]);
    BBMgr_SwapEndian(m_pBBTLogicalPage[s], m_page_sz_bytes, nullptr, 0);
    const uint8_t* pattern = m_pBBTLogicalPage[s] + m_mainarea_sz_bytes + kPatternAt;
    if (std::memcmp(pattern, m_sTableMagic[0], 4) == 0 || std::memcmp(pattern, m_sTableMagic[1], 4) == 0) {
      m_BBTExist = uint8_t(m_BBTExist | (1u << s));
      ose::dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult dut %d BB-Table found\n", s);
    }
  }
  return (m_BBTExist & 0x0F) != 0x0F;
}

bool BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo(uint8_t* info) {
  // The tables are used only when every active socket has one; otherwise info stays untouched.
  if ((m_BBTExist & 0x0F) != 0x0F) return false;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!SocketActive(s)) continue;
    const uint8_t* table = m_pBBTLogicalPage[s];
    // Two zero bits mean bad. Block 5 is in byte 1, bits 2 and 3; its socket bit is added to info
    // without disturbing the other sockets' bits.
    for (uint32_t b = 0; b < m_dev_blocks; ++b)
      if (((table[b / 4] >> (2 * (b % 4))) & 3u) == 0) info[b] = uint8_t(info[b] | (1u << s));
  }
  return true;
}

// ---- maps and tables ----

bool BBMgr_MBBS_MPF_BCH4::BadBlocksReadNotify() {
  if (BBMgr_Qualcomm::BadBlocksReadNotify()) return true;
  uint8_t mask = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* flags = m_pBadBlockFlags[s];
    std::memset(flags, 0, m_dev_blocks);
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
      const uint32_t b = m_bad_blk_list[s][i].block;
      if (b >= m_dev_blocks) continue;
      flags[b] = 1;
      if (!m_pMustBeGoodBlocks[b]) continue;
      char line[60];
      std::snprintf(line, sizeof line, "Dut %d found bad block at %d", s, int(b));
      m_flashapi_p->EvtLogPost(line);
      mask = uint8_t(mask | (1u << s));
      break;
    }
  }
  // All failing sockets go into one call, a bit for each. If it returns false, the method stops
  // here and builds neither maps nor tables.
  if (mask != 0 && !m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, mask, 0, 255)) return true;
  MapBlocks();
  CreateBBT();
  return false;
}

void BBMgr_MBBS_MPF_BCH4::MapBlocks() {
  const mbbs::HoleRule uboot = mbbs::HoleRule::GroupsEachWithAGoodBlock(m_dwUBootBlockGroup);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    std::fill(map(s), map(s) + m_dev_blocks, qmp::kUnmapped);
    // The flags stay as BadBlocksReadNotify set them; the walk takes the list.
    std::vector<uint32_t> bad;
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) bad.push_back(m_bad_blk_list[s][i].block);
    // Only this copy is sorted; the scan's own list keeps its order.
    std::sort(bad.begin(), bad.end());
    HoleBranch(s, 0, m_dwBBSPartition, uboot);
    SkipBranch(s, m_dwBBSPartition + 1, bad);
    // Comes after the data walks because it writes the last two logical entries, and before the
    // collision check, which needs the table blocks it chooses.
    MapBlocks_BBT(s, m_dwBBTReservedBlocks);
    TableCollisionCheck(s);
  }
}

// Takes the first two good blocks downwards from the location. On a 1024-block device with
// location 1023 and block 1022 bad, logical 1023 maps to 1023 and logical 1022 to 1021. One good
// block is enough; the second entry of m_dwTableBlock then stays unmapped.
void BBMgr_MBBS_MPF_BCH4::MapBlocks_BBT(int s, uint32_t count) {
  uint32_t found = 0;
  m_dwTableBlock[s][0] = m_dwTableBlock[s][1] = qmp::kUnmapped;
  for (uint32_t i = 0; i < count && found < 2; ++i) {
    const uint32_t candidate = m_dwBBTLocation - i;
    if (m_pBadBlockFlags[s][candidate]) continue;
    m_dwTableBlock[s][found] = candidate;
    map(s)[m_dev_blocks - 1 - found] = candidate;
    ++found;
  }
  if (found != 0) return;
  char line[80];
  std::snprintf(line, sizeof line, "Not enough blocks to store BBTable on SKT %d \n",
                int(SocketNumChange(uint32_t(s) + 1)));
  m_flashapi_p->EvtLogPost(line);
  m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
}

// Looks at the physical blocks the data really landed on, which TableRangeCheck cannot know. It
// reports the first collision of a socket and stops.
void BBMgr_MBBS_MPF_BCH4::TableCollisionCheck(int s) {
  for (unsigned n = 0; n < 16; ++n) {
    if (!IsPartitionUsed(n)) continue;
    const uint32_t first = m_dwDevicePartitionStartBlock[n];
    // The last two logical blocks are left out because they map to the table itself.
    for (uint32_t l = first; l < first + m_dwDevicePartitionLength[n] && l + 2 < m_dev_blocks; ++l) {
      const uint32_t phys = map(s)[l];
      // Unmapped entries must be dropped first: a table slot without a block holds the same value
      // and would match them.
      if (phys == qmp::kUnmapped || (phys != m_dwTableBlock[s][0] && phys != m_dwTableBlock[s][1])) continue;
      char line[100];
      std::snprintf(line, sizeof line, "BB-Table block %d holds data of partition %d on SKT %d \n", int(phys),
                    int(n), int(SocketNumChange(uint32_t(s) + 1)));
      m_flashapi_p->EvtLogPost(line);
      m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
      return;
    }
  }
}

void BBMgr_MBBS_MPF_BCH4::CreateBBT() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* page = m_pBBTLogicalPage[s];
    // The version is a single byte in the spare area, so it wraps from 255 to 0.
    uint8_t& version = page[m_mainarea_sz_bytes + kVersionAt];
    version = uint8_t(version + 1);
    ose::dbgprintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d BB-Table version %d\n", s, int(version));
    // A table found on the device keeps its marks; otherwise the page is rebuilt, which also wipes
    // what an unsuccessful read-back left in it.
    if (!(m_BBTExist & (1u << s))) {
      ose::dbgprintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d Update BB-Table\n", s);
      std::memset(page, 0xFF, m_page_sz_bytes);
      for (uint32_t b = 0; b < m_dev_blocks; ++b)
        if (m_pBadBlockFlags[s][b]) page[b / 4] &= m_saBBMark[b % 4];
    }
    // Has to come last, as the fill above would erase the value; just the low byte is stored.
    if (m_bResetBBTVersion) version = uint8_t(m_dwBBTInitVersion);
  }
}

// The logical page has the whole main area first and then the spare; the physical page puts each
// sector's code right behind its 512 bytes. With 8 code bytes, sector 1 moves from 512 to 520 and
// its code from spare byte 8 to 1032. The rest of the spare follows the last code.
void BBMgr_MBBS_MPF_BCH4::ConvertLogicPageToPhysicalPage(uint8_t* physical, const uint8_t* logical) {
  const uint8_t* spare = logical + m_mainarea_sz_bytes;
  for (uint32_t k = 0; k < kSectors; ++k) {
    std::memcpy(physical + (512 + kCodeBytes) * k, logical + 512 * k, 512);
    std::memcpy(physical + (512 + kCodeBytes) * k + 512, spare + kCodeBytes * k, kCodeBytes);
  }
  std::memcpy(physical + kSectors * (512 + kCodeBytes), spare + kSectors * kCodeBytes,
              m_spare_sz_bytes - kSectors * kCodeBytes);
}

// The exact inverse of ConvertLogicPageToPhysicalPage; the two must change together, or tables
// already written would no longer be recognised.
void BBMgr_MBBS_MPF_BCH4::ConvertPhysicalPageToLogicPage(uint8_t* logical, const uint8_t* physical) {
  uint8_t* spare = logical + m_mainarea_sz_bytes;
  for (uint32_t k = 0; k < kSectors; ++k) {
    std::memcpy(logical + 512 * k, physical + (512 + kCodeBytes) * k, 512);
    std::memcpy(spare + kCodeBytes * k, physical + (512 + kCodeBytes) * k + 512, kCodeBytes);
  }
  std::memcpy(spare + kSectors * kCodeBytes, physical + kSectors * (512 + kCodeBytes),
              m_spare_sz_bytes - kSectors * kCodeBytes);
}

void BBMgr_MBBS_MPF_BCH4::BCH_4bits_m13(const uint8_t* data, uint8_t* ecc, uint32_t dataLen,
                                        uint32_t eccLen) {
  // The encoder is given no lengths, so a mismatch has to be caught here.
  if (dataLen != ecc::sector::kBch4M13DataBytes || eccLen != ecc::sector::kBch4M13CheckBytes)
    Fail(ERR_ASSERT, LM_HERE, "assert failed: dataLen == 512 && eccLen == 8");
  ecc::sector::Bch4M13(data, ecc);
}

void BBMgr_MBBS_MPF_BCH4::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                      ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  if (blk + 2 < m_dev_blocks) {
    HolesLeaveOut(blk, mode, bufs);
    return;
  }
  // The last logical block gets the first magic and the one before it the second.
  const uint32_t j = m_dev_blocks - 1 - blk;  // 0 main, 1 mirror
  if (page != 0) {
    mode = DM_IMAGE_PAGE;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = nullptr;
    return;
  }
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* logical = m_pBBTLogicalPage[s];
    uint8_t* spare = logical + m_mainarea_sz_bytes;
    // Both copies come from the same logical page and differ in the magic. The codes must be
    // computed before the page is interleaved, and the swap is applied to the physical copy alone,
    // so the logical page stays usable for the other block. Each call overwrites the buffer handed
    // out by the one before.
    std::memcpy(spare + kPatternAt, m_sTableMagic[j], 4);
    for (uint32_t k = 0; k < kSectors; ++k) BCH_4bits_m13(logical + 512 * k, spare + kCodeBytes * k, 512, 8);
    ConvertLogicPageToPhysicalPage(m_pBBTPhysicalPage[s], logical);
    BBMgr_SwapEndian(m_pBBTPhysicalPage[s], m_page_sz_bytes, nullptr, 0);
    bufs[s] = m_pBBTPhysicalPage[s];
  }
}
