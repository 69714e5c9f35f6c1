// The scheme bench: builds any registered scheme by id on the simulated host
// and replays what the NAND algorithm does with it, without the algorithm
// object: power-up in the algorithm's order of notifications (with its
// page-check and table scans), and the program, verify and read walks over
// image windows, into a sparse four-socket page store.  It is the one way
// scheme tests drive a scheme; end-to-end cases run the job runner instead.
//
// A test, start to end:
//
//   bbmtest::SchemeBench b;                        // this build's device, 16 image blocks
//   b.SetPartitions({{0, 99, 90}, {100, 4095, 3900}});   // "QMP Partition n ..." features
//   b.Build(26);                                   // Construct, GetBadBlockMarkOffset,
//                                                  // Initialize, NewImageDataNotify
//   b.SetBadBlocks(0, {3, 7});                     // factory bad blocks of DUT 0
//   ASSERT_FALSE(b.PowerUp().stop);
//   b.Program();                                   // every window, every enabled block
//   b.ExpectBlocksAt({{0, 3, 4}, {0, 6, 8}, {bbmtest::kEveryDut, 0, 0}});
//   b.ExpectPagesHold({{0, 4, 0, 2048, {0xFF, 0xFF}}});
//   EXPECT_TRUE(b.Verify().empty());
//
// Layout tables.  ExpectBlocksAt takes rows "image block b of DUT d is at
// physical block p" (every page of p holds image block b's pages: the whole
// page, or the main area only when the scheme writes its own spare bytes);
// ExpectPagesHold takes rows "page p of physical block b on DUT d holds
// these bytes at this offset"; ExpectBlocksBlank rows "physical block b of
// DUT d received nothing".  kEveryDut in a row stands for every active DUT.
//
// Images.  The image is a pattern that names each page (bytes 0-3 the block,
// big-endian, 4-5 the page, then bytes derived from both; the spare area
// 0xFF); edit image() or ImagePage() freely before Program().  PadImage(n)
// makes the job's image n blocks long with erased pages behind the real
// ones, without holding them: for schemes that write their tables into the
// device's top blocks only when the image reaches them.  A padded image goes
// in windows of 64 blocks unless a test gives its own.
//
// Conventions.  Sockets are DUT indexes 0..3 (bit d of every mask);
// operator texts name DUT d "Skt" 4 - d.  The page-check scan hands the
// scheme the algorithm's three buffers of 16-bit units in the controller's
// order (BBUnitGet/BBUnitSet), set once per scan (expected erased, mask and
// result 0); a unit compares all 16 bits, an 8-bit device's byte with a 0
// high byte.  The table scan hands one such buffer per DUT.
//
// Faults.  The bench adds a GoogleTest failure (and goes on) for every fault
// of the scheme it can see: a buffer for a block at or beyond the device's
// blocks, a page programmed twice, a page buffer into the host's image but
// outside its window,
// a pool block or host buffer left after destruction.  Errors the scheme
// reports through the host arrive as sim::HostException (see
// tests/TestSupport.h for ErrorOf, Logged, FailuresOf).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "sim/SimProgrammer.h"

namespace bbmtest {

// Device and job geometry.  Sizes in device words unless named bytes.
struct Geometry {
  const char* label;
  uint32_t dev_blocks;
  uint32_t pages_per_blk;
  uint32_t page_words;   // main area
  uint32_t spare_words;  // spare area
  uint8_t width_bits;    // 8 or 16
  uint32_t blk_bad_max;  // "BB: max allowed"
  uint32_t mark_unit;    // spare unit of the factory bad-block mark

  uint32_t word_bytes() const { return width_bits / 8u; }
  uint32_t main_bytes() const { return page_words * word_bytes(); }
  uint32_t spare_bytes() const { return spare_words * word_bytes(); }
  uint32_t page_bytes() const { return main_bytes() + spare_bytes(); }
  uint32_t block_bytes() const { return page_bytes() * pages_per_blk; }

