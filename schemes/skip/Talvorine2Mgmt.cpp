#include "schemes/skip/Talvorine2Mgmt.h"

#include <cstdarg>

using namespace talvorine;

using socketpages::GetBe32;
using socketpages::PutBe32;

Talvorine2Core::Talvorine2Core(BB_SCHEME_CTOR_PARAMS, const Talvorine2Layout& layout, uint32_t* regionStart,
                               uint32_t regionsCap, uint32_t* setHead, uint32_t setsCap)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS),
      m_pMgmtPage{nullptr, nullptr, nullptr, nullptr},
      m_pWorkSpace(nullptr),
      m_dwMainBytes(m_page_size * m_dev_word_size),
      m_dwSpareBytes(m_spare_size * m_dev_word_size),
      m_dwPageBytes(m_dwMainBytes + m_dwSpareBytes),
      m_layout(layout),
      m_region_start(regionStart),
      m_regions_cap(regionsCap),
      m_set_head(setHead),
      m_sets_cap(setsCap) {}

Talvorine2Core::~Talvorine2Core() { socketpages::FreeEach(m_flashapi_p, m_pMgmtPage); }

void Talvorine2Core::Refuse(uint32_t code, int line, const char* file, const char* fmt, ...) const {
  char msg[200];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(msg, sizeof msg, fmt, ap);
  va_end(ap);
  Fail(code, line, file, msg);
}

// ---------------------------------------------------------------- geometry

uint32_t Talvorine2Core::SetBase() const {
  const uint32_t below = m_layout.sets_below_end ? m_layout.sets_below_end : kSetBlocks * SetCount();
  return m_dev_blocks - below;
}

uint32_t Talvorine2Core::WorkSpaceBlocks() const {
  uint32_t n = m_layout.set_slot + kSetSlots * (MAX_SOCKET_NUM + 1) * SetCount();
  for (uint32_t g = 0; g < m_layout.pairs; ++g) {
    const uint32_t end = m_layout.pair[g].slot + kPairSlots * (MAX_SOCKET_NUM + 1);
    if (end > n) n = end;
  }
  return n;
}

uint8_t* Talvorine2Core::KeptCopy(uint32_t blk, int t) const {
  if (m_pWorkSpace == nullptr) return nullptr;
  for (uint32_t g = 0; g < m_layout.pairs; ++g) {
    const Pair& p = m_layout.pair[g];
    if (blk == p.block || blk == p.partner)
      return Slot(p.slot + kPairSlots * uint32_t(t + 1) + (blk == p.partner ? 1 : 0));
  }
  const uint32_t s0 = SetBase();
  if (blk < s0) return nullptr;
  const uint32_t j = (blk - s0) / kSetBlocks, r = (blk - s0) % kSetBlocks;
  if (j >= SetCount()) return nullptr;
  for (uint32_t i = 0; i < kSetSlots; ++i)
    if (r == kSetSlotBlock[i])
      return Slot(m_layout.set_slot + kSetSlots * (MAX_SOCKET_NUM + 1) * j + kSetSlots * uint32_t(t + 1) + i);
  return nullptr;
}

// ---------------------------------------------------------------- searches

uint32_t Talvorine2Core::Search_Valid_Block(int s, uint32_t x) const {
  const BadBlkTable* list = m_bad_blk_list[s];
  const uint32_t n = list ? m_bad_blk_listed[s] : 0;
  for (bool listed = true; listed;) {
    listed = false;
    for (uint32_t i = 0; i < n && !listed; ++i) listed = list[i].block == x;
    if (listed) ++x;
  }
  return x;
}

