/*
 * Chooses for each socket the good reserve blocks that hold the special blocks and replace bad
 * ones, builds the control and map pages that record the choice, and serves them during
 * programming. Initialize reads and checks the areas and allocates the pages. After the bad blocks
 * are read, PCBBufferGenerate first assigns blocks with CalculateReplacementBlks and then builds
 * one page per kind and socket. BlockNumTranslate later looks up the assigned blocks, and
 * PageDataGet serves image pages below m_DataBlkAmount and, by the layout rows, built, blank or
 * assembled pages above it.
 */
#include "schemes/ftl/Gbbm2Core.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "bbm/BBMgr_ECC.h"
#include "bbm/ByteOrder.h"
#include "bbm/codec/HammingCodes.h"
#include "platform/ose.h"

namespace gbbm2 {

namespace {

using byteorder::PutLe16;
using byteorder::PutLe32;

// Special block 1 has no row, so SpecialPage serves it blank throughout, as it does pages 2 and 3
// of special block 0.
const PageRow kThreeSmallRows[] = {
    PageRow::Whole(0, 0, 1, kUpcbPage), PageRow::Whole(0, 4, kLast, kUbmp),
    PageRow::Whole(2, 0, 1, kLpcbPage), PageRow::Image(2, 2, 3),
    PageRow::Whole(2, 4, kLast, kLbmp),
};

}  // namespace

const Layout kThreeBlockSmall{kThreeSmallRows, 5};

const uint8_t kXsrPartiSig[8] = {'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I'};
const uint8_t kXsrPartiVersion[4] = {0x00, 0x10, 0x01, 0x00};

namespace {

const PageRow kSixSmall8[] = {
    PageRow::Whole(2, 0, 1, kUpcbPage), PageRow::Whole(2, 4, kLast, kUbmp),
    PageRow::Whole(4, 0, 1, kLpcbPage), PageRow::Whole(4, 2, 3, kPartitionPage),
    PageRow::Whole(4, 4, kLast, kLbmp),
};
const PageRow kSixSmall16[] = {
    Doubled(2, 0, 0, kUpcbPage),      Doubled(2, 2, 3, kUbmp), Doubled(4, 0, 0, kLpcbPage),
    Doubled(4, 1, 1, kPartitionPage), Doubled(4, 2, 3, kLbmp),
};

}  // namespace

// A page of 512 words holds 512 bytes on 8-bit devices and 1024 on 16-bit ones, so the same
// content falls on other page numbers: the partition page on pages 2 and 3 or on page 1, the maps
// from page 4 or from page 2.
Layout Gbbm2Core::SixBlockSmall() const {
  return m_dev_word_size == 1 ? Layout{kSixSmall8, 5} : Layout{kSixSmall16, 5};
}

// For large pages, 2048 words of 8 bits or 1024 words of 16 bits pass, both being 2048 bytes. 1024
// words of 8 bits or 2048 of 16 bits end in the layout error.
Layout Gbbm2Core::SixBlockLayout(const Layout& large) const {
  if (m_page_size == 512) return SixBlockSmall();
  if (m_page_size != 1024 && m_page_size != 2048) PageSizeFail(LM_HERE);
  // Four sectors and four slots: 2048 data and 64 spare bytes.
  if (m_mainBytes != 2048 || m_spareBytes < 64) Fail(ERR_ALGORITHM, LM_HERE, "Not defined page layout.");
  return large;
}

// Reading stops at the first partition that lacks one of its four values, so numbers after a gap
// are not looked at. The values are stored once all four are present; a partly given partition
// leaves no trace in the list.
void Gbbm2Core::ReadPartitionList(PartitionList& p, bool each) {
  static const char* const kField[4] = {"ID", "Attribute", "Start", "Length"};
  p = PartitionList{};
  for (uint32_t n = 0; n < PartitionList::kMax; ++n) {
    uint32_t v[4] = {0, 0, 0, 0};
    bool complete = true;
    for (int f = 0; f < 4 && complete; ++f) {
      char name[40];
      std::snprintf(name, sizeof name, "Partition %d %s", int(n + 1), kField[f]);
      complete = m_flashapi_p->SFValueGet(name, &v[f]);
    }
    if (!complete) {
      // With no partition at all the last-partition line shows zeros.
      const uint32_t last = n == 0 ? 0 : n - 1;
      EvtLogPostf("Partition info number is %d \n", int(n));
      EvtLogPostf("Last partition info = %d, ID = %4X, Attribute = %4X, Start = %4X, m_Length = %4X, \n",
                  int(n), p.id[last], p.attr[last], p.start[last], p.length[last]);
      return;
    }
    p.id[n] = v[0], p.attr[n] = v[1], p.start[n] = v[2], p.length[n] = v[3];
    p.count = n + 1;
    if (each)
      ose::dbgprintf(
          "m_Partition = %d, m_dwDevicePartitionID = %4X, m_dwDevicePartitionAttribute = %4X, "
          "m_dwDevicePartitionStart = %4X, m_dwDevicePartitionLength = %4X, \n",
          int(n), v[0], v[1], v[2], v[3]);
  }
}

// Counts one entry for a partition starting at 0 plus one per nonzero start. Starts 0, 100 and 200
// give 3, but 100 and 200 alone also give 3, and FillPartitionEntries then fills the third entry
// with zeros. An empty list gives 1.
uint32_t Gbbm2Core::EntriesByStartRule(const PartitionList& p) {
  uint32_t n = 1;
  for (uint32_t i = 0; i < p.count; ++i)
    if (p.start[i] != 0) ++n;
  // 31 entries fill the partition page.
  if (n > PartitionList::kMax) Fail(ERR_CONFIG, LM_HERE, "Partition entries exceed 31");
  return n;
}

// Writes to m_pPartEntries, so InitBase must have allocated it. Entries from p.count up to n
// become zeros rather than staying 0xFF.
void Gbbm2Core::FillPartitionEntries(const PartitionList& p, uint32_t n) {
  const uint32_t blockBytes = m_pages_per_blk * m_page_size * m_dev_word_size;
  for (uint32_t e = 0; e < n && e < PartitionList::kMax; ++e) {
    uint32_t bytes = 0;
    Feature("Partition Table Format start size", &bytes, LM_HERE);
    const bool real = e < p.count;
    uint32_t start = real ? p.start[e] : 0, length = real ? p.length[e] : 0;
    // A nonzero feature means that start and length are given in bytes. With 64 pages of 2048
    // bytes a block has 131072, so a start of 1048576 becomes block 8; a remainder is dropped.
    if (bytes != 0 && blockBytes != 0) start /= blockBytes, length /= blockBytes;
    uint8_t* out = m_pPartEntries + 16 * e;
    PutLe32(out, real ? p.id[e] : 0);
    PutLe32(out + 4, real ? p.attr[e] : 0);
    PutLe32(out + 8, start);
    PutLe32(out + 12, length);
  }
}

void Gbbm2Core::WritePartitionPage(uint8_t* page, const uint8_t sig[8], const uint8_t version[4],
                                   uint32_t n) const {
  // 16 header bytes and 31 entries of 16 bytes make exactly 512, one sector, so the limit also
  // keeps the copy below within the smallest page served here.
  if (n > PartitionList::kMax) n = PartitionList::kMax;
  std::memcpy(page, sig, 8);
  std::memcpy(page + 8, version, 4);
  PutLe32(page + 12, n);
  std::memcpy(page + 16, m_pPartEntries, 16 * n);
}

Gbbm2Core::Gbbm2Core(const Rules& rules, BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_usRBAStartNo(0),
      m_usRBABlkAmount(0),
      m_usUBAStartNo(0),
      m_DataBlkAmount(0),
      m_UnlockedAreaStartBlk(0),
      m_rsv_blk0{},
      m_rsv_blk1{},
      m_first_UPCB_blk{},
      m_second_UPCB_blk{},
      m_first_LPCB_blk{},
      m_second_LPCB_blk{},
      m_PageBytes(0),
      m_kindPage{},
      m_pBlankPage(nullptr),
      m_pSectorPage{},
      m_pUnlockedAreaName("Unlocked area: Start block"),
      m_lastFailLine{},
      m_rules(rules) {}

Gbbm2Core::~Gbbm2Core() {
  ose::dbgprintf("%s", m_rules.texts.dtor);
  FreePages();
}

void Gbbm2Core::FreePages() {
  for (auto& kind : m_kindPage)
    for (uint8_t*& p : kind) {
      // With work_space the kind pages point into the host's memory and are not this class's to
      // delete; their pointers are just cleared. InitBase calls this too, so a repeated Initialize
      // starts without old pages.
      if (!m_rules.work_space) delete[] p;
      p = nullptr;
    }
  for (uint8_t*& p : m_pSectorPage) {
    delete[] p;
    p = nullptr;
  }
  delete[] m_pBlankPage;
  m_pBlankPage = nullptr;
  delete[] m_pPartEntries;
  m_pPartEntries = nullptr;
}

// Turns the index of a special block, counted from m_DataBlkAmount, into the socket's physical
// block. k is not checked here and must be below format.specials. The order of both tables must
// agree with the k of the layout rows and the field of the control rules.
uint32_t Gbbm2Core::SpecialBlock(uint32_t k, int s) const {
  if (m_rules.format.specials == 3) {
    const uint32_t* const three[3] = {m_first_UPCB_blk, m_second_UPCB_blk, m_first_LPCB_blk};
    return three[k][s];
  }
  const uint32_t* const six[6] = {m_rsv_blk0,        m_rsv_blk1,       m_first_UPCB_blk,
                                  m_second_UPCB_blk, m_first_LPCB_blk, m_second_LPCB_blk};
  return six[k][s];
}

// ---------------------------------------------------------------- Initialize

void Gbbm2Core::Initialize() {
  // The order matters: InitBase has to set the bad block limit and the page sizes, CheckAreas
  // needs the area values read before it, and the last two steps use the m_DataBlkAmount that
  // CheckAreas computes.
  ReadLeadingFeatures();
  InitBase();
  ReadAreaFeatures();
  ReadMoreFeatures();
  CheckAreas();
  SpecialsReachCheck();
  EnableSpecials();
}

void Gbbm2Core::SpecialsReachCheck() const {
  ImageMustReach(m_DataBlkAmount + m_rules.format.specials - 1, "The last special block", LM_HERE);
}

void Gbbm2Core::InitBase() {
  uint32_t rba = 0;
  Feature(m_pUnlockedAreaName, &m_UnlockedAreaStartBlk, LM_HERE);
  Feature("RBA area: Number of blocks", &rba, LM_HERE);
  // The special blocks come out of the RBA before any replacement does.
  const uint32_t specials = m_rules.format.specials;
  // Without this check the subtraction below would wrap to a huge limit. An RBA of 20 blocks with
  // 6 specials leaves 14 bad blocks per socket.
  if (rba < specials) {
    char msg[80];
    std::snprintf(msg, sizeof msg, "RBA area: Number of blocks is below %d", int(specials));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
  // Set ahead of the base class's Initialize, which needs the limit; that is why the RBA size is
  // read here already and again in ReadAreaFeatures.
  m_blk_bad_max = rba - specials;
  BadBlockMgr::Initialize();

  m_mainBytes = m_page_size * m_dev_word_size;
  m_spareBytes = m_spare_size * m_dev_word_size;
  m_PageBytes = m_mainBytes + m_spareBytes;
  FreePages();
  const uint32_t kinds = m_rules.format.kinds;
  if (m_rules.work_space) {
    void* ws = nullptr;
    const uint32_t have = m_flashapi_p->WorkSpaceGet(&ws);
    // The work space is cut into kinds * 4 pages, the four sockets of kind 0 first. The product is
    // formed in 64 bits so that it cannot wrap and let a small space pass.
    if (ws == nullptr || uint64_t(have) < uint64_t(kinds) * 4 * m_PageBytes) {
      char msg[80];
      std::snprintf(msg, sizeof msg, "Work space is smaller than %d pages", int(kinds * 4));
      Fail(ERR_WORKSPACE, LM_HERE, msg);
    }
    uint8_t* p = static_cast<uint8_t*>(ws);
    for (uint32_t k = 0; k < kinds; ++k)
      for (int s = 0; s < 4; ++s, p += m_PageBytes) m_kindPage[k][s] = p;
  } else {
    for (uint32_t k = 0; k < kinds; ++k)
      for (int s = 0; s < 4; ++s) m_kindPage[k][s] = new (std::nothrow) uint8_t[m_PageBytes];
  }
  for (int s = 0; s < 4; ++s) m_pSectorPage[s] = new (std::nothrow) uint8_t[m_PageBytes];
  m_pBlankPage = new (std::nothrow) uint8_t[m_PageBytes];
  m_pPartEntries = new (std::nothrow) uint8_t[PartitionList::kMax * 16];
  bool ok = m_pBlankPage != nullptr && m_pPartEntries != nullptr;
  for (int s = 0; s < 4; ++s) {
    ok = ok && m_pSectorPage[s] != nullptr;
    for (uint32_t k = 0; k < kinds; ++k) ok = ok && m_kindPage[k][s] != nullptr;
  }
  // Tested once after all allocations; whatever was obtained is still held by the members, so
  // FreePages can release it.
  if (!ok) Fail(ERR_CONFIG, LM_HERE, "No enough memory for the special pages");
  for (int s = 0; s < 4; ++s) {
    std::memset(m_pSectorPage[s], 0xFF, m_PageBytes);
    // 0xFF is the erased state, so bytes that no later step writes leave the flash cells
    // unprogrammed.
    for (uint32_t k = 0; k < kinds; ++k) std::memset(m_kindPage[k][s], 0xFF, m_PageBytes);
  }
  std::memset(m_pBlankPage, 0xFF, m_PageBytes);
  std::memset(m_pPartEntries, 0xFF, PartitionList::kMax * 16);
}

void Gbbm2Core::ReadAreaFeatures() {
  Feature("RBA area: Start block", &m_usRBAStartNo, LM_HERE);
  Feature("RBA area: Number of blocks", &m_usRBABlkAmount, LM_HERE);
  EvtLogPostf("m_usRBAStartNo=%d, m_usRBABlkAmount=%d", int(m_usRBAStartNo), int(m_usRBABlkAmount));
  Feature("UBA area: Start block", &m_usUBAStartNo, LM_HERE);
  EvtLogPostf("m_usUBAStartNo=%d", int(m_usUBAStartNo));
  if (m_rules.os_features) {
    uint32_t unused = 0;
    Feature("OS: Start block", &unused, LM_HERE);
    Feature("OS: Number of blocks", &unused, LM_HERE);
  }
  EvtLogPostf("m_UnlockedAreaStartBlk=%d", int(m_UnlockedAreaStartBlk));
}

void Gbbm2Core::CheckAreas() {
  // 64-bit copies keep start plus length from wrapping. Together the checks enforce UBA start <=
  // unlocked start < RBA start, with the RBA ending exactly at the device's end. ReplacementWalk
  // relies on that, since it takes blocks from the last device block downwards.
  const uint64_t dev = m_dev_blocks, uba = m_usUBAStartNo, rba = m_usRBAStartNo;
  const uint64_t rbaEnd = rba + m_usRBABlkAmount, unlocked = m_UnlockedAreaStartBlk;
  if (m_img_blocks > dev) Fail(ERR_CONFIG, LM_HERE, "Image blks exceed device blks");
  if (uba >= dev) Fail(ERR_CONFIG, LM_HERE, "UBA area exceeds device size.");
  if (rbaEnd > dev) Fail(ERR_CONFIG, LM_HERE, "RBA area exceeds device size.");
  if (rbaEnd != dev) Fail(ERR_CONFIG, LM_HERE, "RBA area is not at the end of the device");
  if (rba <= uba && uba <= rbaEnd) Fail(ERR_CONFIG, LM_HERE, "UBA start block is in RBA area.");
  if (unlocked < uba) Fail(ERR_CONFIG, LM_HERE, "Start of second partition is below UBA start");
  if (unlocked >= rba) Fail(ERR_CONFIG, LM_HERE, "Start of second partition overlaps with RBA area");
  // The image holds the data blocks, the UBA offset and the RBA.
  if (m_img_blocks < uba + m_usRBABlkAmount)
    Fail(ERR_CONFIG, LM_HERE, "Image blks below UBA area: Start block + RBA area: Number of blocks");
  // Example: 1024 image blocks, UBA start 4 and an RBA of 20 blocks give 1000 data blocks; with 6
  // specials those are logical blocks 1000 to 1005. The check above keeps the difference from
  // going negative.
  m_DataBlkAmount = uint32_t(m_img_blocks - uba - m_usRBABlkAmount);
}

void Gbbm2Core::EnableSpecials() {
  for (uint32_t b = m_DataBlkAmount; b < m_DataBlkAmount + m_rules.format.specials; ++b) {
    m_flashapi_p->BlockEnableSet(1, b, true);
    m_flashapi_p->BlockEnableSet(0, b, true);
  }
  m_flashapi_p->BlockEnableCommit();
}

// ---------------------------------------------------------------- replacements

bool Gbbm2Core::Listed(int s, uint32_t b) const {
  const BadBlkTable* list = m_bad_blk_list[s];
  for (uint32_t i = 0; list != nullptr && i < m_bad_blk_listed[s]; ++i)
    if (list[i].block == b) return true;
  return false;
}

// Two cursors draw good blocks from the RBA: j from its top for locked bad blocks, k from its
// start for unlocked ones, after the special blocks have had theirs. Example with RBA 1004 to
// 1023, all good, two specials on top and four at the bottom: the specials get 1023, 1022 and 1004
// to 1007, a bad locked block then gets 1021 and a bad unlocked one 1008.
void Gbbm2Core::ReplacementWalk(int s, uint32_t* const top[], int ntop, uint32_t* const bottom[], int nbottom,
                                bool below_floor_keeps) {
  // 64-bit and signed: a walk that runs out of blocks must not wrap.
  int64_t j = int64_t(m_dev_blocks) - 1, k = m_usRBAStartNo;
  // down and up skip bad blocks but stay on the good one they return, so each use has to step the
  // cursor itself or the block would be given out twice.
  auto down = [&]() {
    while (j >= 0 && Listed(s, uint32_t(j))) --j;
    return j;
  };
  auto up = [&]() {
    while (k < int64_t(m_dev_blocks) && Listed(s, uint32_t(k))) ++k;
    return k;
  };
  for (int i = 0; i < ntop; ++i) top[i][s] = uint32_t(down()), --j;
  for (int i = 0; i < nbottom; ++i) bottom[i][s] = uint32_t(up()), ++k;
  BadBlkTable* list = m_bad_blk_list[s];
  for (uint32_t i = 0; list != nullptr && i < m_bad_blk_listed[s]; ++i) {
    const uint32_t b = list[i].block;
    // Without below_floor_keeps, a block under the floor drops into the next branch and is
    // replaced from the top like a locked one.
    if (b < m_rules.format.locked_floor && below_floor_keeps) {
      list[i].second = b;
    } else if (b < m_UnlockedAreaStartBlk) {
      list[i].second = uint32_t(down());
      --j;
    } else if (b < m_usRBAStartNo) {
      list[i].second = uint32_t(up());
      ++k;
    } else {
      // A bad block of the RBA stands for itself; the cursors pass over it, so it replaces
      // nothing.
      list[i].second = b;
    }
  }
  // j + 1 is the last block taken from the top and k - 1 the last from the bottom. Meeting at
  // neighbours, such as 1013 and 1012, is an exact fit and passes; sharing a block or leaving the
  // device is the error. Values stored before this point may be invalid, which is why the walk
  // must end here on overflow.
  if (k - 1 >= j + 1 || j < 0 || k > int64_t(m_dev_blocks))
    Fail(ERR_ALGORITHM, LM_HERE, "RBA table overflow");
}

bool Gbbm2Core::CalculateReplacementBlks() {
  for (int s = 0; s < 4; ++s) {
    if (m_rules.format.specials == 3) {
      uint32_t* const top[] = {m_first_LPCB_blk};
      uint32_t* const bottom[] = {m_first_UPCB_blk, m_second_UPCB_blk};
      ReplacementWalk(s, top, 1, bottom, 2, true);
    } else {
      uint32_t* const top[] = {m_first_LPCB_blk, m_second_LPCB_blk};
      // The order decides the position: the first entry receives the lowest good block of the RBA,
      // the next ones follow upwards.
      uint32_t* const bottom[] = {m_rsv_blk0, m_rsv_blk1, m_first_UPCB_blk, m_second_UPCB_blk};
      ReplacementWalk(s, top, 2, bottom, 4, true);
      ose::dbgprintf(" m_first_UPCB_blk[%d] = %d m_first_LPCB_blk[%d] = %d\n", s, int(m_first_UPCB_blk[s]), s,
                     int(m_first_LPCB_blk[s]));
    }
  }
  return false;
}

// ---------------------------------------------------------------- pages

bool Gbbm2Core::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return PCBBufferGenerate();
}

bool Gbbm2Core::MapsFit(int s, bool& stop) {
  const Format& f = m_rules.format;
  // The two counts use the same ranges as BuildMap, so a socket that passes has each of its
  // entries written. Blocks below the floor or inside the RBA count towards list_limit but need no
  // map entry.
  uint32_t unlocked = 0, locked = 0;
  for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
    const uint32_t b = m_bad_blk_list[s][i].block;
    if (b >= m_UnlockedAreaStartBlk && b < m_usRBAStartNo)
      ++unlocked;
    else if (b >= f.locked_floor && b < m_UnlockedAreaStartBlk)
      ++locked;
  }
  // Map sectors beyond the first reach the device only on pages of at least
  // 1024 words.
  const uint32_t cap = kMapEntriesPerSector * (f.map_sectors == 2 && m_page_size >= 1024 ? 2 : 1);
  if (m_bad_blk_listed[s] <= f.list_limit && unlocked <= cap && locked <= cap) return true;
  std::snprintf(m_lastFailLine, sizeof m_lastFailLine, "Map table is too small for %d blocks on DUT%d \n",
                int(m_bad_blk_listed[s]), s + 1);
  m_flashapi_p->EvtLogPost(m_lastFailLine);
  // stop is set but not reset here, so a stop asked for at one socket outlasts the sockets handled
  // after it.
  if (!m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1)) stop = true;
  return false;
}

