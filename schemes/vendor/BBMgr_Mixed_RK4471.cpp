/*
 * Builds a block map for each socket from the partition features and the bad-block list, together
 * with two kinds of generated pages: boot header pages and a table page that says where the
 * partitions ended up. Initialize checks the layout, allocates the buffers and leaves an identity
 * map. Once the bad blocks are known, BadBlocksReadNotify fills the map, the headers and the
 * tables, in an order that matters because the tables record mapped block numbers. After that
 * BlockNumTranslate and PageDataGet mostly look up what was prepared.
 */
#include "schemes/vendor/BBMgr_Mixed_RK4471.h"

#include <cstdio>
#include <cstring>

#include "bbm/ByteOrder.h"
#include "platform/LM_Phapi.h"
#include "platform/ose.h"

BB_SCHEME_CLASS("BBM Mixed RK4471", BBMgr_Mixed_RK4471, 287)

namespace {

constexpr char kNoMemory[] = "No Enough memory allocated\n";

using byteorder::PutLe32;

// Rounds up without forming a + b - 1, which could overflow; 2049 over 2048 gives 2. A zero
// divisor gives 0.
uint32_t CeilDiv(uint32_t a, uint32_t b) { return b == 0 ? 0 : a / b + (a % b != 0); }

}  // namespace

// The 16 stands until Initialize reads the feature, so that NumBlocksProgGet has a value to work
// with before then.
BBMgr_Mixed_RK4471::BBMgr_Mixed_RK4471(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_dwReservedBlocks(16) {}

BBMgr_Mixed_RK4471::~BBMgr_Mixed_RK4471() {
  auto release = [this](auto*& p) {
    if (p) m_flashapi_p->MemFree(p);
    p = nullptr;
  };
  for (auto*& p : m_pucBootHeaderPage) release(p);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    release(m_dwBlockMap[s]);
    release(m_pucTablePage[s]);
  }
}

// Builds names such as "RK4471 Partition 3 StartBlk"; n counts from 1.
uint32_t BBMgr_Mixed_RK4471::Feature(uint32_t n, const char* what) {
  char name[64];
  std::snprintf(name, sizeof name, "RK4471 Partition %u %s", unsigned(n), what);
  uint32_t v = 0;
  SFValueGetPrivate(name, &v, LM_HERE);
  return v;
}

// The lookup in Initialize uses an index right after refusing a bad one, so it depends on Fail not
// returning.
void BBMgr_Mixed_RK4471::Refuse(uint32_t n, const char* why) {
  char msg[120];
  std::snprintf(msg, sizeof msg, "RK4471 Partition %u Attribute: %s", unsigned(n), why);
  Fail(ERR_CONFIG, LM_HERE, msg);
}

// Keeps image data out of the reserved blocks at the device's end: with 1024 blocks and 16
// reserved, at most 1008 are programmed. A reserve larger than the device gives 0, not a wrapped
// number.
uint32_t BBMgr_Mixed_RK4471::NumBlocksProgGet() {
  const uint32_t room = m_dev_blocks > m_dwReservedBlocks ? m_dev_blocks - m_dwReservedBlocks : 0;
  return m_img_blocks < room ? m_img_blocks : room;
}

