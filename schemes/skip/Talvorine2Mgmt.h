// The Talvorine2 management block, shared by the two schemes named
// "Talvorine2".
//
// The device is cut into fixed regions.  Inside each region the image is
// laid with bad blocks skipped; small regions ("dynamic regions", from
// logical block 65 on) are placed on runs of good blocks; near the device
// end sets of 398 blocks hold address tables that must point at the blocks
// really used on the socket.  Per socket the scheme writes:
// - the management page (page 0 of logical blocks 0 and 65): "Talvorine2",
//   the byte addresses of the regions' first and last blocks, two 4-byte
//   check codes and the socket's bad-block list;
// - patched copies of the image blocks that hold address tables: every
//   address moved to the socket's physical block, the 4-byte check code of
//   each moved address written into a partner block.
//
// A scheme declares (Talvorine2Layout below):
//   entries     the management page's low entries 0..n-1, each a fixed
//               block, the device size less a count, FirstGood(x) or the
//               start of a dynamic region plus a count
//   regions     the widths of the dynamic regions, laid from logical 65 on
//   collapse_to the block every logical block after the regions up to it
//               maps to
//   walks       three skip zones "walk from first, at most last" between the
//               collapse and the sets (last kToSets: the block before set 0)
//   sets_below_end  set 0 begins this many blocks below the device end (0:
//               the sets end at the device end)
//   pairs       the blocks whose addresses move into block `add` of a
//               dynamic region, their partner blocks and workspace slots
//   slots       the workspace slot of set 0; whether the pair blocks are
//               copied from the image before the sets
// and the class answers SetCount() (3, or the job's language count).
//
// Writing a member: a class on Talvorine2Core whose layout starts as
// scheme 51's (a default-made Talvorine2Layout) and names what it changes,
//
//   static constexpr talvorine::Talvorine2Layout kLayout =
//       talvorine::Talvorine2Layout()
//           .Regions({2, 2, 4})
//           .CollapseTo(100)
//           .Pairs({talvorine::Pair::Of(70, 71).Into(2, 2).Slot(0)});
//
// handing it, its region and set-head arrays and their sizes to the
// constructor, and answering SetCount().
//
// Units: an address is a main-area byte address (block x pages per block x
// main-area bytes); the image and the workspace carry the spare bytes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bbm/BBMgr_Skip.h"
#include "bbm/codec/VendorPageCodes.h"
#include "platform/ose.h"
#include "schemes/skip/SocketPages.h"

namespace talvorine {

constexpr uint32_t kMgmtBlocks[2] = {0, 65};  // logical blocks whose page 0 is the management page
constexpr uint32_t kFirstRegionBlock = 65;
constexpr uint32_t kSetBlocks = 398;  // head r = 0..3, body r = 4..67, tail r = 68..397
constexpr uint32_t kSetBody = 4;
constexpr uint32_t kSetTail = 68;
// A set's image blocks kept in the workspace (offsets from the set's base)
// and, per block holding addresses, the slot its check codes go to.
constexpr uint32_t kSetSlots = 6;
constexpr uint32_t kSetSlotBlock[kSetSlots] = {0, 1, 2, 3, 68, 69};
constexpr uint32_t kSetPatched[3][2] = {{0, 2}, {1, 3}, {4, 5}};
constexpr uint32_t kPairSlots = 2;  // a pair's address block and its partner

// The management page.
constexpr char kSignature[] = "Talvorine2";  // bytes 0..9, no terminator
constexpr uint32_t kSignatureBytes = 10;
constexpr uint32_t kLowEntryAt = 10;      // entry i < 100 at 10 + 4 i
constexpr uint32_t kLowCodeAt = 124;      // code of bytes 0..127
constexpr uint32_t kSetEntryIndex = 100;  // entries 100.. at 128 + 4 (i - 100)
constexpr uint32_t kSetEntryAt = 128;
constexpr uint32_t kSetCodeAt = 252;  // code of bytes 128..255
constexpr uint32_t kSetEntriesPerSet = 6;
constexpr uint32_t kListIndex = 200;  // bad-block list: entries 200.. at 256 + 4 (i - 200)
constexpr uint32_t kListAt = 256;
constexpr uint32_t kMaxListed = 200;  // index 400 would be index 200 again
constexpr uint32_t kCodeBytes = 4;
constexpr uint32_t kNoAddress = 0xFFFFFFFFu;  // an erased word: no address

struct Entry {
  enum Kind : uint8_t { kFixed, kDeviceLess, kFirstGood, kRegion };
  Kind kind = kFixed;
  uint32_t arg = 0;  // the block, the count below the device size, x, the region
  uint32_t add = 0;  // kRegion: blocks after the region's start
  bool fixed() const { return kind == kFixed || kind == kDeviceLess; }
};
constexpr Entry Fixed(uint32_t block) { return Entry{Entry::kFixed, block, 0}; }
constexpr Entry DeviceLess(uint32_t n) { return Entry{Entry::kDeviceLess, n, 0}; }
constexpr Entry FirstGood(uint32_t x) { return Entry{Entry::kFirstGood, x, 0}; }
constexpr Entry Region(uint32_t k, uint32_t add = 0) { return Entry{Entry::kRegion, k, add}; }

constexpr uint32_t kToSets = 0;  // a walk's last block: the block before set 0

// A skip zone: logical blocks from `first` walk from there over the good
// blocks, at most up to `last`.
struct Walk {
  uint32_t first = 0, last = 0;