bool Gbbm2Core::PCBBufferGenerate() {
  PrepareGeneration();
  // Must come before the page loop: control pages hold the special blocks' numbers and map pages
  // the replacements chosen here.
  if (CalculateReplacementBlks()) return true;
  bool stop = false;
  for (int s = 0; s < 4; ++s) {
    // Done ahead of MapsFit, so that these kinds are cleared even for a socket that fails there
    // and skips the building below.
    for (uint32_t k = 0; k < m_rules.format.kinds; ++k)
      if (m_rules.format.clear_kinds.Has(k)) ClearKind(k, m_kindPage[k][s]);
    if (!MapsFit(s, stop)) continue;
    for (uint32_t k = 0; k < m_rules.format.kinds; ++k) {
      uint8_t* page = m_kindPage[k][s];
      // Fixed order: BuildKind expects a page of 0xFF, WriteSpare computes its code from the
      // finished main area, and the byte swap must follow both, as they address bytes in unswapped
      // order.
      std::memset(page, 0xFF, m_PageBytes);
      BuildKind(s, k, page);
      WriteSpare(k, page);
      SwapPairs(page);
    }
  }
  return stop;
}

// A kind that no rule names keeps its 0xFF main area but still passes through WriteSpare and
// SwapPairs.
void Gbbm2Core::BuildKind(int s, uint32_t kind, uint8_t* page) {
  for (const ControlRule& c : m_rules.format.controls)
    if (c.kind == int(kind)) BuildControl(c, s, page);
  for (const MapRule& m : m_rules.format.maps)
    if (m.kind == int(kind)) BuildMap(m, s, page);
}