void BBMgr_Mixed_RK4471::Initialize() {
  BadBlockMgr::Initialize();
  // The number of blocks each RSC and each ARM DSP extent may spread over, room for skipped bad
  // blocks included.
  m_dwRSCBlocks = 25;
  m_dwArmDspBlocks = 80;
  // A repeated Initialize has to start from empty lists, or the entries left from the last run
  // would be refused as given twice.
  m_boot.clear();
  m_rsc.clear();
  m_armDsp.clear();
  m_armDspCompanion.clear();
  m_pdwRSCAttr.clear();
  m_pdwArmDspChecksum.clear();
  for (Part& c : m_companion) c = Part();
  for (uint32_t n = 1; n <= kPartitions; ++n) m_pdwPartAttr[n - 1] = Feature(n, "Attribute");

  // Partitions up to the first unused attribute.  Each kind's index is used
  // as the index of its arrays and records: it must be new, inside the
  // layout's room, and the indices of a kind dense from 0.
  const uint32_t main = m_mainarea_sz_bytes;
  bool seenCompanion[kCompanions] = {};
  uint32_t raws = 0;
  auto place = [&](std::vector<Part>& kind, uint32_t index, uint32_t limit, uint32_t n, const char* full) {
    if (index >= limit) Refuse(n, full);
    // New slots carry kNone as their start, which marks them empty for the duplicate test and for
    // the density check after the loop. Growing can move the elements, so the returned pointer
    // holds only until the next call for the same kind.
    if (kind.size() <= index) kind.resize(index + 1, Part{kNone, 0, 0, 0, 0});
    if (kind[index].startBlk != kNone) Refuse(n, "index given twice");
    return &kind[index];
  };
  // The attribute's top byte selects the kind and the index within it. For example, 0x41000005 is
  // RSC index 1 with attribute value 5, and it needs an RSC index 0 as well.
  for (uint32_t n = 1; n <= kPartitions && m_pdwPartAttr[n - 1] != kNone; ++n) {
    const uint32_t attr = m_pdwPartAttr[n - 1], top = attr >> 24;
    Part* p = nullptr;
    const char* over = "Partition start block over the device size\n";
    if (top >= 0x20 && top <= 0x2F) {
      p = place(m_boot, top - 0x20, kBootCopies, n, "more than three boot loaders");
    } else if (top == 0x30) {
      if (++raws > 1) Refuse(n, "more than one RAW partition");
      m_dwRawStartBlk = Feature(n, "StartBlk");
      if (m_dwRawStartBlk > m_dev_blocks)
        Fail(ERR_CONFIG, LM_HERE, "Partition RAW start block over the device size\n");
      // The RAW window is three blocks, its end included. MapBlocks may move it later, separately
      // on each socket.
      for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_startRaw[s] = m_dwRawStartBlk;
        m_endRaw[s] = m_dwRawStartBlk + 2;
      }
      continue;
    } else if (top >= 0x40 && top <= 0x6F) {
      p = place(m_rsc, top - 0x40, kRscMax, n, "RSC index past the layout");
      if (m_pdwRSCAttr.size() < m_rsc.size()) m_pdwRSCAttr.resize(m_rsc.size());
      m_pdwRSCAttr[top - 0x40] = attr & 0xFFFFFFu;
      over = "Partition RSC start block over the device size\n";
    } else if (top >= 0x70 && top <= 0x9F) {
      // Entry 0x70 + i goes with RSC 0x40 + i: TablePageFill writes both into one row. Only the
      // given numbers are kept, with no page count or end block.
      Part& c = m_companion[top - 0x70];
      if (seenCompanion[top - 0x70]) Refuse(n, "index given twice");
      seenCompanion[top - 0x70] = true;
      c.startBlk = Feature(n, "StartBlk");
      c.startPage = Feature(n, "StartPage");
      c.sizeByte = Feature(n, "SizeByte");
      continue;
    } else if (top >= 0xA0 && top <= 0xAF) {
      p = place(m_armDsp, top - 0xA0, kArmDspMax, n, "more than two ARM DSP instances");
    } else if (top >= 0xB0 && top <= 0xBF) {
      p = place(m_armDspCompanion, top - 0xB0, kArmDspMax, n, "more than two ARM DSP companions");
    } else {
      // An unknown kind is passed over; it does not end the list as an unused attribute does.
      continue;
    }
    p->startBlk = Feature(n, "StartBlk");
    p->startPage = Feature(n, "StartPage");
    p->sizeByte = Feature(n, "SizeByte");
    // The end block is one past the last data block. With 2048-byte pages and 64 pages per block,
    // 300000 bytes take 147 pages and 3 blocks, so a start at 100 gives end 103.
    p->pages = CeilDiv(p->sizeByte, main);
    p->endBlk = p->startBlk + CeilDiv(p->pages, m_pages_per_blk);
    if (p->startBlk > m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, over);
    if (p->startBlk == kNone) p->startBlk = kNone - 1;  // never mistaken for an empty slot
  }
  for (const std::vector<Part>* kind : {&m_boot, &m_rsc, &m_armDsp, &m_armDspCompanion})
    for (const Part& p : *kind)
      if (p.startBlk == kNone) Fail(ERR_CONFIG, LM_HERE, "Partition indices of a kind are not dense");
  // Later code uses m_rsc[0], m_armDsp.back() and the companion of each instance without testing
  // that they exist, so these checks must come first.
  if (raws != 1) Fail(ERR_CONFIG, LM_HERE, "Exactly one RAW partition is needed");
  if (m_rsc.empty()) Fail(ERR_CONFIG, LM_HERE, "At least one RSC partition is needed");
  if (m_armDsp.empty()) Fail(ERR_CONFIG, LM_HERE, "At least one ARM DSP instance is needed");
  if (m_armDspCompanion.size() < m_armDsp.size())
    Fail(ERR_CONFIG, LM_HERE, "An ARM DSP instance has no companion partition");

  if (m_spare_sz_bytes != 64 || m_page_tot_sz_bytes < kTableBytes)
    Fail(ERR_CONFIG, LM_HERE, "Only Large page devices supportted by this BBM now");
  m_dwReservedBlocks = 16;
  if (!m_flashapi_p->SFValueGet("MON: Number of Reserved blocks", &m_dwReservedBlocks))
    Fail(ERR_CONFIG, LM_HERE, "Missed Special Feature 'MON: Number of Reserved blocks'");
  if (m_dev_blocks < m_dwReservedBlocks)
    Fail(ERR_CONFIG, LM_HERE, "the value of 'MON: Number of Reserved blocks' is over range!");
  // The size is computed in 64 bits so that a huge feature value cannot wrap past the test; 16
  // reserved blocks give 68 bytes.
  if (4 + 4 * uint64_t(m_dwReservedBlocks) >= main)
    Fail(ERR_CONFIG, LM_HERE, "No Enough space for the BB table\n");

  if (!m_flashapi_p->SFValueGet("bootHeaderVersion", &m_dwBootHeaderVersion)) m_dwBootHeaderVersion = 0;
  if (!m_flashapi_p->SFValueGet("StartBootAddr", &m_dwStartBootAddr)) m_dwStartBootAddr = 0;
  m_pdwArmDspChecksum.assign(m_armDsp.size(), 0);
  for (uint32_t i = 0; i < m_armDsp.size(); ++i) {
    // The space at the end belongs to the feature's name; without it another name would be looked
    // up.
    char name[40];
    std::snprintf(name, sizeof name, "ARMDSP Checksum %u ", unsigned(i));
    SFValueGetPrivate(name, &m_pdwArmDspChecksum[i], LM_HERE);
  }

  // The reserved tail gets no image data. The range check above keeps this subtraction from
  // wrapping.
  for (uint32_t b = m_dev_blocks - m_dwReservedBlocks; b < m_dev_blocks; ++b)
    m_flashapi_p->BlockEnableSet(1, b, 0);
  m_flashapi_p->BlockEnableCommit();

  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_dwBlockMap[s] == nullptr)
      m_dwBlockMap[s] = static_cast<uint32_t*>(HostAlloc(4 * m_dev_blocks, LM_HERE, kNoMemory));
    // Until MapBlocks has run, each block stands for itself.
    for (uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = b;
    if (m_pucTablePage[s] == nullptr)
      m_pucTablePage[s] = static_cast<uint8_t*>(HostAlloc(m_page_tot_sz_bytes, LM_HERE, kNoMemory));
    std::memset(m_pucTablePage[s], 0xFF, m_page_tot_sz_bytes);
  }
  for (uint8_t*& h : m_pucBootHeaderPage) {
    if (h == nullptr) h = static_cast<uint8_t*>(HostAlloc(m_page_sz_bytes, LM_HERE, kNoMemory));
    std::memset(h, 0xFF, m_page_sz_bytes);
  }
}

