// The i.MX28 / i.MX6 boot-layout schemes: the partition family's map with
// its boot partitions kept in place, the image's FCB checked, each
// socket's DBBT header and table pages in the DBBT blocks, the chip-ID page
// and the read-back of a DBBT at power-up.  Boot area: blocks 0 ..
// m_fw_start_blk - 1, the FCB blocks 0 .. m_fcb_copies - 1 and the DBBT
// blocks from m_fcb_copies on.  Partition 0 (and 1 with DBBT pages) maps in
// place; the others skip their bad blocks, so a skip partition with k bad
// blocks puts its last k logical blocks on the blocks after its end.  A
// socket's page whose physical block is listed bad is not written on that
// socket; a socket where two logical blocks come to one block (a block past
// a partition's end that the next partition, or a block outside every
// partition, takes as well) fails with a line naming that block.  The pages
// are those of ImxBootPages.h, with the BCH-8 of bbm/codec/ImxBootCodes.h.
//
// Writing a member
// ----------------
// A member is a class shell with two descriptors and its state:
//
//   class BBMgr_Foo : public ImxBootLayout<BBMgr_Foo, imxboot::FooState> {
//    public:
//     using ImxBootLayout::ImxBootLayout;
//     ~BBMgr_Foo() override;                      // ReleaseAndPost("Foo dtor %x")
//     static constexpr gmpf::FamilyRules kGmpf = imxboot::BootFamily("BBMgr_Foo");
//     static constexpr imxboot::BootRules kBoot = [] {
//       imxboot::BootRules r;  // 281's format
//       r.format.fcb = imxboot::FcbPages::kEveryFcbBlock;
//       r.texts.class_name = "BBMgr_Foo";
//       r.texts.banner = "BBMgr_Foo built on %s %s - ...";
//       return r;
//     }();
//     void ComputeCheckSum_Foo(uint8_t* page, uint8_t* out, int start, int count) {
//       ComputeCheckSum(page, out, start, count);
//     }
//     static constexpr auto kCheckSum = &BBMgr_Foo::ComputeCheckSum_Foo;
//   };
//
// The state (gmpf::ObjectState's members and the FCB-seen flag and
// DBBT-log counter, reached through FcbSeen() and DbbtLog()) is the
// member's: class-wide statics or object members.  BootRules names what a
// member varies: its format (the DBBT form, which FCB pages are checked,
// where the template and the DBBT pages lie, which pages the read-back asks
// and where it takes a table page) and its texts (class name, banner, the
// debug levels of two read-back lines); a default-made one is 281's but
// for the texts.  A new member gets its row in the members' table of the
// family test.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bbm/codec/ImxBootCodes.h"
#include "schemes/bootlayout/ImxBootPages.h"
#include "schemes/parttable/GmpfPartitionMap.h"

namespace imxboot {

enum class FcbPages : uint8_t {
  kBlock0,         // page 0 of block 0
  kEveryFcbBlock,  // page 0 of every FCB block
};
enum class Placement : uint8_t {
  // The template is page 0 of the first DBBT block; pages 0 and 4 of every
  // DBBT block get the header and the table.
  kFirstPages,
  // "iMX DBBT Starting Page #": the template is that image page, and the
  // page of that index in every DBBT block gets the header, the page 4 later
  // the table; a number past a block's pages replaces no page.
  kStartPage,
};
enum class ReadBack : uint8_t {
  // 25 pages: block 4 + i / 4, page i mod 5; a table page is taken at page
  // 4 of any DBBT block once the socket's header was seen.
  kPartSequence,
  // The header and the table page of each DBBT block in turn (at most 25
  // pages); a table page is taken only in the block of the header seen.
  kPlacedPages,
};

// Where a member's pages lie and what they hold; the defaults are those of
// "Generic MPF NFC IMX28 BBT" (281).
struct BootFormat {
  DbbtForm form = DbbtForm::kChecksum;
  FcbPages fcb = FcbPages::kBlock0;
  Placement placement = Placement::kFirstPages;
  ReadBack readback = ReadBack::kPartSequence;
};

// A member's own lines.
struct BootTexts {
  const char* class_name = nullptr;  // in the debug lines "<class>::..."
  // (date, time, FW block, FCB copies, DBBT copies, DBBT create, chip-ID
  // programming, chip-ID block, debug level)
  const char* banner = nullptr;
  uint8_t query_level = 3;  // "TableQuery ..." from this debug level
  uint8_t entry_level = 2;  // "  Tables here: ..." from this debug level
};

struct BootRules {
  BootFormat format;
  BootTexts texts;
};

// The partition family's rules of every member: the "Partition Table
// Error" lines, no table partition, the boot partitions in place, the
// printouts above debug level 1.
constexpr gmpf::FamilyRules BootFamily(const char* cls) {
  gmpf::FamilyRules r = gmpf::FamilyRules::Reference(cls, nullptr);
  r.format.table = gmpf::TablePartition::kNone;
  r.format.search = gmpf::TableSearch::kNone;
  r.format.page.which = gmpf::TablePage::kNoTable;
  r.format.in_place.whole_below = 2;
  r.texts.banner = gmpf::Line::None();
  r.texts.check_lines = true;
  r.texts.prints = gmpf::Prints::kDetailed;
  r.texts.in_place.not_enough_good = "Not enough good blocks in partition %d on DUT%d \n";
  r.texts.in_place.ignored =
      gmpf::Line::Log("BB found & ignored for Skt: %d P: %d i:%d LogB:%5d Map2:%5d EndP:%5d", 1);
  return r;
}

constexpr uint32_t kReadBackPages = 25;
constexpr uint32_t kNoChipId = 4096;  // "ChipID-Sector" default

}  // namespace imxboot

