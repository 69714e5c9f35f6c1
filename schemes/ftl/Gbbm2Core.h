// The GBBM2 family core: a user area programmed block for block, its bad
// blocks replaced from a reserved block area (RBA) at the device end, and
// per socket the control pages ("ULOCKPCH", "LOCKPCHD"), the map pages
// (UBMP, LBMP) and the other generated pages that the flash translation
// layer finds in three or six special RBA blocks.
//
// Areas, physical blocks: below the UBA start nothing is programmed (its bad
// blocks still take replacements and are listed in the LBMP); the locked
// area UBA start .. unlocked start - 1 takes replacements from the top of
// the device downwards (LBMP); the unlocked area unlocked start .. RBA
// start - 1 from the RBA bottom upwards (UBMP); the RBA runs to the device
// end.  D = image blocks - UBA start - RBA blocks logical data blocks are
// followed by the special blocks D .. D + n - 1.
//
// Writing a member
// ----------------
// A member is a class deriving from Gbbm2Core (or Gbbm2PartitionPage) that
// hands the constructor its descriptor and overrides only what it does
// apart:
//
//   class BBMgr_Foo : public gbbm2::Gbbm2Core {
//    public:
//     BBMgr_Foo(BB_SCHEME_CTOR_PARAMS) : Gbbm2Core(kRules, BB_SCHEME_CTOR_ARGS) {}
//     static constexpr uint8_t kOwnPage = 5;  // kinds from 5 on are the member's
//     static constexpr gbbm2::Rules kRules = [] {
//       gbbm2::Rules r;  // the format of "Samsung GBBM2" (33)
//       r.format.kinds = 6;
//       r.format.controls[2] = gbbm2::ControlRule::Unlocked(kOwnPage, 0);
//       r.read_specials = true;
//       r.texts.dtor = "BBMgr_Foo: dtor\n";
//       return r;
//     }();
//    protected:
//     gbbm2::Layout PageLayout() override;
//   };
//
// registered in BBMgr_Foo.cpp with BB_SCHEME_CLASS("Foo", BBMgr_Foo, id).  A
// new member gets its row in the members' table of the family test (the
// fields it changes from the template).
//
//   Rules       -- what a member varies as data: the format of its pages
//                  (the special blocks, 3 or 6, the generated page kinds, the
//                  map pages' sectors and list limit, the first block the
//                  LBMP lists, the spare bytes per kind and geometry, the
//                  control and map pages), how it meets the host (whether
//                  Read covers the special blocks, the "OS: ..." features,
//                  the generated pages in the host's work space) and its
//                  texts (the destructor line).  A
//                  default-made Rules has the format of "Samsung GBBM2".
//   PageLayout() -- the page layout of the special blocks for this geometry:
//                  a table of PageRows (whole generated pages, blank pages,
//                  image pages, or pages assembled from 512-byte sectors and
//                  16-byte spare slots, each from a Source); raises the
//                  scheme's errors for geometries it does not serve.
//   BuildKind() -- the main area of generated page kinds the core does not
//                  know (the core builds the control and map pages named by
//                  Format::controls and Format::maps).
//   hooks       -- ReadLeadingFeatures (before the areas), ReadMoreFeatures
//                  (after the area lines), PrepareGeneration (before the
//                  replacements), BaseImagePage (the image page under an
//                  assembled page), AfterAssemble (per assembled page),
//                  ClearKind (a kind emptied before each generation).
// Special block k of socket s is SpecialBlock(k, s): with three blocks
// UPCB, second UPCB, LPCB; with six rsv0, rsv1, UPCB, second UPCB, LPCB,
// second LPCB.  Replacements live in word 1 (`second`) of the socket's
// bad-block list entries.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "bbm/BadBlockMgr.h"