bool BBMgr_Mixed_RK4471::Listed(int s, uint32_t blk) const {
  for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
    if (m_bad_blk_list[s][i].block == blk) return true;
  return false;
}

// A number past the device has no map entry and comes back unchanged. A block that found no place
// comes back as kNone, which is larger than any extent's end and so fails the tests in MapBlocks.
uint32_t BBMgr_Mixed_RK4471::Translated(int s, uint32_t blk) const {
  return blk < m_dev_blocks ? m_dwBlockMap[s][blk] : blk;
}

void BBMgr_Mixed_RK4471::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  if (logBlk >= m_dev_blocks) Fail(ERR_INDEX, LM_HERE, nullptr);
  // A bad boot-loader copy keeps its own number: its pages go out null on
  // that socket.
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_dwBlockMap[s][logBlk];
}

// Maps up to `blocks` blocks from `first` by the skip walk that begins there. With first 100 and
// block 102 bad, 100 and 101 stay, 102 goes to 103 and 103 to 104. A walk that leaves the device
// is stored as kNone.
void BBMgr_Mixed_RK4471::SkipExtent(int s, uint32_t first, uint32_t blocks) {
  uint32_t* map = m_dwBlockMap[s];
  for (uint32_t j = first; j < m_dev_blocks && j - first < blocks; ++j) {
    const uint32_t p = SkipWalkSocket(s, j, first);
    map[j] = p < m_dev_blocks ? p : kNone;
  }
}