  // This build's device: 4096 blocks of 64 pages of 2048 + 64 bytes, 8-bit.
  static Geometry ThisBuild();
  // A 16-bit device: 2048 blocks of 64 pages of 1024 + 32 words.
  static Geometry Wide16();
  // A small-page device: 4096 blocks of 32 pages of 512 + 16 bytes, 8-bit.
  static Geometry Small512();
  // This build's page on a device of `blocks` blocks of `pages` pages, for
  // cases whose whole image fits in a few blocks.
  static Geometry Tiny(uint32_t blocks = 64, uint32_t pages = 4, uint32_t blk_bad_max = 8);
};

// Every geometry above but Tiny, for parameterised tests.
std::vector<Geometry> AllGeometries();

// One page as a socket holds it: page_bytes() bytes, 0xFF where nothing was
// programmed.
using Page = std::vector<uint8_t>;

// What one Program() did.
struct ProgramStats {
  uint32_t blocks = 0;         // logical blocks programmed (translated)
  uint32_t pages = 0;          // page programs summed over sockets
  uint32_t skipped_pages = 0;  // pages no socket received
  uint32_t preprog_blocks = 0;
};

// A mismatch found by Verify().
struct VerifyFault {
  int dut;
  uint32_t log_blk, phys_blk, page, byte;
};

struct PowerUpResult {
  int mark_result = 2;       // GetBlocksToMarkBad answer
  bool stop = false;         // BadBlocksReadNotify answer
  std::vector<uint8_t> map;  // the bad-block map handed to the scheme
  bool scheme_map = false;   // the scheme filled the map (BB_GetBadBlockInfo)
  int scan_pages = 0;        // pages read for the scheme's scan
};

// A partition of a host-given partition table: first block, last block
// (inclusive), image blocks.
struct PartitionRow {
  uint32_t start, end, length;
};

// Layout rows; kEveryDut stands for every active DUT.
constexpr int kEveryDut = -1;
enum class Area { kPage, kMain };
struct BlockAt {
  int dut;
  uint32_t image_block;
  uint32_t phys_block;
};
struct PageHolds {
  int dut;
  uint32_t phys_block;
  uint32_t page;
  uint32_t offset;
  std::vector<uint8_t> bytes;
};
struct BlockBlank {
  int dut;
  uint32_t phys_block;
};

class SchemeBench {
 public:
  explicit SchemeBench(const Geometry& g = Geometry::ThisBuild(), uint32_t img_blocks = 16);
  ~SchemeBench();
  SchemeBench(const SchemeBench&) = delete;
  SchemeBench& operator=(const SchemeBench&) = delete;

  // ---- the job ----
  sim::SimHost& host() { return m_prog.host; }
  const sim::SimHost& host() const { return m_prog.host; }
  const Geometry& geo() const { return m_geo; }
  uint32_t img_blocks() const { return m_params.img_blocks; }
  void SetFeature(const std::string& name, uint32_t value) { host().features[name] = value; }
  // A partition table as features: for n = 1..count the three names made
  // from the formats with n, the rows first, the rest not used (start and
  // end 0xFFFFFFFF, length 0).
  void SetPartitions(const std::vector<PartitionRow>& rows, const char* startFmt = "QMP Partition %d Start",
                     const char* endFmt = "QMP Partition %d End",
                     const char* lengthFmt = "QMP Partition %d Length", unsigned count = 16);
  // Active DUTs (bit d = DUT d), as the host sets them.
  void SetActiveDuts(uint8_t mask) { host().set_active_duts(mask); }
  // The construction record; edit it before Build/Construct.
  BadBlockMgr::BB_SCHEME_PARAMS& params() { return m_params; }
  // The image's real blocks: host().image.
  std::vector<uint8_t>& image() { return host().image; }
  uint8_t* ImagePage(uint32_t blk, uint32_t page);
  // Resizes the image (and the construction record) to n blocks, refilled
  // with the pattern.
  void SetImageBlocks(uint32_t n);
  // The job's image becomes n blocks (n >= the real ones): erased pages
  // behind the real blocks, never held in memory; the host's ImageBufGet
  // delivers them too (an image reader).
  void PadImage(uint32_t n);

  // ---- the scheme ----
  // Sets "Bad block handling type" and builds the scheme through the
  // registry, then GetBadBlockMarkOffset, Initialize, NewImageDataNotify.
  BadBlockMgr* Build(uint32_t id);
  // Only BadBlockMgr::Construct (the feature is set when id is given).
  BadBlockMgr* Construct(uint32_t id);
  BadBlockMgr* Construct();
  BadBlockMgr* scheme() const { return m_scheme; }
  template <class T>
  T* as() const {
    return dynamic_cast<T*>(m_scheme);
  }
  uint32_t mark_offset() const { return m_mark_offset; }
  // DeleteObj; checks that the pool and the host's buffers are back to
  // where they were before the scheme.
  void Destroy();
  // The scheme's physical block of logical block `log` on DUT d.
  uint32_t Phys(int dut, uint32_t log);