void Gbbm2Core::BuildControl(const ControlRule& c, int s, uint8_t* page) const {
  std::memcpy(page, c.sig, 8);
  PutLe16(page + 8, 1);
  // c.field is an index for SpecialBlock, not a block number. If it leads to block 1007, bytes 10
  // and 11 become EF 03.
  PutLe16(page + 10, SpecialBlock(c.field, s));
  std::memset(page + 12, 0, 8);
}

void Gbbm2Core::BuildMap(const MapRule& m, int s, uint8_t* page) const {
  const Format& f = m_rules.format;
  // A 512-word page on a 16-bit device has 1024 bytes, so with map_sectors 2 it gets both sector
  // headers, although MapsFit admits no more entries than fit in the first.
  const uint32_t sectors = f.map_sectors == 2 && m_mainBytes >= 1024 ? 2 : 1;
  for (uint32_t sec = 0; sec < sectors; ++sec) std::memcpy(page + 512 * sec, m.header.bytes, 4);
  uint32_t written = 0;
  for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
    const BadBlkTable& e = m_bad_blk_list[s][i];
    const bool mine = m.unlocked ? (e.block >= m_UnlockedAreaStartBlk && e.block < m_usRBAStartNo)
                                 : (e.block >= f.locked_floor && e.block < m_UnlockedAreaStartBlk);
    if (!mine) continue;
    const uint32_t sec = written / kMapEntriesPerSector;
    if (sec >= sectors) break;
    uint8_t* p = page + 512 * sec + 4 + 4 * (written % kMapEntriesPerSector);
    PutLe16(p, e.block);
    // The replacement is stored relative to the RBA start: block 1021 with the RBA at 1004 is
    // written as 17. ReplacementWalk gave each block selected here a reserve block, so the
    // difference is not negative.
    PutLe16(p + 2, e.second - m_usRBAStartNo);
    ++written;
  }
}