// Rebuilds each socket's map from the identity, so nothing remains of an earlier bad-block list.
// Extents are walked in index order, the RSC ones first; where two overlap, the entries written
// later stand.
void BBMgr_Mixed_RK4471::MapBlocks() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = b;
    // Block 0 carries the table in its last page, so it must be programmed whatever the image
    // holds.
    m_flashapi_p->BlockEnableSet(1, 0, 1);
    m_dwArmDspEnd[s] = m_armDsp.back().startBlk + m_dwArmDspBlocks;
    m_dwLastBlk[s] = m_dev_blocks - 1;

    m_startRaw[s] = m_dwRawStartBlk;
    m_endRaw[s] = m_dwRawStartBlk + 2;
    // Each bad block inside the window moves it to just behind that block. From 20 to 22, bad
    // block 21 gives 22 to 24, and then bad block 24 gives 25 to 27. This needs an ascending list:
    // were 24 seen before 21, the final window would contain it.
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
      const uint32_t a = m_bad_blk_list[s][i].block;
      if (a >= m_startRaw[s] && a <= m_endRaw[s]) {
        m_startRaw[s] = a + 1;
        m_endRaw[s] = a + 3;
      }
    }
    // The window's end is included in it, so touching the first RSC block is already too far.
    if (m_endRaw[s] >= m_rsc[0].startBlk || m_endRaw[s] >= m_dev_blocks) {
      ose::dbgprintf("m_endRaw[socket]=%d,m_dwRSCStartBlk[0]=%d", int(m_endRaw[s]), int(m_rsc[0].startBlk));
      Fail(ERR_CONFIG, LM_HERE, "Too many bad blocks in RAW Persitence Partition\n");
    }
    for (uint32_t k = 0; k < 3 && m_dwRawStartBlk + k < m_dev_blocks; ++k)
      map[m_dwRawStartBlk + k] = m_startRaw[s] + k;
    // The block that carries the table page is the window's given start;
    // the physical start is a logical block of its own.
    m_flashapi_p->BlockEnableSet(1, m_dwRawStartBlk, 1);

    for (uint32_t i = 0; i < m_rsc.size(); ++i) {
      const uint32_t c = m_rsc[i].startBlk;
      if (c >= m_dev_blocks) {
        ose::dbgprintf("Not Flash RSC data!!!!\n");
        continue;
      }
      SkipExtent(s, c, m_dwRSCBlocks);
      // The end block is one past the data, and its mapped place must still lie inside the extent.
      // Data from 100 to 102 with block 101 bad map end 103 to 104, well below the limit of 125.
      // Data longer than the extent fail here too.
      const uint32_t end = Translated(s, m_rsc[i].endBlk);
      if (m_rsc[i].endBlk >= m_dev_blocks || end >= c + m_dwRSCBlocks) {
        ose::dbgprintf("m_dwRSCEndBlk[%d] = %d, m_dwBlockMap[socket] = %d\n", int(i), int(m_rsc[i].endBlk),
                       int(end));
        Fail(ERR_CONFIG, LM_HERE, "Too many bad blocks in RSC Partition\n");
      }
    }
    for (uint32_t i = 0; i < m_armDsp.size(); ++i) {
      const uint32_t c = m_armDsp[i].startBlk;
      if (c >= m_dev_blocks) continue;
      SkipExtent(s, c, m_dwArmDspBlocks);
      // The companion's end is tested, not the instance's, so the companion's data must fit in the
      // same extent as the instance.
      const uint32_t endBlk = m_armDspCompanion[i].endBlk;
      if (endBlk >= m_dev_blocks || Translated(s, endBlk) >= c + m_dwArmDspBlocks) {
        char msg[80];
        std::snprintf(msg, sizeof msg, "Too many bad blocks in ARM DSP instance %u Partition\n", unsigned(i));
        Fail(ERR_CONFIG, LM_HERE, msg);
      }
    }
  }
  m_flashapi_p->BlockEnableCommit();
}

