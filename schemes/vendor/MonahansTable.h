// The Monahans relocation table, shared by the Monahans schemes and the
// boot-ROM scheme.
//
// Every image block stays at its own number; each bad block is replaced by a
// good block of a reserve pool of R blocks ending below block N, and the last
// page of block 0 carries, per socket, the table the target reads:
//
//   bytes 0-1        magic 0x524E ("NR": 4E 52 on an 8-bit device)
//   bytes 2-3        n, the socket's listed bad blocks
//   bytes 4 + 4j     entry j: bad block, replacement (16 bits each; the
//                    replacement 0xFFFF for a bad block at N - R or above)
//   .. 3 + 4R        0xFF
//   the rest         the image's page, with the scheme's own spare bytes
//
// 16-bit values are stored low byte first on 8-bit devices and high byte
// first on 16-bit ones (the device word holds the value).
//
// Writing a scheme of the family
// ------------------------------
// TableCore holds the pool (m_dwReservedBlocks R, m_dwReservedAreaNext N),
// the per-socket replacements and table pages, and does what every scheme
// of the family does alike: the block counts, the translation, the read
// page, the replacement walk and the table page of each socket, the buffers.
// The copies of the Monahans scheme are MonahansRelocation<Self> with a
// descriptor (Rules below) that starts as 108's and names only how they
// differ:
//
//   class BBMgr_Foo : public monahans::MonahansRelocation<BBMgr_Foo> {
//    public:
//     using MonahansRelocation::MonahansRelocation;
//     ~BBMgr_Foo() override;
//     static constexpr monahans::Rules kRules =
//         monahans::Rules()
//             .Ecc(monahans::TableEcc::kAtmel)
//             .Lines("BBMgr_Foo::Initialize () m_dev_word_size = #%dByte\n", "BBMgr_Foo: dtor\n");
//   };
//
//   BB_SCHEME_CLASS("Foo", BBMgr_Foo, 400)      // BBMgr_Foo.cpp
//   BBMgr_Foo::~BBMgr_Foo() {}
//
// A class whose table ECC reads a feature of its own declares the member the
// descriptor's kind needs (kAtmel: bool m_bEccByteSwap; OnChipEcc::
// kFromStartBlock: int32_t m_lOnChipEccStartBlk).
#pragma once
#include <cstdint>
#include <cstdio>

#include "bbm/BadBlockMgr.h"

namespace monahans {

constexpr uint16_t kMagic = 0x524E;
constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
// Spare bytes of every device the family serves, and the pages of block 0
// that hold the reserved tables (P - 24 .. P - 2) and the relocation table
// (P - 1).
constexpr uint32_t kSpareBytes = 64;
constexpr uint32_t kTablePages = 24;
constexpr uint32_t kMaxMainBytes = 2048;  // four 512-byte sectors' codes fit the spare area

// What a scheme writes into the table page's spare area when "Spare area" is
// set (k: the 512-byte sectors of the main area).
enum class TableEcc : uint8_t {
  kMonahans6,   // ECC_Monahans_6BYTE of sector k at 40 + 6k
  kAtmel,       // ECC_Monahans_2_3BByte of sector k at 40 + 6k, pairs swapped on
                // 16-bit devices unless "ECC Byte Swap Enable"
  kInternal,    // 0xFF at 8 .. 15 of each 16-byte spare section k
  kInternalV2,  // kMonahans6 while the on-chip ECC starts above block 0, else kInternal
  kBch,         // CalBootRomEcc parity of the first 2080 bytes at 32 .. 61
};

// Where the device's on-chip ECC is on.
enum class OnChipEcc : uint8_t {
  kOff,             // nowhere (the framework's answer)
  kEveryBlock,      // every block, every socket
  kFromStartBlock,  // from block "OMAP ECC Block Cnt" on (m_lOnChipEccStartBlk)
};

// A copy's descriptor; a default-made one is "Monahans BBM"'s (108).
struct Rules {
  struct Format {
    TableEcc ecc = TableEcc::kMonahans6;
    OnChipEcc on_chip = OnChipEcc::kOff;
    uint32_t must_be_good = kNoBlock;  // a block that fails the socket when bad
  };
  struct Texts {
    // Debug output at Initialize, with m_dev_word_size.
    const char* init_line = "BBMgr_Monahans::Initialize () m_dev_word_size = #%dByte\n";
    const char* dtor_line = "BBMgr_Monahans: dtor\n";  // debug output of the destructor
    const char* must_be_good_line = nullptr;           // event-log line, with the socket's label
  };
  Format format;
  Texts texts;