void Gbbm2Core::PageSizeFail(int line, const char* file) const {
  if (m_page_size == 256) Fail(ERR_ALGORITHM, line, file, "Under development.");
  ose::dbgprintf("m_page_size = %d\n", int(m_page_size));
  Fail(ERR_ALGORITHM, line, file, "Not defined spare area.");
}

void Gbbm2Core::WriteSpare(uint32_t kind, uint8_t* page) {
  const Format& f = m_rules.format;
  // The spare follows the main area directly; its bytes are still 0xFF, and each return that
  // writes nothing leaves it erased.
  uint8_t* spare = page + m_PageBytes - m_spareBytes;
  if (m_page_size == 512) {
    if (m_dev_word_size == 2 && f.small16 == Small16::kErased) return;
    if (m_dev_word_size == 2 && f.small16 == Small16::kFe5And21) {
      if (m_spareBytes < 22) PageSizeFail(LM_HERE);
      // Byte 5 of the first and of the second 16-byte slot, hence the need for 22 spare bytes.
      spare[5] = spare[21] = 0xFE;
      return;
    }
    if (!f.prefix_kinds.Has(kind) && !f.plain_kinds.Has(kind)) return;
    if (m_spareBytes < 16) PageSizeFail(LM_HERE);
    uint8_t ecc[3];
    EccGen3(page, false, ecc);
    uint8_t* p = spare;
    if (f.prefix_kinds.Has(kind)) {
      // A page number counted from the ends of the area, not from the block picked for the socket,
      // so it is the same for all four. With 32 pages per block and the RBA at 1004 it is 32128,
      // stored as 80 7D 00; the upper map adds 2, and the lower control page uses the last device
      // block.
      uint32_t number = m_usRBAStartNo * m_pages_per_blk;
      if (kind == kLpcbPage) number = (m_dev_blocks - 1) * m_pages_per_blk;
      if (kind == kUbmp) number += 2;
      p[0] = uint8_t(number), p[1] = uint8_t(number >> 8), p[2] = uint8_t(number >> 16);
      // The remaining fields move up by the three bytes of the number. With it the code ends at
      // byte 10, without it at byte 7, both within the 16 bytes checked above.
      p += 3;
    }
    p[0] = 0xFE, p[1] = 0xFF, p[2] = 0xFF;
    std::memcpy(p + 3, ecc, 3);
    p[6] = 0x00, p[7] = 0x00;
    return;
  }
  if (m_page_size != 1024 && m_page_size != 2048) PageSizeFail(LM_HERE);
  if (m_spareBytes < 16) PageSizeFail(LM_HERE);
  static const uint8_t kLarge[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
  // The fixed part takes bytes 0 to 7 and the page code starts at byte 8. With neither of the two
  // code choices, the rest stays 0xFF.
  std::memcpy(spare, kLarge, 8);
  if (f.large == LargeEcc::kGbbm4) ecc::hamming::GbbmPageEcc4(page, spare + 8);
  if (f.large == LargeEcc::kXsr3) ecc::hamming::XsrPageEcc3(page, spare + 8);
}

void Gbbm2Core::SwapPairs(uint8_t* page) const {
  if (m_dev_word_size != 2 || m_flashapi_p->OptionFlagGet(8)) return;
  // Main and spare area are swapped alike. Swapping inside pairs keeps sectors, slots and the
  // 4-byte map header at their offsets, so Assemble can copy parts of pages already swapped.
  for (uint32_t i = 0; i + 1 < m_PageBytes; i += 2) {
    const uint8_t t = page[i];
    page[i] = page[i + 1];
    page[i + 1] = t;
  }
}

// ---------------------------------------------------------------- translation

void Gbbm2Core::BlockNumTranslate(uint32_t log, uint32_t phys[4]) {
  if (log > NumBlocksProgGet()) Fail(ERR_INDEX, LM_HERE, nullptr);
  if (log >= m_DataBlkAmount) {
    const uint32_t k = log - m_DataBlkAmount;
    // SpecialBlock indexes its table without a check, so k has to be bounded here.
    if (k >= m_rules.format.specials) Fail(ERR_INDEX, LM_HERE, nullptr);
    for (int s = 0; s < 4; ++s) phys[s] = SpecialBlock(k, s);
    return;
  }
  // With UBA start 4, 1000 data blocks and the RBA at 1004, logical block 999 becomes 1003, the
  // last block below the RBA. A number reaching the RBA would be moved past it, which is beyond
  // the device, and ends in the error.
  uint64_t p = uint64_t(log) + m_usUBAStartNo;
  if (p >= m_usRBAStartNo) p += m_usRBABlkAmount;
  if (p >= m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "effective block number exceeds device size");
  for (int s = 0; s < 4; ++s) {
    phys[s] = uint32_t(p);
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
      if (m_bad_blk_list[s][i].block == p) {
        phys[s] = m_bad_blk_list[s][i].second;
        break;
      }
  }
}

uint32_t Gbbm2Core::NumWordsProgPerPageGet(uint32_t blk, uint32_t) {
  // Special blocks are programmed with their spare whatever the setting for data blocks, because
  // WriteSpare puts codes there.
  return m_page_size + (m_spare_prog != 0 || blk >= m_DataBlkAmount ? m_spare_size : 0);
}

uint32_t Gbbm2Core::NumWordsReadPerPageGet(uint32_t, uint32_t) {
  return m_page_size + (m_spare_prog == 1 ? m_spare_size : 0);
}

void Gbbm2Core::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                            ImagePageInfo& info) {
  if (blk > NumBlocksProgGet() || page >= m_pages_per_blk) Fail(ERR_INDEX, LM_HERE, nullptr);
  if (blk < m_DataBlkAmount) {
    BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
    return;
  }
  const uint32_t k = blk - m_DataBlkAmount;
  if (k >= m_rules.format.specials) Fail(ERR_INDEX, LM_HERE, nullptr);
  SpecialPage(k, page, mode, bufs, info);
}