  // ---- devices ----
  // Factory bad blocks of DUT d (replacing the last set): the bench's scan
  // reports them, and page 0 and 1 of each carry a 0x00 mark at spare unit
  // geo().mark_unit.
  void SetBadBlocks(int dut, const std::vector<uint32_t>& blocks);
  // The same for every DUT from a table: block -> mask of the DUTs where it
  // is bad (bit d = DUT d).
  void SetBadBlocks(const std::map<uint32_t, uint8_t>& block_duts);
  const std::set<uint32_t>& BadBlocks(int dut) const { return m_bad[dut]; }
  // Page store: null when the page holds nothing (erased).
  const Page* DevicePage(int dut, uint32_t blk, uint32_t page) const;
  // Writes a page into a socket directly (chip content for the scans).
  void SetDevicePage(int dut, uint32_t blk, uint32_t page, const Page& data);
  // Whether the bench programmed a page (page store content may also come
  // from SetBadBlocks/SetDevicePage).
  bool Programmed(int dut, uint32_t blk, uint32_t page) const;
  // Physical blocks of DUT d that received at least one page.
  std::set<uint32_t> WrittenBlocks(int dut) const;
  // Erases every socket (bad-block marks stay).
  void EraseAll();

  // ---- power-up ----
  // ResetVariantBeforeBBScan, BB_InitialHandleBBMark, the scan (the
  // scheme's BB_QueryStyle when "bad block detection" is nonzero: page
  // check, table or default), GetBlocksToMarkBad (blocks answered with 0 or
  // 1 are added to the map), NewDevicesNotify, ReportBadBlock per bad block
  // in ascending order, ReportBackBadBlock, PostBadBlockInfo,
  // BadBlocksReadNotify.  A nonzero ReportBadBlock or a failed scheme scan
  // with "bad block detection" 1 end in error 553 as the algorithm reports
  // them.
  PowerUpResult PowerUp();
  // Blocks the scheme asked to mark at the last power-up, per DUT.
  const std::vector<uint32_t>& BlocksToMark(int dut) const { return m_marks[dut]; }
  // CleanUpGetBlocksToMarkBad, as at power-down.
  void PowerDown();

  // ---- walks ----
  // Image windows of window_blocks blocks (0 = the whole image in one, or
  // 64 blocks for a padded image).
  // Program: first-Program work once per power-up (zero fill, pre-program
  // blocks), then per window and block below NumBlocksProgGet, enabled in
  // the host's program list: BlockNumTranslate, QueryExpOnChipECCState,
  // per page NumWordsProgPerPageGet and PageDataGet in either mode; a null
  // buffer leaves the page (or the socket's page) unprogrammed.
  ProgramStats Program(uint32_t window_blocks = 0);
  // Verify: the same walk comparing each socket's page with what the scheme
  // delivers (without spare words when the scheme wants on-chip ECC).
  std::vector<VerifyFault> Verify(uint32_t window_blocks = 0);
  // Read: NumBlocksReadGet, NumWordsReadPerPageGet, PageDataGetRead from DUT
  // dut into a fresh buffer the size of the real image (0xFF where nothing
  // was read; a padded image's erased part is read and dropped), then
  // NewImageDataNotify.
  std::vector<uint8_t> Read(int dut, uint32_t window_blocks = 0);

  // ---- layout ----
  // Logical block -> physical block per DUT, as the last Program placed
  // them (translation answers for blocks that received pages).
  const std::map<uint32_t, uint32_t>& Placement(int dut) const { return m_placed[dut]; }
  void ExpectPlacement(int dut, const std::map<uint32_t, uint32_t>& log_to_phys) const;
  // Logical block n on the n-th good block (skip placement) for every
  // programmed block of every active DUT.
  void ExpectSkipPlacement() const;
  // The layout tables (see the top of this file).
  void ExpectBlocksAt(const std::vector<BlockAt>& rows, Area area = Area::kPage) const;
  void ExpectPagesHold(const std::vector<PageHolds>& rows) const;
  void ExpectBlocksBlank(const std::vector<BlockBlank>& rows) const;
  // A socket page equals the image page (whole page, or the first n bytes).
  void ExpectPageIsImage(int dut, uint32_t phys, uint32_t page, uint32_t log, uint32_t log_page,
                         uint32_t n = 0) const;
  void ExpectPageBytes(int dut, uint32_t phys, uint32_t page, uint32_t offset,
                       const std::vector<uint8_t>& bytes) const;
  void ExpectPageBlank(int dut, uint32_t phys, uint32_t page) const;