  constexpr Rules Ecc(TableEcc e) const {
    Rules r = *this;
    r.format.ecc = e;
    return r;
  }
  constexpr Rules OnChip(OnChipEcc o) const {
    Rules r = *this;
    r.format.on_chip = o;
    return r;
  }
  // Block `block` fails the socket when bad, posting `line`.
  constexpr Rules MustBeGood(uint32_t block, const char* line) const {
    Rules r = *this;
    r.format.must_be_good = block;
    r.texts.must_be_good_line = line;
    return r;
  }
  constexpr Rules Lines(const char* init, const char* dtor) const {
    Rules r = *this;
    r.texts.init_line = init;
    r.texts.dtor_line = dtor;
    return r;
  }
};

// The replacement of a listed bad block of rank c (the listed blocks
// numbered b or lower, b included): the c-th block not listed, counting down
// from next - 1 (fromTop) or up from start.  kNoBlock when there is none.
uint32_t RankReplacement(const BadBlockMgr::BadBlkTable* list, uint32_t n, uint32_t b, bool fromTop,
                         uint32_t next, uint32_t start, uint32_t devBlocks);

// The 6-byte Monahans ECC of every 512-byte sector at spare bytes 40 + 6k,
// e0 .. e5 (8-bit device) or e1 e0 e3 e2 e5 e4 (16-bit device).
void PutMonahans6(uint8_t* page, uint32_t mainBytes, uint32_t wordSize);
// The 30 boot-ROM BCH parity bytes p0 .. p29 of `over` (2080 bytes) at spare
// bytes 32 .. 61 of page: p29 .. p0 on 8-bit devices, the pairs
// p28 p29, p26 p27 .. on 16-bit ones.
void PutBootRomParity(uint8_t* page, uint32_t mainBytes, uint32_t wordSize, const uint8_t* over);

class TableCore : public BadBlockMgr {
 public:
  TableCore(BB_SCHEME_CTOR_PARAMS);

  void BlockNumTranslate(uint32_t blk, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // Reading and comparing see the image page, never the table page.
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf, ImagePageInfo& info) override;
  ~TableCore() override;

  // The translation: a listed bad block goes to its replacement on that
  // socket; the third argument is not used.
  virtual void BlockNumTranslate(uint32_t blk, uint32_t* phys, uint32_t);

  // The listed blocks whose replacements carry data are those below end
  // (the program walk's blocks unless set): a composite whose front part
  // translates only its front area says so.
  void ServeOnlyBelow(uint32_t end) { m_dwServedEnd = end; }

  uint32_t m_dwReservedBlocks;    // R
  uint32_t m_dwReservedAreaNext;  // N: the block just past the pool
  uint32_t* m_pdwReplaceBlk[4];   // per socket, R entries: replacement of the j-th listed block
  uint8_t* m_pucTablePage[4];     // per socket, one whole page

 protected:
  // A debug-output line with one number (formats of the descriptors).
  static void DebugLine(const char* fmt, uint32_t value);