namespace gbbm2 {

constexpr uint32_t kMaxKinds = 8;
constexpr uint32_t kMapEntriesPerSector = 127;

// The generated page kinds every member numbers alike; kinds from 5 on are a
// member's own (its header names them).
constexpr uint8_t kUpcbPage = 0;       // control page of the UPCB block
constexpr uint8_t kPartitionPage = 1;  // the partition page (33, 28: nothing)
constexpr uint8_t kLpcbPage = 2;       // control page of the LPCB block
constexpr uint8_t kUbmp = 3;           // map page of the unlocked area
constexpr uint8_t kLbmp = 4;           // map page of the area below it

// A set of generated page kinds.
struct KindSet {
  uint8_t bits = 0;
  constexpr KindSet() = default;
  constexpr KindSet(std::initializer_list<uint8_t> kinds) {
    for (uint8_t k : kinds) bits = uint8_t(bits | (1u << k));
  }
  constexpr bool Has(uint32_t kind) const { return kind < kMaxKinds && ((bits >> kind) & 1u) != 0; }
};

// A control page: signature and the special block its block field names.
struct ControlRule {
  int8_t kind = -1;      // -1: no control page
  const char* sig = "";  // 8 bytes: "ULOCKPCH" or "LOCKPCHD"
  uint8_t field = 0;     // special-block index named in bytes 10-11

  // The UPCB block's ("ULOCKPCH") and the LPCB block's ("LOCKPCHD").
  static constexpr ControlRule Unlocked(uint8_t kind, uint8_t block) { return Of(kind, "ULOCKPCH", block); }
  static constexpr ControlRule Locked(uint8_t kind, uint8_t block) { return Of(kind, "LOCKPCHD", block); }

 private:
  static constexpr ControlRule Of(uint8_t kind, const char* sig, uint8_t block) {
    ControlRule c;
    c.kind = int8_t(kind);
    c.sig = sig;
    c.field = block;
    return c;
  }
};

// The first 4 bytes of every sector of a map page.
struct MapHeader {
  uint8_t bytes[4];
};
constexpr MapHeader kMapHeader = {{0xFE, 0xFC, 0x01, 0x00}};

// A map page: the UBMP (unlocked area) or the LBMP (below it).
struct MapRule {
  int8_t kind = -1;
  bool unlocked = false;
  MapHeader header = kMapHeader;

  static constexpr MapRule Unlocked(uint8_t kind, MapHeader h = kMapHeader) { return Of(kind, true, h); }
  static constexpr MapRule Locked(uint8_t kind, MapHeader h = kMapHeader) { return Of(kind, false, h); }