// Fills the header words of boot copy i. The version must be at most 2, as it picks a row of the
// table, and i must be a given boot partition; BadBlocksReadNotify checks both before the call.
void BBMgr_Mixed_RK4471::BootHeader(uint32_t i, uint32_t w[kHeaderWords]) const {
  static const uint32_t kByVersion[3][8] = {
      {0x0104886C, 0x00000700, 0x1F20011F, 0x02F25F13, 0x0000C621, 0x00000759, 0x10912A0A, 0x00090005},
      {0x0104886C, 0x00000700, 0x1F300016, 0x03F27F13, 0x0001C621, 0x000007DF, 0x10912A0A, 0x00090005},
      {0x01080840, 0x00000200, 0x1F200119, 0x02F24F22, 0x0000C621, 0x00000759, 0x0A492189, 0x00070004}};
  std::memset(w, 0, kHeaderWords * 4);
  const uint32_t* v = kByVersion[m_dwBootHeaderVersion];
  // clang-format off
  const uint32_t fixed[] = {0xA1ACED00, m_dwStartBootAddr, m_boot[i].pages, m_boot[i].startBlk, 1,
                            0x40900000, 0x12345678,        0xA1ACEDEF,      v[0],               v[1],
                            0x00800000, 0x80,              0x12923252,      0x000A0006};
  // clang-format on
  std::memcpy(w, fixed, sizeof fixed);
  // Words 14 to 19 follow directly on the 14 fixed ones and take the row's last six values; words
  // from 20 on stay zero.
  std::memcpy(w + 14, v + 2, 6 * 4);
}

// Lays out socket s's table at fixed offsets: instance j at 200 * j with its companion 100 bytes
// further on, the RAW and end blocks at 400, the RSC count at 416 and the RSC rows from 420, 32
// bytes each. A third instance would run into offset 400. Gaps stay 0xFF. MapBlocks must have run,
// for the block numbers come from its map.
void BBMgr_Mixed_RK4471::TablePageFill(int s) {
  uint8_t* t = m_pucTablePage[s];
  std::memset(t, 0xFF, m_page_tot_sz_bytes);
  for (uint32_t j = 0; j < m_armDsp.size(); ++j) {
    const Part& a = m_armDsp[j];
    const uint32_t words[] = {Translated(s, a.startBlk), a.pages, a.sizeByte, m_pdwArmDspChecksum[j]};
    for (uint32_t k = 0; k < 4; ++k) PutLe32(t + 200 * j + 4 * k, words[k]);
  }
  for (uint32_t j = 0; j < m_armDspCompanion.size(); ++j) {
    const Part& c = m_armDspCompanion[j];
    const uint32_t words[] = {Translated(s, c.startBlk), 0, c.pages, c.sizeByte, 1, 1};
    for (uint32_t k = 0; k < 6; ++k) PutLe32(t + 200 * j + 100 + 4 * k, words[k]);
  }
  const uint32_t raw[] = {m_startRaw[s], m_endRaw[s], m_dwArmDspEnd[s], m_dev_blocks - 1};
  for (uint32_t k = 0; k < 4; ++k) PutLe32(t + 400 + 4 * k, raw[k]);
  if (!m_rsc.empty()) {
    // The count and three zero bytes together read as one little-endian word.
    t[416] = uint8_t(m_rsc.size());
    t[417] = t[418] = t[419] = 0;
  }
  for (uint32_t j = 0; j < m_rsc.size(); ++j) {
    const Part& r = m_rsc[j];
    const Part& c = m_companion[j];
    // The row mixes two numberings: the companion's start is written as given, the RSC start as
    // mapped on this socket.
    const uint32_t words[] = {m_pdwRSCAttr[j],           c.startBlk,  c.startPage, c.sizeByte,
                              Translated(s, r.startBlk), r.startPage, r.pages,     r.sizeByte};
    for (uint32_t k = 0; k < 8; ++k) PutLe32(t + 420 + 32 * j + 4 * k, words[k]);
  }
  if (!m_armDsp.empty()) {
    const uint8_t sig[4] = {0x34, 0x12, 0x55, 0xAA};
    std::memcpy(t + kTableBytes - 4, sig, 4);
  }
}