uint32_t Talvorine2Core::Assign_Dynamic_Region(int s, uint32_t x, uint32_t w) const {
  const BadBlkTable* list = m_bad_blk_list[s];
  const uint32_t n = list ? m_bad_blk_listed[s] : 0;
  for (;;) {
    // The highest listed block among x .. x + w - 1 (64-bit: no wrap).
    bool found = false;
    uint32_t high = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t b = list[i].block;
      if (b >= x && uint64_t(b) < uint64_t(x) + w && (!found || b > high)) {
        found = true;
        high = b;
      }
    }
    if (!found) return x;
    x = high + 1;
  }
}

// ---------------------------------------------------------------- translation

uint32_t Talvorine2Core::TranslateSocket(int s, uint32_t blk) const {
  const uint32_t dev = m_dev_blocks, s0 = SetBase(), sets = SetCount();
  // The skip walk of blk from `first`; a result past the device is left for
  // the caller to refuse, any other result above `last` becomes `last`.
  auto walk = [&](uint32_t log, uint32_t first, uint32_t last) {
    const uint32_t r = SkipWalkSocket(s, log, first);
    return r >= dev || r <= last ? r : last;
  };
  if (blk == 0) return SkipWalkSocket(s, 0, 0);
  if (blk < kFirstRegionBlock) return walk(blk, 1, kFirstRegionBlock - 1);
  uint32_t x = kFirstRegionBlock;
  for (uint32_t k = 0; k < m_layout.regions; ++k) {
    if (blk < x + m_layout.width[k]) return RegionStart(s, k) + (blk - x);
    x += m_layout.width[k];
  }
  if (blk <= m_layout.collapse_to) return m_layout.collapse_to;
  for (const Walk& w : m_layout.walks) {
    const uint32_t last = w.last == kToSets ? s0 - 1 : w.last;
    if (blk >= w.first && blk <= last) return walk(blk, w.first, last);
  }
  if (blk >= s0 && blk - s0 < kSetBlocks * sets) {
    const uint32_t j = (blk - s0) / kSetBlocks, r = (blk - s0) % kSetBlocks, sj = s0 + kSetBlocks * j;
    if (r < 2) return SetHead(s, j, 0) + r;
    if (r < kSetBody) return SetHead(s, j, 1) + r - 2;
    if (r < kSetTail) {
      const uint32_t from = SetHead(s, j, 1) + 2;
      return walk(from + (r - kSetBody), from, sj + kSetTail - 1);
    }
    return walk(blk, sj + kSetTail, sj + kSetBlocks - 1);
  }
  if (blk < dev) {
    const uint32_t tail = s0 + kSetBlocks * sets;
    return walk(blk, tail, dev - 1);
  }
  return blk;  // not a block of the device
}

void Talvorine2Core::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  const uint32_t active = ::ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    phys[s] = TranslateSocket(s, logBlk);
    if (phys[s] >= m_dev_blocks && (active & (1u << s))) Fail(ERR_INDEX, LM_HERE, nullptr);
  }
}

// ---------------------------------------------------------------- management page

void Talvorine2Core::tools_calculate_ecc(const uint8_t* data, uint32_t len, uint8_t code[4]) {
  ecc::hamming::LineColumnCode(data, len, code);
}

void Talvorine2Core::Store_Address_Into_Managment_Block(uint8_t* page, uint32_t index, uint32_t block) {
  const uint32_t at = index < kSetEntryIndex ? kLowEntryAt + 4 * index
                      : index < kListIndex   ? kSetEntryAt + 4 * (index - kSetEntryIndex)
                                             : kListAt + 4 * (index - kListIndex);
  if (uint64_t(at) + 4 > m_dwPageBytes) Fail(ERR_INDEX, LM_HERE, nullptr);
  PutBe32(page + at, block * AddressBytes());
}

void Talvorine2Core::Store_ECC_Into_Managment_Block(uint8_t* page, int which) {
  uint8_t* area = page + (which ? kSetEntryAt : 0);
  uint8_t* code = page + (which ? kSetCodeAt : kLowCodeAt);
  // The code covers its own bytes as erased.
  std::memset(code, 0xFF, kCodeBytes);
  uint8_t c[kCodeBytes];
  tools_calculate_ecc(area, 128, c);
  std::memcpy(code, c, kCodeBytes);
}