  static constexpr Walk From(uint32_t first, uint32_t atMost) {
    Walk w;
    w.first = first;
    w.last = atMost;
    return w;
  }
};

// An image block holding addresses that move into a dynamic region.
struct Pair {
  uint32_t block = 0;    // holds addresses
  uint32_t partner = 0;  // receives their check codes
  uint32_t region = 0;   // the addresses move into block region start + add
  uint32_t add = 0;
  uint32_t slot = 0;  // workspace slot of the image block; its partner follows

  // Block `block`'s addresses, their codes in `partner`.
  static constexpr Pair Of(uint32_t block, uint32_t partner) {
    Pair p;
    p.block = block;
    p.partner = partner;
    return p;
  }
  constexpr Pair Into(uint32_t regionK, uint32_t plus) const {
    Pair p = *this;
    p.region = regionK;
    p.add = plus;
    return p;
  }
  constexpr Pair Slot(uint32_t n) const {
    Pair p = *this;
    p.slot = n;
    return p;
  }
};

constexpr uint32_t kMaxEntries = 27;
constexpr uint32_t kMaxRegions = 10;
constexpr uint32_t kMaxPairs = 2;

// A scheme's layout; a default-made one is scheme 51's (BBMgr_Talvorine2):
// three sets of regions and a tail region at the device end.  Every field
// is what the scheme places on the device; its messages are the core's.
struct Talvorine2Layout {
  uint32_t entries = 26;
  Entry entry[kMaxEntries] = {
      FirstGood(1), Fixed(65),      Region(0),    Region(0, 2),    Region(1),    Region(1, 2), Region(2),
      Region(2, 2), Region(3),      Region(3, 2), Region(4),       Region(4, 2), Region(5),    Region(5, 2),
      Region(6),    Region(6, 2),   Region(7),    Region(7, 3),    Region(7, 3), Fixed(193),   FirstGood(193),
      Fixed(449),   FirstGood(449), Fixed(513),   DeviceLess(330), DeviceLess(0)};
  uint32_t regions = 8;
  uint32_t width[kMaxRegions] = {2, 2, 2, 2, 2, 2, 2, 3};  // a0..a6 two blocks, a7 three (logical 65..81)
  uint32_t collapse_to = 192;                              // logical 82..192
  Walk walks[3] = {Walk::From(193, 448), Walk::From(449, 512), Walk::From(513, kToSets)};
  uint32_t sets_below_end = 1524;  // S0 = D - 1524; the sets end at D - 330
  uint32_t pairs = 1;
  Pair pair[kMaxPairs] = {Pair::Of(79, 80).Into(7, 2).Slot(90)};  // block 79's addresses into a7 + 2
  bool pairs_first = false;
  uint32_t set_slot = 0;

  template <size_t N>
  constexpr Talvorine2Layout Entries(const Entry (&e)[N]) const {
    static_assert(N <= kMaxEntries, "at most kMaxEntries low entries");
    Talvorine2Layout r = *this;
    r.entries = N;
    for (uint32_t i = 0; i < kMaxEntries; ++i) r.entry[i] = i < N ? e[i] : Entry{};
    return r;
  }
  template <size_t N>
  constexpr Talvorine2Layout Regions(const uint32_t (&w)[N]) const {
    static_assert(N <= kMaxRegions, "at most kMaxRegions dynamic regions");
    Talvorine2Layout r = *this;
    r.regions = N;
    for (uint32_t k = 0; k < kMaxRegions; ++k) r.width[k] = k < N ? w[k] : 0;
    return r;
  }
  constexpr Talvorine2Layout CollapseTo(uint32_t block) const {
    Talvorine2Layout r = *this;
    r.collapse_to = block;
    return r;
  }
  constexpr Talvorine2Layout Walks(Walk a, Walk b, Walk c) const {
    Talvorine2Layout r = *this;
    r.walks[0] = a;
    r.walks[1] = b;
    r.walks[2] = c;
    return r;
  }
  // Set 0 begins n blocks below the device end; 0: the sets end at the
  // device end.
  constexpr Talvorine2Layout SetsBelowEnd(uint32_t n) const {
    Talvorine2Layout r = *this;
    r.sets_below_end = n;
    return r;
  }
  template <size_t N>
  constexpr Talvorine2Layout Pairs(const Pair (&p)[N]) const {
    static_assert(N <= kMaxPairs, "at most kMaxPairs pairs");
    Talvorine2Layout r = *this;
    r.pairs = N;
    for (uint32_t g = 0; g < kMaxPairs; ++g) r.pair[g] = g < N ? p[g] : Pair{};
    return r;
  }
  // The pair blocks are copied from the image before the sets; set 0's
  // slots start at `setSlot`.
  constexpr Talvorine2Layout Slots(bool pairsFirst, uint32_t setSlot) const {
    Talvorine2Layout r = *this;
    r.pairs_first = pairsFirst;
    r.set_slot = setSlot;
    return r;
  }
};

}  // namespace talvorine