  // The event log joined, one line per entry ending in '\n'.
  std::string EventLog() const;
  bool LogHas(const std::string& text) const { return EventLog().find(text) != std::string::npos; }

 private:
  struct DeviceStore {
    std::map<uint64_t, Page> pages;  // key: block * pages_per_blk + page
    std::vector<uint8_t> held;       // per block: a page of it may be in `pages`
  };
  Page& StorePage(int dut, uint32_t blk, uint32_t page);
  // One window's data: the image itself, or a copy with erased pages
  // behind the real blocks.
  struct WindowData {
    uint8_t* base;
    std::vector<uint8_t> copy;
    const uint8_t* erased_from = nullptr;  // first byte of the erased part
    const uint8_t* erased_end = nullptr;
  };
  void WindowFill(WindowData& w, uint32_t first, uint32_t count);
  uint32_t WindowBlocks(uint32_t window_blocks) const;
  ImagePageInfo Window(uint8_t* base, uint32_t first, uint32_t count);
  void Translate(uint32_t blk, uint32_t phys[4]);
  void ProgramPage(int dut, uint32_t log, uint32_t phys, uint32_t page, const uint8_t* data, uint32_t bytes);
  void ProgramBlock(uint32_t b, const uint32_t phys[4], ImagePageInfo& info, ProgramStats& st,
                    bool in_window);
  void FirstProgramWork(ProgramStats& st);
  void CheckBuffer(const uint8_t* p, uint32_t bytes, const ImagePageInfo& info, const char* what,
                   uint32_t blk, uint32_t page) const;
  uint8_t DutLife(BadBlockMgr::DATA_MODE_E mode, uint8_t* bufs[4]) const;
  void ScanPageCheck(PowerUpResult& r, uint8_t active);
  void ScanTable(PowerUpResult& r, uint8_t active);
  uint16_t PageUnit(const Page* pg, uint32_t k) const;
  uint64_t Key(uint32_t blk, uint32_t page) const { return uint64_t(blk) * m_geo.pages_per_blk + page; }
  static bool Inside(const uint8_t* p, const uint8_t* from, const uint8_t* end) {
    return from != nullptr && uintptr_t(p) >= uintptr_t(from) && uintptr_t(p) < uintptr_t(end);
  }
  bool Erased(const uint8_t* p) const { return Inside(p, m_erased_from, m_erased_end); }
  // Image page of the job's image (erased beyond the real blocks).
  const uint8_t* JobImagePage(uint32_t blk, uint32_t page) const;
  void MarkProgrammed(int dut, uint64_t key) { m_programmed[dut][key] = 1; }
  void FillImage();
  std::vector<int> Duts(int dut) const;

  sim::SimProgrammer m_prog;
  Geometry m_geo;
  BadBlockMgr::BB_SCHEME_PARAMS m_params;
  uint32_t m_real_blocks = 0;
  std::vector<uint8_t> m_erased_page;
  BadBlockMgr* m_scheme = nullptr;
  uint32_t m_mark_offset = 0;
  uint32_t m_pool_before = 0;
  size_t m_host_allocs_before = 0;
  DeviceStore m_dev[4];
  std::set<uint32_t> m_bad[4];
  std::vector<uint32_t> m_marks[4];
  int m_mark_counts[4] = {0, 0, 0, 0};
  uint32_t* m_mark_lists[4] = {nullptr, nullptr, nullptr, nullptr};
  std::vector<uint8_t> m_mark_page;
  int m_pages_to_mark = 0;
  int m_mark_result = 2;
  std::vector<uint8_t> m_programmed[4];  // one byte per device page
  bool m_first_program = true;
  std::vector<uint8_t> m_map;
  std::set<uint32_t> m_preprog;
  std::map<uint32_t, uint32_t> m_placed[4];
  // The erased part of the window being walked.
  const uint8_t* m_erased_from = nullptr;
  const uint8_t* m_erased_end = nullptr;
};

}  // namespace bbmtest