void Talvorine2Core::FixedEntries(uint8_t* page) {
  std::memset(page, 0xFF, m_dwPageBytes);
  std::memcpy(page, kSignature, kSignatureBytes);
  for (uint32_t i = 0; i < m_layout.entries; ++i) {
    const Entry& e = m_layout.entry[i];
    if (e.kind == Entry::kFixed) Store_Address_Into_Managment_Block(page, i, e.arg);
    if (e.kind == Entry::kDeviceLess) Store_Address_Into_Managment_Block(page, i, m_dev_blocks - e.arg);
  }
}

void Talvorine2Core::BuildPage(int s) {
  uint8_t* page = m_pMgmtPage[s];
  FixedEntries(page);
  for (uint32_t i = 0; i < m_layout.entries; ++i) {
    const Entry& e = m_layout.entry[i];
    if (e.kind == Entry::kFirstGood)
      Store_Address_Into_Managment_Block(page, i, Search_Valid_Block(s, e.arg));
    if (e.kind == Entry::kRegion) Store_Address_Into_Managment_Block(page, i, RegionStart(s, e.arg) + e.add);
  }
  Store_ECC_Into_Managment_Block(page, 0);
  const uint32_t s0 = SetBase();
  for (uint32_t j = 0; j < SetCount(); ++j) {
    const uint32_t sj = s0 + kSetBlocks * j, first = kSetEntryIndex + kSetEntriesPerSet * j;
    const uint32_t c = Search_Valid_Block(s, sj + kSetTail);
    const uint32_t values[kSetEntriesPerSet] = {
        SetHead(s, j, 0), SetHead(s, j, 1), sj + kSetTail, c, Search_Valid_Block(s, c + 1), sj + kSetBlocks};
    for (uint32_t k = 0; k < kSetEntriesPerSet; ++k)
      Store_Address_Into_Managment_Block(page, first + k, values[k]);
  }
  Store_ECC_Into_Managment_Block(page, 1);
  for (uint32_t k = 0; k < m_bad_blk_listed[s]; ++k)
    Store_Address_Into_Managment_Block(page, kListIndex + k, m_bad_blk_list[s][k].block);
}

// ---------------------------------------------------------------- operations