// Uses a mode of its own, so the caller's stays as set, and returns the first socket's buffer,
// which SpecialPage uses as the base for all four. The result can be null, and the caller tests
// for that.
uint8_t* Gbbm2Core::BaseImagePage(uint32_t k, uint32_t page, ImagePageInfo& info) {
  DATA_MODE_E mode = DM_IMAGE_PAGE;
  uint8_t* bufs[4] = {nullptr, nullptr, nullptr, nullptr};
  BadBlockMgr::PageDataGet(m_DataBlkAmount + k, page, mode, bufs, info);
  return bufs[0];
}

void Gbbm2Core::SpecialPage(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                            ImagePageInfo& info) {
  const Layout layout = PageLayout();
  const PageRow* row = nullptr;
  for (uint32_t i = 0; i < layout.count && row == nullptr; ++i) {
    const PageRow& r = layout.rows[i];
    const uint32_t last = r.last == kLast ? m_pages_per_blk - 1 : r.last;
    // The first matching row wins, so overlapping rows depend on their order in the table. A last
    // page of kLast is resolved against the device's pages per block.
    if (r.k == k && page >= r.first && page <= last) row = &r;
  }
  mode = DM_SOCKET_BUFFERS;
  if (row == nullptr || row->serve == Serve::kBlank) {
    for (int s = 0; s < 4; ++s) bufs[s] = m_pBlankPage;
    return;
  }
  switch (row->serve) {
    case Serve::kImage:
      BadBlockMgr::PageDataGet(m_DataBlkAmount + k, page, mode, bufs, info);
      return;
    case Serve::kWhole:
      for (int s = 0; s < 4; ++s) bufs[s] = m_kindPage[row->kind][s];
      return;
    default: {
      // Assembled pages share one buffer per socket, which the next assembled page overwrites.
      // AfterAssemble gets the merged page, so its changes override both base and sources.
      const uint8_t* base = row->base == Base::kImage ? BaseImagePage(k, page, info) : m_pBlankPage;
      if (base == nullptr) Fail(ERR_INDEX, LM_HERE, nullptr);
      for (int s = 0; s < 4; ++s) {
        Assemble(s, *row, base, m_pSectorPage[s]);
        AfterAssemble(s, *row, m_pSectorPage[s]);
        bufs[s] = m_pSectorPage[s];
      }
      mode = DM_SOCKET_BUFFERS;
      return;
    }
  }
}