template <class Derived, class State>
class ImxBootLayout : public GmpfPartitionMap<Derived, State> {
  using Core = GmpfPartitionMap<Derived, State>;

 public:
  using Core::Core;

  ~ImxBootLayout() override { BuffersRelease(); }

  // ---- Initialize ----
  void Initialize() override {
    FlashProgAPI* h = this->m_flashapi_p;
    ParamsRead();
    SignatureRead();
    this->Post(gmpf::Line::Log(Boot().texts.banner), __DATE__, __TIME__, int(m_fw_start_blk),
               unsigned(m_fcb_copies), unsigned(m_dbbt_copies), unsigned(m_dbbt_create), int(m_chipid_prog),
               int(m_chipid_blk), int(this->DebugLevel()));
    ose::dbgprintf("\n");
    BBMgr_Qualcomm::Initialize();
    ose::dbgprintf("\n");
    GeometryCheck();
    generate_gf_imx28();
    gen_poly_imx28();
    const uint32_t P = this->m_page_sz_bytes;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (!this->m_bbt_page_p[s]) this->m_bbt_page_p[s] = Buffer(P);
      if (!m_dbbt_page_p[s]) m_dbbt_page_p[s] = Buffer(P);
      if (!m_dbbt_table_p[s]) m_dbbt_table_p[s] = Buffer(P);
    }
    if (!m_dbbt_image_p) m_dbbt_image_p = Buffer(P);
    std::memset(m_dbbt_image_p, 0, P);
    if (m_dbbt_create != 0) TemplateLoad();
    if (!this->m_mark_info_p) this->m_mark_info_p = Buffer(this->m_dev_blocks);
    this->PartitionsRead();
    LastPartitionSet();
    // No block is taken out of the program list; the chip-ID block is put in.
    if (m_chipid_prog != 0) {
      h->BlockEnableSet(1, m_chipid_blk, true);
      this->Post(gmpf::Line::Log("iMX28 - Enabled CHIP_ID Block: %d"), int(m_chipid_blk));
    }
    h->BlockEnableCommit();
    this->MapsAlloc();
    this->SpecialMarkTableBuild();
  }

  uint32_t NumBlocksProgGet() override {
    if (m_chipid_prog != 0 && m_chipid_blk >= this->m_dev_blocks) return m_chipid_blk + 1;
    return this->m_dev_blocks;
  }
  uint32_t NumBlocksReadGet() override { return this->NumBlocksProgGet(); }
  bool BBMDisturbBlankCheck() override { return true; }

  // ---- page data ----
  void PageDataGet(uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override {
    mode = BadBlockMgr::DM_IMAGE_PAGE;
    const bool chipIdBlock = m_chipid_prog != 0 && blk == m_chipid_blk;
    const int* op = this->m_flashapi_p->CurrentOpGet();
    // The blank check asks for page 0 in a window of its own: the image path.
    const bool blankCheck = op != nullptr && *op == AlgorithmTypes::DEV_OP_BLANKCHECK;
    if (chipIdBlock && !blankCheck) {
      ChipIdWindowCheck(info);
      for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = info.beg_data_p;
    } else if (blankCheck && blk >= this->m_img_blocks && info.beg_data_p != nullptr) {
      // The blank check of a block the image does not reach (no block is
      // taken out of the program list): its window's erased page.
      for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = info.beg_data_p;
    } else {
      BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
      mode = BadBlockMgr::DM_IMAGE_PAGE;
    }
    if (blk < m_fw_start_blk) {
      if (blk < m_fcb_copies) {
        if (page == 0 && (blk == 0 || Boot().format.fcb == imxboot::FcbPages::kEveryFcbBlock))
          FcbCheck(blk, page, bufs[0]);
      } else if (m_dbbt_create != 0 && DbbtPagesPlaced()) {
        if (page == HeaderPageIndex()) SocketBuffers(mode, bufs, m_dbbt_page_p);
        if (page == HeaderPageIndex() + imxboot::kTableDistance) SocketBuffers(mode, bufs, m_dbbt_table_p);
      }
    } else if (chipIdBlock && page == 0 && self().FcbSeen() != 0) {
      ChipIdPages(blk, page, mode, bufs);
    }
    PagesLeftOut(blk, page, mode, bufs);
  }

  // ---- read-back of a DBBT ----
  int BB_InitialHandleBBMark() override {
    m_dbbt_found_count = -1;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      m_dbbt_count[s] = 0;
      m_dbbt_seen[s] = false;
      m_dbbt_header_blk[s] = 0;
    }
    std::memset(this->m_mark_info_p, 0, this->m_dev_blocks);
    return 1;
  }
  int BB_TableGetNumPages() override {
    if (Boot().format.readback == imxboot::ReadBack::kPartSequence) return int(imxboot::kReadBackPages);
    // No DBBT page written: none to look for.
    if (!DbbtPagesPlaced()) return 0;
    const uint32_t pages = 2 * DbbtBlocks();
    return int(pages < imxboot::kReadBackPages ? pages : imxboot::kReadBackPages);
  }
  int BB_TableQueryPage(int i, int& blk, int& page) override {
    if (i < 0 || i >= BB_TableGetNumPages()) return 0;
    uint32_t b, p;
    ReadBackPage(uint32_t(i), b, p);
    blk = int(b);
    page = int(p);
    this->Post(gmpf::Line::Log("TableQuery  pI, bchkI, pchkI  %d %d %d", Boot().texts.query_level), i, blk,
               page);
    return 1;
  }
  int BB_TableAnalyzeResult(int i, uint16_t** pages) override {
    if (i == 0)
      this->Post(gmpf::Line::Log("Searching DBBT pageindex:#%d MaxBlk#:%d Psize:%X", 1), i,
                 BB_TableGetNumPages(), unsigned(this->m_page_size));
    if (i >= 0 && i < 10)
      this->Post(gmpf::Line::Log("Searching DBBT pageindex:#%d MaxBlk#:%x Psize:%X", 3), i,
                 unsigned(this->m_dev_blocks), unsigned(this->m_page_size));
    if (i < 0 || i >= BB_TableGetNumPages()) return 0;
    uint32_t blk, page;
    ReadBackPage(uint32_t(i), blk, page);
    const bool dbbtBlock = blk >= m_fcb_copies && blk < m_fw_start_blk && DbbtPagesPlaced();
    const bool headerPlace = dbbtBlock && page == HeaderPageIndex();
    const bool tablePlace = dbbtBlock && page == HeaderPageIndex() + imxboot::kTableDistance;
    const uint32_t active = ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (!(active & (1u << s)) || pages[s] == nullptr) continue;
      uint8_t* P = this->m_bbt_page_p[s];
      this->Flexmemcpy(P, reinterpret_cast<uint8_t*>(pages[s]), this->m_page_size + this->m_spare_size, 0);
      this->BBMgr_SwapEndian(P, 0, nullptr, 0);
      this->Post(
          gmpf::Line::Log("Dut:%d Indx:%d, p_size:%x Active_dut:%x dut:%x, Adr:%x data: %x %x %x %x", 2),
          Label(s), i, unsigned(this->m_page_size), unsigned(active), unsigned(s), 14u, unsigned(P[14]),
          unsigned(P[15]), unsigned(P[16]), unsigned(P[17]));
      const bool header = headerPlace && imxboot::DbbtSignatureIs(P);
      if (!m_dbbt_seen[s]) {
        if (header) HeaderTake(s, i, blk, P);
        continue;
      }
      // A later DBBT block's header: its table page is the one to take.
      if (header) m_dbbt_header_blk[s] = blk;
      this->Post(
          gmpf::Line::Log(
              "Searching DBBT table-      Dut %d  indx: %d  count: %x adr:0x0 BB Count: %x %x %x %x ", 2),
          Label(s), i, unsigned(m_dbbt_count[s]), unsigned(P[14]), unsigned(P[15]), unsigned(P[16]),
          unsigned(P[17]));
      const bool sameBlock =
          Boot().format.readback == imxboot::ReadBack::kPartSequence || blk == m_dbbt_header_blk[s];
      if (tablePlace && sameBlock) TableTake(s, i, P);
    }
    return 1;
  }
  bool BB_GetBadBlockInfo(uint8_t* map) override {
    if (map == nullptr || m_dbbt_found_count == -1) return false;
    const uint32_t active = ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (!(active & (1u << s)) || m_dbbt_seen[s]) continue;
      this->Post(gmpf::Line::Log("Fresh and Reprogram devices are mixed  skt:%x badDUT:%x %x"),
                 unsigned(Label(s)), 1u << s, unsigned(m_dbbt_found_count));
      this->m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0x4242, 1);
    }
    std::memcpy(map, this->m_mark_info_p, this->m_dev_blocks);
    return true;
  }

  // ---- the DBBT pages of every socket ----
  void CreateDBBTPage() {
    if (m_dbbt_create == 0) return;
    const uint32_t start = ose::clock();
    const uint32_t P = this->m_page_sz_bytes;
    const imxboot::DbbtForm form = Boot().format.form;
    EncoderKnownAnswerCheck();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      const std::vector<uint32_t> bad = qmp::SortedBadBlocks(*this, s);
      const uint32_t n = imxboot::DbbtCount(bad, m_dbbt_last_blk, P);
      uint8_t* H = m_dbbt_page_p[s];
      std::memcpy(H, m_dbbt_image_p, P);
      if (!imxboot::DbbtSignatureIs(H)) this->Fail(ERR_ALGORITHM, LM_HERE, "DBBT->ECC Signature error!");
      imxboot::DbbtHeaderFields(H, form, n, this->m_mainarea_sz_bytes);
      if (form == imxboot::DbbtForm::kChecksum)
        NamedCheckSum(H, H + imxboot::kDbbtChecksumAt, int(imxboot::kDbbtSumFrom),
                      int(imxboot::kDbbtSumCount));
      ChunksEncode(H);
      if (self().DbbtLog() == 0) {
        self().DbbtLog() = 1;
        const uint8_t* e = H + imxboot::ParityStart(imxboot::Chunks(P) - 1);
        this->Post(
            gmpf::Line::Log("DBBT Page:%d Added CRC: %2X %2X %2X %2X,  ECC: %2X%2X%2X%2X  %2X%2X%2X%2X  "
                            "%2X%2X%2X%2X %2X "),
            0, unsigned(H[10]), unsigned(H[11]), unsigned(H[12]), unsigned(H[13]), unsigned(e[0]),
            unsigned(e[1]), unsigned(e[2]), unsigned(e[3]), unsigned(e[4]), unsigned(e[5]), unsigned(e[6]),
            unsigned(e[7]), unsigned(e[8]), unsigned(e[9]), unsigned(e[10]), unsigned(e[11]),
            unsigned(e[12]));
      }
      SwapIfWide(H);
      uint8_t* T = m_dbbt_table_p[s];
      if (imxboot::DbbtTableFill(T, P, form, this->m_page_size, bad.data(), n)) {
        ChunksEncode(T);
        SwapIfWide(T);
      }
    }
    const uint32_t end = ose::clock();
    ose::dbgprintf("%s::CreateDBBTPage() took %04d ms\n", Boot().texts.class_name, int((end - start) / 1000));
  }

  // ---- the checksum of the FCB and of the DBBT header ----
  void ComputeCheckSum(uint8_t* page, uint8_t* out, int start, int count) {
    const uint32_t sum = ~imxboot::Sum32(page + start, uint32_t(count));
    imxboot::PutLe32(out, sum);
    this->Post(gmpf::Line::Log("CheckSum32 : %4x %2x %2x %2x %2x ", 2), unsigned(sum), unsigned(out[0]),
               unsigned(out[1]), unsigned(out[2]), unsigned(out[3]));
    if (this->DebugLevel() <= 2) return;
    for (int off = 0; off < count; off += 10) {
      uint8_t c[16];
      for (int k = 0; k < 16; ++k) c[k] = ecc::ImxFcbHamming(page[start + off + k]);
      this->Post(
          gmpf::Line::Log("Partity : %4x %2x %2x %2x %2x  %2x %2x %2x %2x  %2x %2x %2x %2x  %2x %2x %2x %2x"),
          0u, unsigned(c[0]), unsigned(c[1]), unsigned(c[2]), unsigned(c[3]), unsigned(c[4]), unsigned(c[5]),
          unsigned(c[6]), unsigned(c[7]), unsigned(c[8]), unsigned(c[9]), unsigned(c[10]), unsigned(c[11]),
          unsigned(c[12]), unsigned(c[13]), unsigned(c[14]), unsigned(c[15]));
    }
  }

  // ---- the BCH-8 encoder's member set ----
  // The field: x^13 + x^4 + x^3 + x + 1.
  void generate_gf_imx28() {
    m = ecc::kImxBootBchM;
    n = (1 << m) - 1;
    for (int i = 0; i <= m; ++i) p[i] = int((ecc::kImxBootBchPoly >> i) & 1u);
  }
  // The generator of t = 8: rdncy = 104 parity bits, k = n - rdncy.
  void gen_poly_imx28() {
    t = ecc::kImxBootBchT;
    const ecc::BinPoly& gen = ecc::ImxBootBchEngine().generator();
    rdncy = int(gen.size()) - 1;
    k = n - rdncy;
    for (int i = 0; i <= rdncy && i < int(sizeof g); ++i) g[i] = gen[size_t(i)];
    parallel = rdncy < 8 ? rdncy : 8;
  }
  // Encodes the current chunk into m_bch_state.
  void parallel_encode_bch() {
    m_bch_state = ecc::ImxBootBchEngine().zero();
    ecc::ImxBootBchEngine().feed(m_bch_state, m_bch_chunk_p, size_t(m_bch_message_bits / 8),
                                 {ecc::BitOrder::LsbFirst, false});
  }
  // The 13 parity bytes of one chunk; offset 0 marks chunk 0, whose code
  // word also covers the 10 metadata bytes in front of chunk_data.
  void BCH_8bits_m13(uint8_t* chunk_data, uint8_t* out, int offset) {
    const int a = offset == 0 ? int(imxboot::kMetaBytes) : 0;
    m_bch_chunk_p = chunk_data - a;
    m_bch_message_bits = 8 * (a + int(imxboot::kChunkData));
    m_bch_code_length = m_bch_message_bits + rdncy;
    parallel_encode_bch();
    m_bch_state.pack(out, imxboot::kChunkParity,
                     {ecc::Packing::HighFirst, ecc::BitOrder::LsbFirst, ecc::Packing::Left, false});
  }
  void Init_BCH_8bits_m13() {}

  // ---- hooks of the partition family ----
  uint32_t InPlacePartitions() const { return m_dbbt_create != 0 ? 2 : 1; }
  void MapsBuilt() {
    self().FcbSeen() = 0;
    self().DbbtLog() = 0;
    PastEndCheck();
    CreateDBBTPage();
  }

  // ---- members ----
  uint8_t* m_dbbt_page_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint8_t* m_dbbt_table_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint8_t* m_dbbt_image_p = nullptr;
  int32_t m_dbbt_found_count = -1;
  uint32_t m_dbbt_count[MAX_SOCKET_NUM] = {0, 0, 0, 0};
  bool m_dbbt_seen[MAX_SOCKET_NUM] = {false, false, false, false};  // a header read back
  uint32_t m_dbbt_header_blk[MAX_SOCKET_NUM] = {0, 0, 0, 0};        // the block of the last header read back
  // Per socket, the logical blocks of skip partitions mapped past their
  // partition's end, with the block they take.
  struct PastEnd {
    uint32_t phys, log;
    int32_t part;
  };
  std::vector<PastEnd> m_past_end[MAX_SOCKET_NUM];
  uint32_t m_fw_start_blk = 8;
  uint32_t m_fcb_copies = 4;
  uint32_t m_dbbt_create = 0;
  uint32_t m_dbbt_copies = 4;
  uint32_t m_dbbt_start_page = 0;  // kStartPage only
  uint32_t m_dbbt_last_part = 0;
  uint32_t m_dbbt_last_blk = 0;
  uint32_t m_chipid_prog = 0;
  uint32_t m_chipid_blk = imxboot::kNoChipId;
  uint8_t m_chipid_rec[imxboot::kChipIdRecordBytes] = {};
  // The encoder's code parameters and state.
  int m = 0, n = 0, t = 0, rdncy = 0, k = 0, parallel = 0;
  int p[ecc::kImxBootBchM + 1] = {};
  uint8_t g[ecc::kImxBootBchParityBits + 1] = {};
  ecc::Remainder m_bch_state;
  const uint8_t* m_bch_chunk_p = nullptr;
  int m_bch_message_bits = 0;
  int m_bch_code_length = 0;

 protected:
  static constexpr const imxboot::BootRules& Boot() { return Derived::kBoot; }
  Derived& self() { return static_cast<Derived&>(*this); }
  static int Label(int s) { return int(BadBlockMgr::SocketNumChange(uint32_t(s) + 1)); }

  // Frees the scheme's buffers (each once) and posts the destructor's line
  // (the mask of the encoder tables released: none are held, 0x40).
  void ReleaseAndPost(const char* line) {
    BuffersRelease();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (this->m_bbt_page_p[s]) this->m_flashapi_p->MemFree(this->m_bbt_page_p[s]);
      this->m_bbt_page_p[s] = nullptr;
    }
    if (this->m_mark_info_p) this->m_flashapi_p->MemFree(this->m_mark_info_p);
    this->m_mark_info_p = nullptr;
    this->Post(gmpf::Line::Log(line), 0x40u);
  }

 private:
  uint8_t* Buffer(uint32_t bytes) { return static_cast<uint8_t*>(this->HostAlloc(bytes, LM_HERE)); }
  // The member's checksum routine (ComputeCheckSum under the class's name).
  void NamedCheckSum(uint8_t* page, uint8_t* out, int start, int count) {
    (self().*Derived::kCheckSum)(page, out, start, count);
  }

  void BuffersRelease() {
    FlashProgAPI* h = this->m_flashapi_p;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (m_dbbt_page_p[s]) h->MemFree(m_dbbt_page_p[s]);
      if (m_dbbt_table_p[s]) h->MemFree(m_dbbt_table_p[s]);
      m_dbbt_page_p[s] = m_dbbt_table_p[s] = nullptr;
    }
    if (m_dbbt_image_p) h->MemFree(m_dbbt_image_p);
    m_dbbt_image_p = nullptr;
  }

  [[noreturn]] void Refuse(int line, const char* file, const char* fmt, unsigned a, unsigned b = 0,
                           unsigned c = 0) {
    char msg[200];
    std::snprintf(msg, sizeof msg, fmt, a, b, c);
    this->Fail(ERR_CONFIG, line, file, msg);
  }

  void ParamsRead() {
    FlashProgAPI* h = this->m_flashapi_p;
    Core::ParamsRead();  // "BBT Enabled", "Debug Messages in Eventlog"
    auto read = [h](const char* name, uint32_t& member, uint32_t dflt) {
      member = dflt;
      uint32_t v = 0;
      if (h->SFValueGet(name, &v)) member = v;
    };
    read("iMX FW Starting Block #", m_fw_start_blk, 8);
    read("iMX DBBT Create?", m_dbbt_create, 0);
    read("iMX FCB Copies", m_fcb_copies, 4);
    read("iMX DBBT Copies (if enabled)", m_dbbt_copies, 4);
    if (Boot().format.placement == imxboot::Placement::kStartPage)
      read("iMX DBBT Starting Page #", m_dbbt_start_page, 256);
    m_dbbt_last_blk = 0;
    read("iMX DBBT last partition included in DBBT", m_dbbt_last_part, 0);
    read("ChipID-Programming", m_chipid_prog, 0);
    read("ChipID-Sector", m_chipid_blk, imxboot::kNoChipId);
  }

  // "SIGNATURE": the chip-ID record.  The text's bytes up to its end (the
  // terminating 0 included) and at most 32; 0xFF behind a shorter text.
  void SignatureRead() {
    FlashProgAPI* h = this->m_flashapi_p;
    std::memset(m_chipid_rec, 0xFF, sizeof m_chipid_rec);
    char* value = nullptr;
    if (!h->SFStringGet("SIGNATURE", &value) || value == nullptr) return;
    const size_t len = std::strlen(value) + 1;
    std::memcpy(m_chipid_rec, value, len < sizeof m_chipid_rec ? len : sizeof m_chipid_rec);
    h->MemFree(value);
    if (m_chipid_rec[0] != 0xFF)
      this->Post(gmpf::Line::Log("BBMgr_CHIP_ID Signature found blk#: %d  %x %x %x...%x"), int(m_chipid_blk),
                 unsigned(m_chipid_rec[0]), unsigned(m_chipid_rec[1]), unsigned(m_chipid_rec[2]),
                 unsigned(m_chipid_rec[30]));
    if (m_chipid_prog != 0) m_chipid_prog = 2;
  }

  // The pages the layout needs; the job's placements.
  void GeometryCheck() {
    const uint32_t P = this->m_page_sz_bytes;
    if (!imxboot::PageFits(P))
      Refuse(LM_HERE,
             "Pages of %u bytes are not supported: the BCH page layout needs 10 + 525 x %u bytes and the FCB "
             "%u bytes.",
             P, imxboot::Chunks(P), imxboot::kFcbPageBytes);
    if (m_chipid_prog != 0 && m_chipid_blk >= this->m_dev_blocks)
      Refuse(LM_HERE, "ChipID-Sector %u is outside the device (%u blocks).", m_chipid_blk,
             this->m_dev_blocks);
    if (m_dbbt_last_part > 16)
      Refuse(LM_HERE, "iMX DBBT last partition included in DBBT %u names no partition (1 to %u).",
             m_dbbt_last_part, 16);
    if (Boot().format.placement == imxboot::Placement::kStartPage && DbbtPagesPlaced() &&
        uint64_t(HeaderPageIndex()) + imxboot::kTableDistance >= this->m_pages_per_blk)
      Refuse(LM_HERE,
             "iMX DBBT Starting Page # %u places the DBBT table page at page %u of blocks of %u pages.",
             m_dbbt_start_page, HeaderPageIndex() + imxboot::kTableDistance, this->m_pages_per_blk);
  }

  // The template: the image page of the placement, P bytes.
  void TemplateLoad() {
    const uint32_t P = this->m_page_tot_sz_bytes;
    const uint64_t page = Boot().format.placement == imxboot::Placement::kStartPage
                              ? uint64_t(m_dbbt_start_page)
                              : uint64_t(m_fcb_copies) * this->m_pages_per_blk;
    const uint64_t offset = page * P;
    if (offset > 0xFFFFFFFFu) this->Fail(ERR_CONFIG, LM_HERE, "ImageBufGet failed");
    ose::dbgprintf("%s::Initialize: loading %d bytes from offset %08X\n", Boot().texts.class_name, int(P),
                   unsigned(offset));
    uint8_t* dst = m_dbbt_image_p;
    if (this->m_flashapi_p->ImageBufGet(uint32_t(offset), &dst, P) != P)
      this->Fail(ERR_CONFIG, LM_HERE, "ImageBufGet failed");
    if (!imxboot::DbbtSignatureIs(m_dbbt_image_p))
      this->Fail(ERR_CONFIG, LM_HERE, "Image: DBBT signature incorrect");
  }

  void LastPartitionSet() {
    if (m_dbbt_last_part != 0) m_dbbt_last_blk = this->m_dwDevicePartitionEndBlock[m_dbbt_last_part - 1];
  }

  uint32_t HeaderPageIndex() const {
    if (Boot().format.placement == imxboot::Placement::kStartPage) return m_dbbt_start_page;
    return 0;
  }
  // Whether a DBBT block has a page of the header's index.
  bool DbbtPagesPlaced() const { return HeaderPageIndex() < this->m_pages_per_blk; }
  // The DBBT blocks on the device.
  uint32_t DbbtBlocks() const {
    const uint32_t end = m_fw_start_blk < this->m_dev_blocks ? m_fw_start_blk : this->m_dev_blocks;
    return end > m_fcb_copies ? end - m_fcb_copies : 0;
  }

  // Page i of the read-back.
  void ReadBackPage(uint32_t i, uint32_t& blk, uint32_t& page) const {
    if (Boot().format.readback == imxboot::ReadBack::kPartSequence) {
      blk = 4 + i / 4;
      page = i % 5;
      return;
    }
    blk = m_fcb_copies + i / 2;
    page = HeaderPageIndex() + imxboot::kTableDistance * (i % 2);
  }

  void SocketBuffers(BadBlockMgr::DATA_MODE_E& mode, uint8_t* bufs[4], uint8_t* const pages[4]) {
    mode = BadBlockMgr::DM_SOCKET_BUFFERS;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = pages[s];
  }

  // The chip-ID block comes in a window of its own: one block, one page.
  void ChipIdWindowCheck(const ImagePageInfo& info) {
    const uintptr_t beg = reinterpret_cast<uintptr_t>(info.beg_data_p);
    const uintptr_t end = reinterpret_cast<uintptr_t>(info.end_data_p);
    const uint64_t bytes = end >= beg ? uint64_t(end - beg) + 1 : ~uint64_t(0);
    if (info.beg_data_p == nullptr || bytes > this->m_page_sz_bytes)
      this->AssertFail(LM_HERE, "assert failed: img_page_sz <= m_page_sz_bytes");
    // A shorter window would be read past its end.
    if (bytes < this->m_page_sz_bytes)
      this->AssertFail(LM_HERE, "assert failed: img_page_sz >= m_page_sz_bytes");
    if (info.num_sectors != 1) this->AssertFail(LM_HERE, "assert failed: img_page_info.num_sectors == 1");
  }

  // The used partition holding logical block b, or -1.
  int32_t PartitionOf(uint32_t b) {
    for (int32_t q = 0; q < this->MaxPartitions(); ++q)
      if (this->IsPartitionUsed(uint32_t(q)) && b >= this->m_dwDevicePartitionStartBlock[q] &&
          b <= this->m_dwDevicePartitionEndBlock[q])
        return q;
    return -1;
  }

  // Fails socket s: logical blocks `first` (of partition `part`, past its
  // end) and `second` both map to block phys.
  void PastEndFail(int s, int32_t part, uint32_t first, uint32_t second, uint32_t phys) {
    char line[120];
    std::snprintf(line, sizeof line,
                  "Skt%d: partition %d runs past its end: logical blocks %u and %u both map to block %u",
                  Label(s), int(part), unsigned(first), unsigned(second), unsigned(phys));
    qmp::SocketFailReport(this->m_flashapi_p, line, s);
  }

  // After the maps of a power-up: the blocks past a skip partition's end,
  // and a socket failed where one of them is a block another partition's
  // logical block takes.
  void PastEndCheck() {
    const uint32_t dev = this->m_dev_blocks;
    const uint32_t active = ActiveDUTMaskGet();
    constexpr uint32_t kFree = 0xFFFFFFFFu;
    std::vector<uint32_t> owner;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      m_past_end[s].clear();
      const uint32_t* map = this->m_dwBlockMap[s];
      if (!map) continue;
      // A socket out of the job (or failed by the mapping) is not failed again.
      bool failed = !(active & (1u << s));
      owner.assign(dev, kFree);
      for (int32_t p = 0; p < this->MaxPartitions(); ++p) {
        if (!this->IsPartitionUsed(uint32_t(p))) continue;
        const uint32_t start = this->m_dwDevicePartitionStartBlock[p],
                       end = this->m_dwDevicePartitionEndBlock[p];
        for (uint32_t L = start; L <= end && L < dev; ++L) {
          const uint32_t phys = map[L];
          if (phys >= dev) continue;  // outside the device: the algorithm refuses it
          if (phys > end) m_past_end[s].push_back(PastEnd{phys, L, p});
          if (owner[phys] == kFree) {
            owner[phys] = L;
          } else if (!failed) {
            PastEndFail(s, PartitionOf(owner[phys]), owner[phys], L, phys);
            failed = true;
          }
        }
      }
    }
  }

  // Sockets whose physical block is listed bad get nothing.  A logical
  // block outside every partition whose block a partition's last block
  // took past its end fails the socket when it is programmed.
  void PagesLeftOut(uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t* bufs[4]) {
    const int* op = this->m_flashapi_p->CurrentOpGet();
    const bool outsideProgrammed = op != nullptr && *op == AlgorithmTypes::DEV_OP_PROGRAM &&
                                   blk < this->m_dev_blocks && PartitionOf(blk) < 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (!this->m_dwBlockMap[s] || blk >= this->m_dev_blocks) continue;
      const uint32_t phys = this->m_dwBlockMap[s][blk];
      bool bad = false;
      for (uint32_t i = 0; i < this->m_bad_blk_listed[s] && !bad; ++i)
        bad = this->m_bad_blk_list[s][i].block == phys;
      const PastEnd* taken = nullptr;
      if (outsideProgrammed)
        for (const PastEnd& e : m_past_end[s])
          if (e.phys == phys) taken = &e;
      if (!bad && taken == nullptr) continue;
      if (taken != nullptr && (ActiveDUTMaskGet() & (1u << s)))
        PastEndFail(s, taken->part, taken->log, blk, phys);
      if (mode == BadBlockMgr::DM_IMAGE_PAGE) {
        for (int d = 1; d < MAX_SOCKET_NUM; ++d) bufs[d] = bufs[0];
        mode = BadBlockMgr::DM_SOCKET_BUFFERS;
      }
      bufs[s] = nullptr;
      if (bad && page == 0)
        this->Post(gmpf::Line::Log("PageDataGet-Device bad block igored DUT %x block: %x", 1),
                   unsigned(Label(s)), unsigned(blk));
    }
  }

  // ---- FCB ----
  void FcbCheck(uint32_t blk, uint32_t page, uint8_t* fcb) {
    if (fcb == nullptr) return;
    const uint32_t P = this->m_page_sz_bytes;
    uint8_t sum[4];
    NamedCheckSum(fcb, sum, int(imxboot::kFcbSumFrom), int(imxboot::kFcbSumCount));
    // A page that is no FCB (its checksum does not match) is programmed as
    // it is, without a line.
    if (std::memcmp(sum, fcb + imxboot::kFcbChecksumAt, 4) != 0) return;
    self().FcbSeen() = 1;
    this->Post(gmpf::Line::Log("FCB  Blk:%d P:%d S:%x ChkSum32: %X%X%X%X recalculated & matched image."),
               int(blk), int(page), P, unsigned(sum[0]), unsigned(sum[1]), unsigned(sum[2]),
               unsigned(sum[3]));
    for (uint32_t i = 0; i < imxboot::kFcbBlockBytes; ++i) {
      const uint8_t want = ecc::ImxFcbHamming(fcb[imxboot::kFcbBlockAt + i]);
      const uint8_t stored = fcb[imxboot::kFcbParityAt + i];
      if (want == stored) continue;
      this->Post(gmpf::Line::Log("FCB  Blk:%d P:%d S:%x ECC: %X <-> %X does not match image!"), int(blk),
                 int(page), P, unsigned(stored), unsigned(want));
      this->Fail(ERR_ALGORITHM, LM_HERE, "FCB ECC error in Image!");
    }
    this->Post(gmpf::Line::Log("FCB  Blk:%d P:%d S:%x ECC-SED: recalculated & Verified with image."),
               int(blk), int(page), P);
  }

  // ---- the pages built ----
  void ChunksEncode(uint8_t* page) {
    for (uint32_t j = 0; j < imxboot::Chunks(this->m_page_sz_bytes); ++j)
      BCH_8bits_m13(page + imxboot::ChunkStart(j), page + imxboot::ParityStart(j),
                    int(imxboot::kChunkData * j));
  }
  void SwapIfWide(uint8_t* page) {
    if (this->m_dev_word_size == 2) this->SwapEndianBuff(page, this->m_page_sz_bytes);
  }

  // The encoder against its known answer: a chunk of 512 bytes 0x00 but
  // byte 463.
  void EncoderKnownAnswerCheck() {
    static const uint8_t kWant[6] = {0x92, 0x2A, 0xBD, 0x22, 0x28, 0x92};
    static const uint8_t kAt[6] = {0, 1, 2, 10, 11, 12};
    uint8_t chunk[imxboot::kChunkData] = {};
    chunk[463] = 0xFF;
    uint8_t parity[imxboot::kChunkParity];
    BCH_8bits_m13(chunk, parity, int(imxboot::kChunkData));
    for (int j = 0; j < 6; ++j)
      if (parity[kAt[j]] != kWant[j]) this->Fail(ERR_ALGORITHM, LM_HERE, "DBBT->ECC Generation error!");
  }

  void ChipIdPages(uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t* bufs[4]) {
    const uint32_t P = this->m_page_sz_bytes;
    const uint8_t* rec = m_chipid_rec;
    this->Post(gmpf::Line::Log("CHIP-ID - blk: %d %d %x %x %x"), int(blk), int(m_chipid_prog),
               unsigned(rec[0]), unsigned(rec[1]), unsigned(rec[2]));
    mode = BadBlockMgr::DM_SOCKET_BUFFERS;
    const uint8_t* image = bufs[0];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) std::memcpy(this->m_bbt_page_p[s], image, P);
    const uint32_t active = ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (!(active & (1u << s))) continue;
      uint8_t* B = this->m_bbt_page_p[s];
      if (rec[0] != 0xFF || rec[1] != 0xFF) std::memcpy(B, rec, imxboot::kChipIdRecordBytes);
      bool blank = true;
      for (uint32_t i = 0; i < imxboot::kChipIdRecordBytes; ++i) blank = blank && B[i] == 0xFF;
      if (!blank) {
        this->Post(gmpf::Line::Log("CHIP-ID - Blk:%d P:%d - Relocated to offset %d  %2X %2X %2X %2X"),
                   int(blk), int(page), int(imxboot::kChipIdAt), unsigned(B[0]), unsigned(B[1]),
                   unsigned(B[2]), unsigned(B[3]));
        imxboot::ChipIdRelocate(B);
        ChunksEncode(B);
        ++self().DbbtLog();
        const uint8_t* d = B + imxboot::kChipIdAt;
        const uint8_t* e = B + imxboot::ParityStart(imxboot::Chunks(P) - 1);
        this->Post(
            gmpf::Line::Log("CID B:%d P:%d d: %2X%2X%2X%2X %2X%2X%2X%2X  %2X%2X%2X%2X  crc: %2X%2X%2X%2X "
                            "%2X%2X%2X%2X  %2X%2X%2X%2X %2X "),
            int(blk), int(page), unsigned(d[0]), unsigned(d[1]), unsigned(d[2]), unsigned(d[3]),
            unsigned(d[4]), unsigned(d[5]), unsigned(d[6]), unsigned(d[7]), unsigned(d[8]), unsigned(d[9]),
            unsigned(d[10]), unsigned(d[11]), unsigned(e[0]), unsigned(e[1]), unsigned(e[2]), unsigned(e[3]),
            unsigned(e[4]), unsigned(e[5]), unsigned(e[6]), unsigned(e[7]), unsigned(e[8]), unsigned(e[9]),
            unsigned(e[10]), unsigned(e[11]), unsigned(e[12]));
      }
      SwapIfWide(B);
      bufs[s] = B;
    }
  }

  // ---- read-back ----
  void HeaderTake(int s, int i, uint32_t blk, const uint8_t* P) {
    const uint32_t count =
        Boot().format.form == imxboot::DbbtForm::kChecksum ? imxboot::GetLe32(P + imxboot::kDbbtCountAt) : 0;
    if (i < 5)
      this->Post(gmpf::Line::Log("DBBT-Signature found-      Dut:%d  indx:%d  Adr: %x BB Countt: %x", 1),
                 Label(s), i, unsigned(imxboot::kDbbtCountAt), unsigned(count));
    m_dbbt_count[s] = count;
    m_dbbt_seen[s] = true;
    m_dbbt_header_blk[s] = blk;
    ++m_dbbt_found_count;
  }

  void TableTake(int s, int i, const uint8_t* P) {
    const uint32_t bytes = this->m_page_sz_bytes;
    uint32_t count;
    if (Boot().format.form == imxboot::DbbtForm::kChecksum) {
      count = imxboot::GetLe32(P + imxboot::kTableCountAt);
      if (count != m_dbbt_count[s]) return;
    } else {
      bool erased = true;
      for (uint32_t b = 0; b < bytes && erased; ++b) erased = P[b] == 0xFF;
      // A table page of entries: byte 0 0x00 and bytes 10..13 zero.
      if (!erased && (P[0] != 0x00 || imxboot::GetLe32(P + 10) != 0)) return;
      count = erased ? 0 : imxboot::GetLe32(P + imxboot::kTableCountAt);
    }
    this->Post(gmpf::Line::Log("DBBT-Table found in Dut: %d  indx: %d  BB Count: %x"), Label(s), i,
               unsigned(count));
    const uint32_t cap = imxboot::TableCapacity(bytes);
    for (uint32_t e = 0; e < count && e < cap; ++e) {
      const uint32_t b = imxboot::DbbtTableEntry(P, e);
      if (b >= this->m_dev_blocks) continue;
      this->m_mark_info_p[b] = uint8_t(this->m_mark_info_p[b] | (1u << s));
      this->Post(
          gmpf::Line::Log("  Tables here: DUT:  %x %x BB-cnt %d   BB-Blk#: %d %d", Boot().texts.entry_level),
          unsigned(Label(s)), unsigned(e), int(count), int(b), int(b & 0xFF));
    }
  }
};