 private:
  static constexpr MapRule Of(uint8_t kind, bool unlocked, MapHeader h) {
    MapRule m;
    m.kind = int8_t(kind);
    m.unlocked = unlocked;
    m.header = h;
    return m;
  }
};

// Spare bytes of the generated pages.
enum class Small16 : uint8_t {
  kErased,     // 512-word pages on 16-bit devices: 0xFF
  kLayout512,  // the 16-byte 512-word layout on either width
  kFe5And21,   // bytes 5 and 21 0xFE
};
enum class LargeEcc : uint8_t {
  kNone,   // FF FF FF FF FF FE FF FF
  kGbbm4,  // and the 4-byte page code at 8
  kXsr3,   // and the 3-byte XSR page code at 8
};

// What a member's special blocks hold; the defaults are those of "Samsung
// GBBM2".
struct Format {
  uint8_t specials = 3;       // special blocks: 3 or 6
  uint8_t kinds = 5;          // generated page kinds 0 .. kinds - 1
  uint32_t list_limit = 127;  // list entries above which a socket fails the maps
  uint8_t map_sectors = 1;    // sectors of 127 entries per map page: 1 or 2
  uint32_t locked_floor = 0;  // bad blocks below it are in no map page
  // Spare bytes of 512-word pages on 8-bit devices: the 512-word layout with
  // the 3-byte page number (prefix_kinds) or without it (plain_kinds); other
  // kinds erased.
  KindSet prefix_kinds = {kUpcbPage, kLpcbPage, kUbmp};
  KindSet plain_kinds = {kLbmp};
  Small16 small16 = Small16::kErased;    // 512-word pages, 16-bit devices
  LargeEcc large = LargeEcc::kNone;      // 1024- and 2048-word pages
  KindSet clear_kinds = {kUbmp, kLbmp};  // emptied (ClearKind) before each generation
  ControlRule controls[3] = {ControlRule::Unlocked(kUpcbPage, 1), ControlRule::Locked(kLpcbPage, 2),
                             ControlRule()};
  MapRule maps[2] = {MapRule::Unlocked(kUbmp), MapRule::Locked(kLbmp)};
};

// A member's own texts.
struct Texts {
  const char* dtor = nullptr;  // destructor's debug line
};

struct Rules {
  Format format;
  // How the member meets the host.
  bool read_specials = false;  // NumBlocksReadGet includes the special blocks
  bool os_features = true;     // "OS: Start block" / "OS: Number of blocks" read
  bool work_space = false;     // generated pages in the host's work space
  Texts texts;
};

// What a sector (512 bytes) or a slot (16 spare bytes) of an assembled page
// holds.
enum class From : uint8_t {
  kBlank,    // 0xFF
  kKeep,     // the base page's bytes stay
  kPage,     // sector or slot `half` (0 or 1) of generated page `kind`
  kMapHead,  // sectors: 0xFF but the first 4 bytes of map page `kind`;
             // slots: 0xFF
};
struct Source {
  From from = From::kBlank;
  uint8_t kind = 0;
  uint8_t half = 0;
};
constexpr Source Src(uint8_t kind, uint8_t half = 0) {
  Source s;
  s.from = From::kPage;
  s.kind = kind;
  s.half = half;
  return s;
}
constexpr Source Head(uint8_t kind) {
  Source s;
  s.from = From::kMapHead;
  s.kind = kind;
  return s;
}
constexpr Source kBlank = Source();
constexpr Source kKeep = [] {
  Source s;
  s.from = From::kKeep;
  return s;
}();

enum class Serve : uint8_t {
  kBlank,      // the shared blank page, every socket
  kImage,      // the image page of this logical block, every socket
  kWhole,      // generated page `kind` of each socket
  kAssembled,  // built per socket on the base page
};
enum class Base : uint8_t { kBlank, kImage };

// The four sectors or the four slots of an assembled page.
struct Sources {
  Source at[4];
};

constexpr uint16_t kLast = 0xFFFF;

// Pages first .. last (kLast = the block's last page) of special block k.
struct PageRow {
  uint8_t k = 0;
  uint16_t first = 0, last = 0;
  Serve serve = Serve::kBlank;
  uint8_t kind = 0;          // kWhole
  Base base = Base::kBlank;  // kAssembled
  Sources sec = {};          // kAssembled: sector sources
  Sources slot = {};         // kAssembled: slot sources

  static constexpr PageRow Whole(uint8_t k, uint16_t first, uint16_t last, uint8_t kind) {
    PageRow r = Pages(k, first, last, Serve::kWhole);
    r.kind = kind;
    return r;
  }
  static constexpr PageRow Image(uint8_t k, uint16_t first, uint16_t last) {
    return Pages(k, first, last, Serve::kImage);
  }
  static constexpr PageRow Assembled(uint8_t k, uint16_t first, uint16_t last, Base base, Sources sec,
                                     Sources slot) {
    PageRow r = Pages(k, first, last, Serve::kAssembled);
    r.base = base;
    r.sec = sec;
    r.slot = slot;
    return r;
  }