// The shared part of BBMgr_Talvorine2 and BBMgr_Talvorine2_1.  A class hands
// its layout (`static constexpr talvorine::Talvorine2Layout kLayout`) and its
// region and set-head members (each class sizes them) to the constructor and
// answers SetCount().
class Talvorine2Core : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BlockNumTranslate;

  Talvorine2Core(BB_SCHEME_CTOR_PARAMS, const talvorine::Talvorine2Layout& layout, uint32_t* regionStart,
                 uint32_t regionsCap, uint32_t* setHead, uint32_t setsCap);
  ~Talvorine2Core() override;

  void Initialize() override;
  void NewDevicesNotify() override;
  bool BadBlocksReadNotify() override;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }

  // ---- operations of the scheme ----
  // The first block at or after x that socket s does not list.
  uint32_t Search_Valid_Block(int s, uint32_t x) const;
  // The first x' >= x whose w blocks x'..x'+w-1 socket s lists none of.
  uint32_t Assign_Dynamic_Region(int s, uint32_t x, uint32_t w) const;
  // Entry `index` of a management page: the address of `block`.
  void Store_Address_Into_Managment_Block(uint8_t* page, uint32_t index, uint32_t block);
  // The check code of bytes 0..127 (which 0) or 128..255 (which 1).
  void Store_ECC_Into_Managment_Block(uint8_t* page, int which);
  // The 4-byte check code of len (128 or 4) bytes.
  static void tools_calculate_ecc(const uint8_t* data, uint32_t len, uint8_t code[4]);

  // ---- members after the BBMgr_Skip part ----
  uint8_t* m_pMgmtPage[MAX_SOCKET_NUM];
  uint8_t* m_pWorkSpace;
  uint32_t m_dwMainBytes;
  uint32_t m_dwSpareBytes;
  uint32_t m_dwPageBytes;

 protected:
  virtual uint32_t SetCount() const = 0;
  // Set base S0 (the first block of set 0).
  uint32_t SetBase() const;
  uint32_t AddressBytes() const { return m_pages_per_blk * m_dwMainBytes; }
  uint32_t BlockBytes() const { return m_pages_per_blk * m_dwPageBytes; }
  uint32_t WorkSpaceBlocks() const;
  uint8_t* Slot(uint32_t n) const { return m_pWorkSpace + size_t(n) * BlockBytes(); }
  // The workspace copy of socket t of logical block blk, or null when the
  // block is not kept there.
  uint8_t* KeptCopy(uint32_t blk, int t) const;
  // Physical block of logical block blk on socket s (unchecked).
  uint32_t TranslateSocket(int s, uint32_t blk) const;
  uint32_t& RegionStart(int s, uint32_t k) const { return m_region_start[s * m_regions_cap + k]; }
  uint32_t& SetHead(int s, uint32_t j, int h) const { return m_set_head[(s * m_sets_cap + j) * 2 + h]; }

  [[noreturn]] void Refuse(uint32_t code, int line, const char* file, const char* fmt, ...) const;

 private:
  void FixedEntries(uint8_t* page);
  void BuildPage(int s);
  void RefreshCopies();
  // Moves the addresses of one image slot into copies of it, codes into the
  // copies of `partner`; target(s, block) gives socket s's block.
  template <class Target>
  void Patch(uint32_t slot, uint32_t copyBase, uint32_t copyStride, uint32_t partner, Target target);

  const talvorine::Talvorine2Layout& m_layout;
  uint32_t* m_region_start;
  uint32_t m_regions_cap;
  uint32_t* m_set_head;
  uint32_t m_sets_cap;
};