void Talvorine2Core::Initialize() {
  const uint32_t dev = m_dev_blocks, sets = SetCount();
  // The layout's fixed regions below the sets must fit the device.
  const uint64_t below = m_layout.sets_below_end ? m_layout.sets_below_end : uint64_t(kSetBlocks) * sets;
  const uint64_t minBlocks = below + m_layout.walks[2].first;
  if (dev < minBlocks)
    Refuse(ERR_CONFIG, LM_HERE, "Talvorine2 needs at least %u device blocks (the device has %u)",
           unsigned(minBlocks), unsigned(dev));
  // Every listed bad block takes an entry of the management page.
  const uint32_t listMax = m_blk_bad_max < dev ? m_blk_bad_max : dev;
  if (listMax > kMaxListed)
    Refuse(ERR_CONFIG, LM_HERE,
           "Talvorine2: \"BB: max allowed\" %u is above the %u bad blocks a management page lists",
           unsigned(listMax), unsigned(kMaxListed));
  if (uint64_t(kListAt) + 4ull * listMax > m_dwPageBytes)
    Refuse(ERR_CONFIG, LM_HERE,
           "Talvorine2: a page of %u bytes cannot hold the management page (256 + 4 x %u bytes)",
           unsigned(m_dwPageBytes), unsigned(listMax));
  // The image must hold every block kept in the workspace, within the 32-bit
  // offsets of the host's image copy.
  const uint32_t s0 = SetBase();
  uint32_t highest = s0 + kSetBlocks * (sets - 1) + kSetSlotBlock[kSetSlots - 1];
  for (uint32_t g = 0; g < m_layout.pairs; ++g)
    if (m_layout.pair[g].partner > highest) highest = m_layout.pair[g].partner;
  const uint32_t B = BlockBytes();
  if (m_img_blocks <= highest)
    Refuse(ERR_CONFIG, LM_HERE,
           "Talvorine2: the image of %u blocks ends before block %u, which the scheme copies",
           unsigned(m_img_blocks), unsigned(highest));
  if ((uint64_t(highest) + 1) * B > 0xFFFFFFFFull)
    Refuse(ERR_CONFIG, LM_HERE, "Talvorine2: image block %u lies beyond the 4 GiB the image copy reaches",
           unsigned(highest));

  socketpages::AllocEach(*this, m_pMgmtPage, m_dwPageBytes, "management page", LM_HERE);

  void* ws = nullptr;
  const uint32_t wsBytes = m_flashapi_p->WorkSpaceGet(&ws);
  const uint64_t need = uint64_t(WorkSpaceBlocks()) * B;
  if (ws == nullptr || wsBytes < need)
    Refuse(ERR_WORKSPACE, LM_HERE,
           "Talvorine2: the work space holds %u bytes, the scheme needs %u (%u blocks of %u bytes)",
           unsigned(wsBytes), unsigned(need), unsigned(WorkSpaceBlocks()), unsigned(B));
  m_pWorkSpace = static_cast<uint8_t*>(ws);

  auto copy = [&](uint32_t block, uint32_t slot) {
    uint8_t* dst = Slot(slot);
    const uint32_t got = m_flashapi_p->ImageBufGet(block * B, &dst, B);
    if (got != B)
      Refuse(ERR_CONFIG, LM_HERE, "Talvorine2: image block %u could not be copied whole (%u of %u bytes)",
             unsigned(block), unsigned(got), unsigned(B));
  };
  auto copyPairs = [&] {
    for (uint32_t g = 0; g < m_layout.pairs; ++g) {
      copy(m_layout.pair[g].block, m_layout.pair[g].slot);
      copy(m_layout.pair[g].partner, m_layout.pair[g].slot + 1);
    }
  };
  if (m_layout.pairs_first) copyPairs();
  for (uint32_t j = 0; j < sets; ++j)
    for (uint32_t i = 0; i < kSetSlots; ++i)
      copy(s0 + kSetBlocks * j + kSetSlotBlock[i],
           m_layout.set_slot + kSetSlots * (MAX_SOCKET_NUM + 1) * j + i);
  if (!m_layout.pairs_first) copyPairs();

  // Logical block 65 holds the second management page: it is programmed
  // whatever the host's list said.
  m_flashapi_p->BlockEnableSet(1, kMgmtBlocks[1], true);
  m_flashapi_p->BlockEnableCommit();
  BBMgr_Skip::Initialize();
}

void Talvorine2Core::RefreshCopies() {
  if (m_pWorkSpace == nullptr) return;
  const size_t B = BlockBytes();
  for (int t = 0; t < MAX_SOCKET_NUM; ++t) {
    for (uint32_t g = 0; g < m_layout.pairs; ++g) {
      const uint32_t slot = m_layout.pair[g].slot;
      std::memcpy(Slot(slot + kPairSlots * uint32_t(t + 1)), Slot(slot), kPairSlots * B);
    }
    for (uint32_t j = 0; j < SetCount(); ++j) {
      const uint32_t base = m_layout.set_slot + kSetSlots * (MAX_SOCKET_NUM + 1) * j;
      std::memcpy(Slot(base + kSetSlots * uint32_t(t + 1)), Slot(base), kSetSlots * B);
    }
  }
}

void Talvorine2Core::NewDevicesNotify() {
  BBMgr_Skip::NewDevicesNotify();
  for (uint8_t* page : m_pMgmtPage)
    if (page != nullptr) FixedEntries(page);
  RefreshCopies();
}