 private:
  static constexpr PageRow Pages(uint8_t k, uint16_t first, uint16_t last, Serve serve) {
    PageRow r;
    r.k = k;
    r.first = first;
    r.last = last;
    r.serve = serve;
    return r;
  }
};

struct Layout {
  const PageRow* rows;
  uint32_t count;
};

// The three-block layout of 512-word pages: UPCB page, blank, UBMP in the
// UPCB block; LPCB page, the image's pages 2-3, LBMP in the LPCB block.
extern const Layout kThreeBlockSmall;

// A 512-word page of a 16-bit device made from generated page `kind`: its
// first 512 bytes twice, then its 32 spare bytes.
constexpr PageRow Doubled(uint8_t k, uint16_t first, uint16_t last, uint8_t kind) {
  return PageRow::Assembled(k, first, last, Base::kBlank, {Src(kind), Src(kind), kBlank, kBlank},
                            {Src(kind, 0), Src(kind, 1), kBlank, kBlank});
}

// Page 1 of special block k assembled from map page `map`: its first
// sector twice, then blank sectors headed by the map's first 4 bytes; its
// slots throughout.
constexpr PageRow MapPageRow(uint8_t k, uint8_t map) {
  return PageRow::Assembled(k, 1, 1, Base::kBlank, {Src(map), Src(map), Head(map), Head(map)},
                            {Src(map), Src(map), Src(map), Src(map)});
}
// Page 0 of special block k assembled on the image page: generated page
// `kind`'s first sector and slot twice, the image's other sectors and slots
// kept.
constexpr PageRow OnImageRow(uint8_t k, uint8_t kind) {
  return PageRow::Assembled(k, 0, 0, Base::kImage, {Src(kind), Src(kind), kKeep, kKeep},
                            {Src(kind), Src(kind), kKeep, kKeep});
}

// The assembled rows of 1024-word pages of 2048 + 64 bytes: page 0 of the
// UPCB block `upcb` (the UPCB page's first sector twice, then blank), page 1
// with the UBMP, page 0 of the LPCB block `lpcb` (the LPCB page's first
// sector twice, then the partition page's), page 1 with the LBMP.
struct SectorRows {
  PageRow rows[4];
};
constexpr SectorRows MapSectorRows(uint8_t upcb, uint8_t lpcb) {
  const Sources upcbPage = {Src(kUpcbPage), Src(kUpcbPage), kBlank, kBlank};
  const Sources lpcbPage = {Src(kLpcbPage), Src(kLpcbPage), Src(kPartitionPage), Src(kPartitionPage)};
  return {{PageRow::Assembled(upcb, 0, 0, Base::kBlank, upcbPage, upcbPage), MapPageRow(upcb, kUbmp),
           PageRow::Assembled(lpcb, 0, 0, Base::kBlank, lpcbPage, lpcbPage), MapPageRow(lpcb, kLbmp)}};
}

// The numbered partition features "Partition N ID", "... Attribute",
// "... Start", "... Length" (N = 1 .. 31) of the v2.2 partition pages.
struct PartitionList {
  static constexpr uint32_t kMax = 31;
  uint32_t id[kMax], attr[kMax], start[kMax], length[kMax];
  uint32_t count;  // complete partitions read
};
extern const uint8_t kXsrPartiSig[8];      // "XSRPARTI"
extern const uint8_t kXsrPartiVersion[4];  // 0x00011000

class Gbbm2Core : public BadBlockMgr {
 public:
  Gbbm2Core(const Rules& rules, BB_SCHEME_CTOR_PARAMS);
  ~Gbbm2Core() override;

  void Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override { return m_DataBlkAmount + m_rules.format.specials; }
  uint32_t NumBlocksReadGet() override {
    return m_DataBlkAmount + (m_rules.read_specials ? m_rules.format.specials : 0);
  }
  uint32_t NumWordsProgPerPageGet(uint32_t blk, uint32_t page) override;
  uint32_t NumWordsReadPerPageGet(uint32_t blk, uint32_t page) override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  void NewImageDataNotify() override {}

  // True when the host answered a socket failure with stop.
  virtual bool PCBBufferGenerate();
  // The special blocks and every list entry's replacement; false.
  virtual bool CalculateReplacementBlks();

  uint32_t SpecialBlock(uint32_t k, int s) const;
  // Generated page `kind` of socket s (m_PageBytes, main then spare).
  uint8_t* KindPage(uint32_t kind, int s) const { return m_kindPage[kind][s]; }

  // ---- members ----
  uint32_t m_usRBAStartNo;
  uint32_t m_usRBABlkAmount;
  uint32_t m_usUBAStartNo;
  uint32_t m_DataBlkAmount;
  uint32_t m_UnlockedAreaStartBlk;
  uint32_t m_rsv_blk0[4];
  uint32_t m_rsv_blk1[4];
  uint32_t m_first_UPCB_blk[4];
  uint32_t m_second_UPCB_blk[4];
  uint32_t m_first_LPCB_blk[4];
  uint32_t m_second_LPCB_blk[4];
  uint32_t m_PageBytes;
  uint8_t* m_kindPage[kMaxKinds][4];
  uint8_t* m_pBlankPage;
  uint8_t* m_pSectorPage[4];
  const char* m_pUnlockedAreaName;