  // 64 spare bytes, a main area of at most 2048 bytes (exactly 2048 when the
  // table page carries the BCH parity of its first 2080 bytes) and blocks of
  // at least 24 pages, else error 553 "Only Large page devices supportted by
  // this BBM now".
  void GeometryCheck(bool bch) const;
  // 4 + 4R below the main-area bytes, else error 553 "No Enough space for the BB table\n".
  void TableSpaceCheck() const;
  // The pool [first, first + R) inside the device, else error 553 "the
  // value of '<feature>' is over range!" naming the feature that moved it.
  // Whether a replacement lands on a block of image data is each socket's
  // own question (BuildSocketTables).
  void PoolCheck(int64_t first, const char* feature);
  // The pool's own blocks m_dev_blocks - R .. m_dev_blocks - 1 out of the
  // program list.
  void DisableTopBlocks();
  // The eight host buffers; error 553 "No Enough memory allocated\n".
  void AllocateTables();
  void ReleaseTables();
  // Range check (error 40) and the image page for every socket.
  void ImagePage(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4], ImagePageInfo& info);
  // Each socket's table page behind its table: the image page's bytes from
  // 4 + 4R to the end of the spare area; then mode DM_SOCKET_BUFFERS with
  // the table pages.
  void HandOutTablePages(DATA_MODE_E& mode, uint8_t* bufs[4]);
  // Per socket: more listed bad blocks than R fail the socket ("Found too
  // many bad blocks: ..."); otherwise the replacements and the table page.
  // A socket where the replacement of a bad block the job programs is a
  // block the job programs with image data fails with a line naming both.
  // True when the host answered a failure with stop.
  bool BuildSocketTables(bool fromTop, uint32_t start);
  // A socket failure: the line, SocketFailNotify; true = stop.
  bool FailSocket(int s, const char* line) const;
  // Whether a socket's list holds block b.
  bool Listed(int s, uint32_t b) const;
  // A word size the table has no layout for: the table area stays 0xFF and
  // "Not Supportted A\n" goes to the debug output.
  virtual void NotSupported();

 private:
  void BuildTablePage(int s);
  // The first replacement of socket s that is a block of image data while
  // its bad block is one the job programs (kNoBlock: none); `limit` is the
  // end of the blocks the job programs with image data.
  uint32_t ReplacementOnData(int s, uint32_t limit, uint32_t* bad) const;

  uint32_t m_dwServedEnd = kNoBlock;
};

// The Monahans scheme and its copies: TableCore with the features, the
// reserved table pages and the table-page ECC of the descriptor
// Derived::kRules.
template <class Derived>
class MonahansRelocation : public TableCore {
 public:
  MonahansRelocation(BB_SCHEME_CTOR_PARAMS)
      : TableCore(BB_SCHEME_CTOR_ARGS), m_bUpdateEcc(false), m_bFillFFTables(false) {}

  void Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  uint32_t QueryExpOnChipECCState(int blk) override;
  ~MonahansRelocation() override;

  bool m_bUpdateEcc;     // "Spare area" not 0: the table page gets its ECC
  bool m_bFillFFTables;  // the reserved table pages stay unprogrammed

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }
  // The table page's spare bytes of the descriptor's kind.
  void TableSpare(uint8_t* page);
};

}  // namespace monahans

// ---------------------------------------------------------------------------
// MonahansRelocation

namespace monahans {

// Table-page spare bytes of one descriptor kind (k: the 512-byte sectors).
void PutAtmel(uint8_t* page, uint32_t mainBytes, uint32_t wordSize, bool keepOrder);
void PutInternal(uint8_t* page, uint32_t mainBytes);
// The BCH parity of the page's first 2080 bytes; on 16-bit devices over a
// pair-swapped copy in a host buffer (false: the host had none).
bool PutBch(uint8_t* page, uint32_t mainBytes, uint32_t wordSize, uint32_t pageBytes, FlashProgAPI* host);

template <class Derived>
void MonahansRelocation<Derived>::Initialize() {
  constexpr const Rules& r = Derived::kRules;
  DebugLine(r.texts.init_line, m_dev_word_size);
  BadBlockMgr::Initialize();
  if constexpr (r.format.on_chip == OnChipEcc::kFromStartBlock) {
    uint32_t v = 0;
    Self().m_lOnChipEccStartBlk = m_flashapi_p->SFValueGet("OMAP ECC Block Cnt", &v) ? int32_t(v) : 1;
  }
  GeometryCheck(r.format.ecc == TableEcc::kBch);
  m_dwReservedBlocks = 16;
  if (!m_flashapi_p->SFValueGet("MON: Number of Reserved blocks", &m_dwReservedBlocks))
    this->Fail(553, LM_HERE, "Missed Special Feature 'MON: Number of Reserved blocks'");
  if (m_dev_blocks < m_dwReservedBlocks)
    this->Fail(553, LM_HERE, "the value of 'MON: Number of Reserved blocks' is over range!");
  TableSpaceCheck();
  DebugLine("Number of Reserved blocks=#%d\n", m_dwReservedBlocks);
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet(m_spec_func_spare_area_type, &v) && v != 0) {
    m_bUpdateEcc = true;
    DebugLine("Need to Update ECC field\n", 0);
  }
  if constexpr (r.format.ecc == TableEcc::kAtmel) {
    v = 0;
    Self().m_bEccByteSwap = m_flashapi_p->SFValueGet("ECC Byte Swap Enable", &v) && v != 0;
  }
  v = 0;
  m_bFillFFTables =
      m_flashapi_p->SFValueGet("MON: Force filling FF to reserved bad block tables", &v) && v == 1;
  const char* const kNext = "MON: Next Block of Reserved Area";
  if (m_flashapi_p->SFValueGet(kNext, &m_dwReservedAreaNext)) {
    PoolCheck(int64_t(m_dwReservedAreaNext) - int64_t(m_dwReservedBlocks), kNext);
  }
  DisableTopBlocks();
  AllocateTables();
}