template <class Target>
void Talvorine2Core::Patch(uint32_t slot, uint32_t copyBase, uint32_t copyStride, uint32_t partner,
                           Target target) {
  const uint32_t A = AddressBytes(), B = BlockBytes();
  const uint8_t* src = Slot(slot);
  for (uint32_t o = 0; o + 4 <= B; o += 4) {
    const uint32_t w = GetBe32(src + o);
    if (w == kNoAddress) continue;
    const uint32_t block = w / A;
    uint32_t phys[4];
    target(block, phys);
    for (int t = 0; t < MAX_SOCKET_NUM; ++t) {
      if (phys[t] == block) continue;
      const uint32_t moved = w + A * (phys[t] - block);  // the same offset in the socket's block
      uint8_t* copy = Slot(copyBase + copyStride * uint32_t(t + 1) + (slot - copyBase));
      PutBe32(copy + o, moved);
      tools_calculate_ecc(copy + o, 4, Slot(copyBase + copyStride * uint32_t(t + 1) + partner) + o);
    }
  }
}

bool Talvorine2Core::BadBlocksReadNotify() {
  if (BBMgr_Skip::BadBlocksReadNotify()) return true;
  const uint32_t s0 = SetBase(), sets = SetCount();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t x = kFirstRegionBlock;
    for (uint32_t k = 0; k < m_layout.regions; ++k) {
      RegionStart(s, k) = Assign_Dynamic_Region(s, x, m_layout.width[k]);
      x = RegionStart(s, k) + m_layout.width[k];
    }
    for (uint32_t j = 0; j < sets; ++j) {
      SetHead(s, j, 0) = Assign_Dynamic_Region(s, s0 + kSetBlocks * j, 2);
      SetHead(s, j, 1) = Assign_Dynamic_Region(s, SetHead(s, j, 0) + 2, 2);
    }
    if (m_pMgmtPage[s] != nullptr) BuildPage(s);
  }
  if (m_pWorkSpace == nullptr) return false;
  // The set blocks' addresses follow this scheme's translation.
  for (uint32_t j = 0; j < sets; ++j) {
    const uint32_t base = m_layout.set_slot + kSetSlots * (MAX_SOCKET_NUM + 1) * j;
    for (const auto& pc : kSetPatched)
      Patch(base + pc[0], base, kSetSlots, pc[1],
            [this](uint32_t block, uint32_t phys[4]) { BlockNumTranslate(block, phys); });
  }
  // The pair blocks' addresses all move into one block of a dynamic region.
  for (uint32_t g = 0; g < m_layout.pairs; ++g) {
    const Pair& p = m_layout.pair[g];
    Patch(p.slot, p.slot, kPairSlots, 1, [this, &p](uint32_t, uint32_t phys[4]) {
      for (int t = 0; t < MAX_SOCKET_NUM; ++t) phys[t] = RegionStart(t, p.region) + p.add;
    });
  }
  return false;
}

void Talvorine2Core::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                 ImagePageInfo& info) {
  if (page == 0 && (blk == kMgmtBlocks[0] || blk == kMgmtBlocks[1]) && m_pMgmtPage[0] != nullptr) {
    mode = DM_SOCKET_BUFFERS;
    for (int t = 0; t < MAX_SOCKET_NUM; ++t) bufs[t] = m_pMgmtPage[t];
    return;
  }
  if (KeptCopy(blk, 0) != nullptr) {
    if (page >= m_pages_per_blk) Fail(ERR_INDEX, LM_HERE, nullptr);
    mode = DM_SOCKET_BUFFERS;
    for (int t = 0; t < MAX_SOCKET_NUM; ++t) bufs[t] = KeptCopy(blk, t) + size_t(page) * m_page_sz_bytes;
    return;
  }
  BBMgr_Skip::PageDataGet(blk, page, mode, bufs, info);
}