// Starts from the base page and replaces what the row names: main sectors of 512 bytes first, then
// spare slots of 16. kKeep leaves the base content; any other source first sets its part to 0xFF.
// On a page of 2048 + 64 bytes all four of each apply, on 1024 + 32 two.
void Gbbm2Core::Assemble(int s, const PageRow& row, const uint8_t* base, uint8_t* out) const {
  std::memcpy(out, base, m_PageBytes);
  // Sources reach only as far as their page has room: a layout never reads
  // or writes beyond a page buffer.
  for (uint32_t i = 0; i < 4 && 512 * (i + 1) <= m_mainBytes; ++i) {
    const Source src = row.sec.at[i];
    uint8_t* dst = out + 512 * i;
    if (src.from == From::kKeep) continue;
    std::memset(dst, 0xFF, 512);
    // Takes just the 4 header bytes from the kind page, which yields a map sector without entries.
    if (src.from == From::kMapHead) std::memcpy(dst, m_kindPage[src.kind][s], 4);
    // half selects which 512 bytes of the kind page are taken: 1 means bytes 512 to 1023. If the
    // kind page does not reach that far, the sector stays 0xFF.
    if (src.from == From::kPage && 512 * (src.half + 1u) <= m_mainBytes)
      std::memcpy(dst, m_kindPage[src.kind][s] + 512 * src.half, 512);
  }
  for (uint32_t i = 0; i < 4 && 16 * (i + 1) <= m_spareBytes; ++i) {
    const Source src = row.slot.at[i];
    uint8_t* dst = out + m_mainBytes + 16 * i;
    if (src.from == From::kKeep) continue;
    // A slot whose source is kMapHead ends here as 0xFF, since the copy below handles kPage alone.
    std::memset(dst, 0xFF, 16);
    if (src.from == From::kPage && 16 * (src.half + 1u) <= m_spareBytes)
      std::memcpy(dst, m_kindPage[src.kind][s] + m_mainBytes + 16 * src.half, 16);
  }
}

}  // namespace gbbm2