template <class Derived>
bool MonahansRelocation<Derived>::BadBlocksReadNotify() {
  constexpr const Rules& r = Derived::kRules;
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  if constexpr (r.format.must_be_good != kNoBlock) {
    for (int s = 0; s < 4; ++s) {
      if (!Listed(s, r.format.must_be_good)) continue;
      char line[96];
      std::snprintf(line, sizeof line, r.texts.must_be_good_line, int(SocketNumChange(uint32_t(s) + 1)));
      stop = FailSocket(s, line) || stop;
    }
  }
  return BuildSocketTables(true, 0) || stop;
}

template <class Derived>
void MonahansRelocation<Derived>::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode,
                                              uint8_t* bufs[4], ImagePageInfo& info) {
  ImagePage(blk, page, mode, bufs, info);
  const uint32_t P = m_pages_per_blk;
  if (blk != 0 || page < P - kTablePages) return;
  if (page == P - 1) {
    HandOutTablePages(mode, bufs);
    if (m_bUpdateEcc)
      for (int s = 0; s < 4; ++s) TableSpare(m_pucTablePage[s]);
    return;
  }
  if (m_bFillFFTables) {
    mode = DM_IMAGE_PAGE;
    for (int s = 0; s < 4; ++s) bufs[s] = nullptr;
  }
}

template <class Derived>
void MonahansRelocation<Derived>::TableSpare(uint8_t* page) {
  constexpr const Rules& r = Derived::kRules;
  if (m_dev_word_size != 1 && m_dev_word_size != 2) return;
  TableEcc kind = r.format.ecc;
  if constexpr (r.format.ecc == TableEcc::kInternalV2)
    kind = Self().m_lOnChipEccStartBlk > 0 ? TableEcc::kMonahans6 : TableEcc::kInternal;
  switch (kind) {
    case TableEcc::kMonahans6:
    case TableEcc::kInternalV2:
      PutMonahans6(page, m_mainarea_sz_bytes, m_dev_word_size);
      break;
    case TableEcc::kAtmel:
      if constexpr (r.format.ecc == TableEcc::kAtmel)
        PutAtmel(page, m_mainarea_sz_bytes, m_dev_word_size, Self().m_bEccByteSwap);
      break;
    case TableEcc::kInternal:
      PutInternal(page, m_mainarea_sz_bytes);
      break;
    case TableEcc::kBch:
      if (!PutBch(page, m_mainarea_sz_bytes, m_dev_word_size, m_page_sz_bytes, m_flashapi_p))
        this->Fail(553, LM_HERE, "No Enough memory allocated\n");
      break;
  }
}

template <class Derived>
uint32_t MonahansRelocation<Derived>::QueryExpOnChipECCState(int blk) {
  constexpr const Rules& r = Derived::kRules;
  if constexpr (r.format.on_chip == OnChipEcc::kEveryBlock) return 0xF;
  if constexpr (r.format.on_chip == OnChipEcc::kFromStartBlock)
    return int32_t(blk) < Self().m_lOnChipEccStartBlk ? 0u : 0xFu;
  return BadBlockMgr::QueryExpOnChipECCState(blk);
}

template <class Derived>
MonahansRelocation<Derived>::~MonahansRelocation() {
  ReleaseTables();
  DebugLine(Derived::kRules.texts.dtor_line, 0);
}

}  // namespace monahans