 protected:
  void Feature(const char* name, uint32_t* v, int line, const char* file) {
    SFValueGetPrivate(name, v, uint16_t(line), file);
  }
  // ---- steps a scheme keeps or calls ----
  // The first features: unlocked start, RBA size (the list limit), the base
  // initialisation, the page buffers.
  void InitBase();
  // RBA/UBA features and their event-log lines.
  void ReadAreaFeatures();
  // The seven area checks and D.
  void CheckAreas();
  // The special blocks' pages are written only when the host's image
  // reaches logical block D + specials - 1: error 553 otherwise.
  void SpecialsReachCheck() const;
  // Enables logical blocks D .. D + specials - 1 in the program and erase
  // lists.
  void EnableSpecials();
  bool Listed(int s, uint32_t b) const;
  // The replacement walk: `top` blocks from the device end downwards, `bottom`
  // from the RBA start upwards, then the list entries (below lockedFloor: no
  // replacement).
  void ReplacementWalk(int s, uint32_t* const top[], int ntop, uint32_t* const bottom[], int nbottom,
                       bool below_floor_keeps);
  // Serves special block k (0-based) page `page`.
  void SpecialPage(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4], ImagePageInfo& info);
  // Page-size errors of generation and of special pages.
  [[noreturn]] void PageSizeFail(int line, const char* file) const;
  // The last socket-failure line posted.
  char m_lastFailLine[96];

  // ---- hooks ----
  virtual void ReadLeadingFeatures() {}
  virtual void ReadMoreFeatures() {}
  virtual void PrepareGeneration() {}
  virtual Layout PageLayout() = 0;
  virtual void BuildKind(int s, uint32_t kind, uint8_t* page);
  virtual uint8_t* BaseImagePage(uint32_t k, uint32_t page, ImagePageInfo& info);
  virtual void AfterAssemble(int s, const PageRow& row, uint8_t* page) { (void)s, (void)row, (void)page; }
  // A generated page emptied before each generation (Format::clear_kinds).
  virtual void ClearKind(uint32_t kind, uint8_t* page) { (void)kind, std::memset(page, 0xFF, m_PageBytes); }
  // The six-block layouts of 512-word pages: UPCB page, blank, UBMP in the
  // UPCB block; LPCB page, partition page, LBMP in the LPCB block (16-bit
  // devices: doubled pages).
  Layout SixBlockSmall() const;
  // SixBlockSmall on 512-word pages, `large` on 1024- and 2048-word pages
  // of 2048 + 64 bytes; error 552 on any other.
  Layout SixBlockLayout(const Layout& large) const;

  // ---- partition pages ----
  // Reads the partition features up to the first missing one (posting the
  // count and the last partition read); each: a debug line per partition.
  void ReadPartitionList(PartitionList& p, bool each);
  // 1 + the partitions that do not start at block 0 (at most 31).
  uint32_t EntriesByStartRule(const PartitionList& p);
  // The first n entries of m_pPartEntries from the list (entries past it
  // cleared), Start and Length in blocks when "Partition Table Format start
  // size" is not 0.
  void FillPartitionEntries(const PartitionList& p, uint32_t n);
  // Signature, version, n and the first n entries at the page start.
  void WritePartitionPage(uint8_t* page, const uint8_t sig[8], const uint8_t version[4], uint32_t n) const;
  uint8_t* m_pPartEntries = nullptr;  // PartitionList::kMax entries of 16 bytes
  // Whether a socket's list fits the map pages; posts and reports if not.
  bool MapsFit(int s, bool& stop);
  void WriteSpare(uint32_t kind, uint8_t* page);
  void SwapPairs(uint8_t* page) const;
  void BuildControl(const ControlRule& c, int s, uint8_t* page) const;
  void BuildMap(const MapRule& m, int s, uint8_t* page) const;
  // Sector i of an assembled page in socket s.
  void Assemble(int s, const PageRow& row, const uint8_t* base, uint8_t* out) const;

  const Rules& m_rules;
  uint32_t m_mainBytes = 0;   // m_page_size * word size
  uint32_t m_spareBytes = 0;  // m_spare_size * word size

 private:
  void FreePages();
};

}  // namespace gbbm2