// Examines the sockets first and prepares the map and pages only if the host lets the job go on;
// true means stop.
bool BBMgr_Mixed_RK4471::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t n = m_bad_blk_listed[s];
    const BadBlkTable* list = m_bad_blk_list[s];
    if (n > m_dwReservedBlocks) {
      EvtLogPostf("Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", int(n),
                  int(SocketNumChange(uint32_t(s) + 1)), int(m_dwReservedBlocks));
      // The call stands left of the || so that each failing socket is reported, even after an
      // earlier one has already asked for a stop. The same holds for the boot-loader test below.
      stop = !m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1) || stop;
      continue;
    }
    // One good copy is enough, so the socket is reported only when blocks 1, 2 and 3 head its
    // list.
    if (n >= 3 && list[0].block == 1 && list[1].block == 2 && list[2].block == 3) {
      m_flashapi_p->EvtLogPost("All three bootloader block are bad. Bad device \n");
      stop = !m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1) || stop;
    }
  }
  if (stop) return true;
  MapBlocks();
  // Tested before BootHeader, which uses the version as an index into a table of three rows.
  if (m_dwBootHeaderVersion > 2) Fail(ERR_CONFIG, LM_HERE, "Not valid bootloader header version \n");
  for (uint32_t i = 0; i < kBootCopies; ++i) {
    // Copies without a partition keep a page of 0xFF, and so do the bytes behind the header words
    // of the others.
    std::memset(m_pucBootHeaderPage[i], 0xFF, m_page_sz_bytes);
    if (i >= m_boot.size()) continue;
    uint32_t w[kHeaderWords];
    BootHeader(i, w);
    for (uint32_t k = 0; k < kHeaderWords; ++k) PutLe32(m_pucBootHeaderPage[i] + 4 * k, w[k]);
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) TablePageFill(s);
  return false;
}

void BBMgr_Mixed_RK4471::PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf, ImagePageInfo& info) {
  // The read comes from the first active socket; its bad boot-loader copy
  // is left unread.
  const uint32_t active = ::ActiveDUTMaskGet();
  int s = 0;
  while (s + 1 < MAX_SOCKET_NUM && !(active & (1u << s))) ++s;
  // Only the boot copies are treated this way, because their map entries still point at the bad
  // block itself.
  if (blk >= 1 && blk <= kBootCopies && Listed(s, blk)) {
    buf = nullptr;
    return;
  }
  BadBlockMgr::PageDataGetRead(blk, page, buf, info);
}

// Sorts blocks into image blocks, which the base method serves, and the special ones: block 0, the
// boot copies and the RAW start.
void BBMgr_Mixed_RK4471::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                     ImagePageInfo& info) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(ERR_INDEX, LM_HERE, nullptr);
  auto inExtent = [&](uint32_t first, uint32_t blocks) { return blk >= first && blk - first < blocks; };
  // An extent outranks the special roles: a block inside the first RSC extent or an ARM DSP extent
  // gets image data even if its number is also that of a boot copy or the RAW start.
  bool image = inExtent(m_rsc[0].startBlk, m_dwRSCBlocks);
  for (const Part& a : m_armDsp) image = image || inExtent(a.startBlk, m_dwArmDspBlocks);
  const bool boot = blk >= 1 && blk <= kBootCopies;
  if (image || (blk != 0 && !boot && blk != m_dwRawStartBlk)) {
    BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
    return;
  }
  mode = DM_SOCKET_BUFFERS;
  if (blk == 0 || blk == m_dwRawStartBlk) {
    // The table page goes out twice: in the last page of block 0, page 63 of 64, and in the first
    // page of the RAW start. The other pages of these two blocks get null buffers.
    const bool table = blk == 0 ? page + 1 == m_pages_per_blk : page == 0;
    mode = table ? DM_SOCKET_BUFFERS : DM_IMAGE_PAGE;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = table ? m_pucTablePage[s] : nullptr;
    return;
  }
  // Page 0 of a boot copy is the generated header, which pushes the image down by one: page 1
  // carries image page 0. Only blocks 1 to kBootCopies get this far, so the index is in range.
  uint8_t* data = m_pucBootHeaderPage[blk - 1];
  if (page > 0) {
    // The base method writes its mode into a local, since the caller must see socket buffers: the
    // last line may null the page on sockets where this copy is bad.
    DATA_MODE_E m = DM_IMAGE_PAGE;
    uint8_t* img[4] = {nullptr, nullptr, nullptr, nullptr};
    BadBlockMgr::PageDataGet(blk, page - 1, m, img, info);
    data = img[0];
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = Listed(s, blk) ? nullptr : data;
}
