// The partition schemes with a flash bad-block table in block images of the
// work space: 319 (BCH-18 signed pages) and 323 (the HCC file system's
// block markers).
//
// The image is laid into the job's 16 partitions with bad blocks skipped
// inside each; the gaps without data leave the program list (the partition
// map's no-data rule; a layout whose gaps do not add up is refused).  Each
// socket's main table block goes to its highest good block (logical block
// m_dev_blocks - 1), the mirror to the next good block below it (- 2); both
// are whole block images in the work space, socket s's main at
// 2 s * block bytes and its mirror right behind it:
//
//   kSignedPages    page 0 the two-bit table, the last page a signature page
//                   ("Bbt0" / "1tbB", version, schema, the tool's name), both
//                   in BCH-18 sectors; partition 0 must keep six good blocks
//                   in a row
//   kSpareSignature page 0 the table with "Bbt0" / "1tbB" and the version in
//                   its spare area at data + 12, no ECC; every other block of
//                   the file system gets the block marker at data + 12 of
//                   page 0 (in the scheme's copy of the image page, or in a
//                   blank page of its own behind the eight images), so every
//                   block is programmed: tails, the blocks behind the last
//                   partition and the free ones among the last four are
//                   mapped by the scheme
//
// Tables on programmed devices are read back (style BBMARK_TABLE) from the
// device's top blocks, and a fresh device among programmed ones is failed.
//
// A member is a class shell and two descriptors:
//
//   class BBMgr_Foo : public StmTable<BBMgr_Foo> {
//    public:
//     using StmTable::StmTable;
//     ~BBMgr_Foo() override;                      // prints its dtor line
//     static constexpr stm::StmRules kStm = [] {  // or stm::StmRules()
//       stm::StmRules r;
//       r.format.readback_pages = 4;
//       return r;
//     }();
//     static constexpr qmp::QmpMapRules kMapRules = stm::kMap;
//   };
//
// StmRules: the table layout (above), whether partition 0 is checked for
// six good blocks in a row, the pages the read-back looks at, the smallest
// work space; and the line of a socket with more than two bad blocks among
// the last four.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bbm/BBMgr_Skip.h"
#include "platform/ose.h"
#include "schemes/partition/QmpPartitionMap.h"
#include "schemes/parttable/FlashBBT.h"
#include "schemes/skiptable/Bch18Routines.h"
#include "schemes/skiptable/QjTable.h"
#include "schemes/skiptable/SkipTableCore.h"
#include "schemes/skiptable/TablePlacement.h"

namespace stm {

enum class Layout : uint8_t { kSignedPages, kSpareSignature };

// Everything a member varies, in two parts: what lands on the devices and
// the wording.  A default-made descriptor is 319's; a member changes fields
// member-wise in a constexpr lambda.
struct StmRules {
  struct Format {
    Layout layout = Layout::kSignedPages;
    bool boot_check = true;             // partition 0 keeps six contiguous good blocks
    uint32_t readback_pages = 8;        // pages the read-back analyses
    uint32_t min_workspace = 0x110000;  // the smallest work space taken, in bytes
  };
  struct Texts {
    // More than two bad blocks among the last four.
    const char* last_four_line = "Reject NAND as more than 2 blocks are bad among blocks 4092-4095, for BBT!";
  };
  Format format;
  Texts texts;
};

// The partition part, as the QJ V2 schemes: QMP names with the attribute,
// the layout refused when its gaps do not add up, the gaps disabled.
constexpr qmp::QmpMapRules kMap = qj::kV2Map;

constexpr uint32_t kSigAt = 12;  // spare byte of the signature / block marker
// The HCC block marker: 0x85190320 0x08000000, most significant byte first.
constexpr uint8_t kBlockMarker[8] = {0x85, 0x19, 0x03, 0x20, 0x08, 0x00, 0x00, 0x00};
constexpr const char kStmTool[] = "STM NAND Tools (0.6.0)";  // 22 characters, then 00 00

// The signature page of the signed layout, before its ECC.
void SignaturePageBuild(uint8_t* page, uint32_t bytes, bool mirror);

}  // namespace stm

template <class Derived>
class StmTable : public skiptable::SkipTableCore<Derived>, public skiptable::Bch18Routines {
  using Core = skiptable::SkipTableCore<Derived>;

 public:
  using Core::m_bbt_found_blk, Core::m_bbt_found_index, Core::m_bMainSigFound, Core::m_bMirrorSigFound,
      Core::m_dwPageBytes, Core::m_mark_info_p, Core::m_msg_buf, Core::m_pWorkSpace;

  StmTable(BB_SCHEME_CTOR_PARAMS) : Core(BB_SCHEME_CTOR_ARGS) {
    m_dwBlockBytes = this->m_pages_per_blk * m_dwPageBytes;
  }

  ~StmTable() override {
    FlashProgAPI* host = this->m_flashapi_p;
    for (uint8_t** p : {&m_pBlockHasData, &m_pMarkedPage}) {
      if (*p) host->MemFree(*p);
      *p = nullptr;
    }
  }

  void Initialize() override {
    FlashProgAPI* host = this->m_flashapi_p;
    const uint32_t dev = this->m_dev_blocks;
    BadBlockMgr::Initialize();
    if (!m_mark_info_p) m_mark_info_p = static_cast<uint8_t*>(this->HostAlloc(dev, LM_HERE));
    if (Spare() && !m_pBlockHasData) m_pBlockHasData = static_cast<uint8_t*>(this->HostAlloc(dev, LM_HERE));
    GeometryCheck();
    this->OnePageCheck();
    this->PartitionTableRead();
    this->PartitionTableCheck();
    if (Spare()) {
      uint32_t spare = 0;
      this->SFValueGetPrivate("Spare area size in data file", &spare, LM_HERE);
      // The read-back looks for four bytes there.
      if (uint64_t(this->m_mainarea_sz_bytes) + spare + 4 > this->m_page_sz_bytes) {
        std::snprintf(m_msg_buf, sizeof m_msg_buf,
                      "Spare area size in data file %u puts the signature outside the page.",
                      unsigned(spare));
        this->Fail(ERR_CONFIG, LM_HERE, m_msg_buf);
      }
      m_dwSigOffset = this->m_mainarea_sz_bytes + spare;
    }
    this->MapsAlloc();
    this->ImageMustReach(dev - 1, "The main table block", LM_HERE);
    this->NoDataBlocksDisable(Derived::kMapRules.format.list.tail_of_last_slot,
                              Derived::kMapRules.format.list.commit_each);
    host->BlockEnableSet(1, dev - 1, true);
    host->BlockEnableSet(1, dev - 2, true);
    host->BlockEnableCommit();
    if (Spare()) {
      // Every block is programmed; the flags keep which ones hold image data.
      for (uint32_t j = 0; j < dev; ++j) {
        m_pBlockHasData[j] = host->BlockEnableGet(1, j) ? 1 : 0;
        if (!m_pBlockHasData[j]) host->BlockEnableSet(1, j, true);
      }
      host->BlockEnableCommit();
      if (!m_pMarkedPage) m_pMarkedPage = static_cast<uint8_t*>(this->HostAlloc(m_dwPageBytes, LM_HERE));
    }
    const uint32_t size = host->WorkSpaceGet(reinterpret_cast<void**>(&m_pWorkSpace));
    if (size < WorkSpaceRoom() || m_pWorkSpace == nullptr)
      this->Fail(ERR_WORKSPACE, LM_HERE, qj::kWorkSpaceShort);
    this->SignaturesForget();
  }

  void PageDataGet(uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override {
    const uint32_t dev = this->m_dev_blocks;
    const bool table = blk + 2 == dev || blk + 1 == dev;
    if (!Spare() && table) {
      mode = BadBlockMgr::DM_SOCKET_BUFFERS;
      for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = ImagePage(s, blk + 2 == dev, page);
      return;
    }
    mode = BadBlockMgr::DM_IMAGE_PAGE;
    BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
    if (!Spare()) return;
    if (table) {
      mode = BadBlockMgr::DM_SOCKET_BUFFERS;
      for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = ImagePage(s, blk + 2 == dev, page);
      return;
    }
    if (blk < dev && m_pBlockHasData[blk]) {
      // The marker goes into the scheme's copy of page 0, never the image.
      if (page == 0 && bufs[0] != nullptr) {
        std::memcpy(m_pMarkedPage, bufs[0], m_dwPageBytes);
        std::memcpy(m_pMarkedPage + this->m_mainarea_sz_bytes + stm::kSigAt, stm::kBlockMarker, 8);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = m_pMarkedPage;
      }
      return;
    }
    mode = BadBlockMgr::DM_SOCKET_BUFFERS;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      const uint32_t m = blk < dev ? this->m_dwBlockMap[s][blk] : qmp::kUnmapped;
      const bool marked = page == 0 && m != qmp::kUnmapped && (m != 0 || blk == 0);
      bufs[s] = marked ? MarkerPage() : nullptr;
    }
  }

  void NewDevicesNotify() override {
    BadBlockMgr::NewDevicesNotify();
    std::memset(m_bbt_found_blk, 0, sizeof m_bbt_found_blk);
    if (m_pWorkSpace) std::memset(m_pWorkSpace, 0xFF, WorkSpaceRoom());
  }

  bool BadBlocksReadNotify() override {
    const bool r = BBMgr_Skip::BadBlocksReadNotify();
    if (r) return r;
    this->MapBlocks();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      const std::vector<uint32_t> bad = qmp::SortedBadBlocks(*this, s);
      if (Stm().format.boot_check) BootPartitionCheck(s, bad);
      LastFourCheck(s, bad);
      if (Spare()) FreeBlocksMap(s, bad);
      TableBlocksPlace(s, bad);
    }
    TablesBuild();
    return r;
  }

  // ---- read-back ----
  int BB_QueryStyle() override { return BadBlockMgr::BBMARK_TABLE; }
  int BB_InitialHandleBBMark() override {
    this->ReadBackStart();
    return 1;
  }
  int BB_TableGetNumPages() override { return 8; }
  int BB_TableQueryPage(int i, int& blk, int& page) override {
    if (i < 0 || uint32_t(i) >= Stm().format.readback_pages) return 0;
    if (Spare()) {
      blk = int(this->m_dev_blocks - 1 - uint32_t(i));
      page = 0;
    } else {
      blk = int(this->m_dev_blocks - 1 - uint32_t(i) / 2);
      page = i % 2 == 0 ? int(this->m_pages_per_blk - 1) : 0;
    }
    return 1;
  }
  int BB_TableAnalyzeResult(int i, uint16_t** pages) override {
    if (i < 0 || uint32_t(i) >= Stm().format.readback_pages || !m_mark_info_p) return 0;
    const uint32_t active = ActiveDUTMaskGet() & 0xF;
    this->ReadBackPages(pages, active, [&](int s, const uint8_t* bytes) {
      const bool sigPage = Spare() || i % 2 == 0;
      if (sigPage) {
        const uint8_t* sig = bytes + (Spare() ? m_dwSigOffset : 0);
        if (std::memcmp(sig, fbbt::kMainPattern, 4) == 0) m_bMainSigFound[s] = 1;
        if (std::memcmp(sig, fbbt::kMirrorPattern, 4) == 0) m_bMirrorSigFound[s] = 1;
      }
      const bool tablePage = Spare() || i % 2 == 1;
      if (!tablePage || !(m_bMainSigFound[s] || m_bMirrorSigFound[s])) return;
      fbbt::ForEachBadPair(bytes, ReadLayout(), this->m_mainarea_sz_bytes, this->m_dev_blocks,
                           [&](uint32_t b, uint32_t) {
                             m_mark_info_p[b] = uint8_t(m_mark_info_p[b] | (1u << s));
                             ose::dbgprintf("dut#%d found bb at block = #%d\n", s, int(b));
                           });
      m_bbt_found_blk[s] = this->m_dev_blocks - 1 - (Spare() ? uint32_t(i) : uint32_t(i) / 2);
      m_bbt_found_index = i;
    });
    return active != 0 ? 1 : 0;
  }
  bool BB_GetBadBlockInfo(uint8_t* info) override { return this->ReadBackResult(info); }

  // ---- own operations ----
  // Page `page` of socket s's main (or mirror) block image.
  uint8_t* ImagePage(int s, bool mirror, uint32_t page) const {
    if (!m_pWorkSpace || page >= this->m_pages_per_blk) return nullptr;
    return m_pWorkSpace + (2 * uint32_t(s) + (mirror ? 1 : 0)) * m_dwBlockBytes + page * m_dwPageBytes;
  }
  uint8_t* MarkerPage() const { return m_pWorkSpace ? m_pWorkSpace + 8 * m_dwBlockBytes : nullptr; }

  // ---- members (the shared ones in SkipTableCore) ----
  uint32_t m_dwBlockBytes = 0;
  uint32_t m_dwSigOffset = 0;
  uint8_t* m_pBlockHasData = nullptr;
  uint32_t m_dwTableLoc[MAX_SOCKET_NUM] = {};
  uint8_t* m_pMarkedPage = nullptr;  // the marked copy of a data block's page 0

 protected:
  static constexpr const stm::StmRules& Stm() { return Derived::kStm; }
  static constexpr bool Spare() { return Derived::kStm.format.layout == stm::Layout::kSpareSignature; }

  // The room taken: the scheme's floor, or the room it uses (eight block
  // images, and the marker page) where that is larger.
  uint64_t WorkSpaceRoom() const {
    const uint64_t used = 8ull * m_dwBlockBytes + (Spare() ? m_dwPageBytes : 0);
    return used > Stm().format.min_workspace ? used : Stm().format.min_workspace;
  }

  // The signed pages are two fixed 1 KiB sectors; the spare signature and
  // the block marker need 20 spare bytes.
  void GeometryCheck() {
    const bool ok = Spare() ? this->m_spare_sz_bytes >= stm::kSigAt + 8
                            : this->m_mainarea_sz_bytes == 2048 && this->m_spare_sz_bytes == 64;
    if (ok) return;
    std::snprintf(m_msg_buf, sizeof m_msg_buf,
                  Spare() ? "Pages of %u + %u bytes are not supported, the spare area needs 20 bytes."
                          : "Pages of %u + %u bytes are not supported, only 2048 + 64.",
                  unsigned(this->m_mainarea_sz_bytes), unsigned(this->m_spare_sz_bytes));
    this->Fail(ERR_CONFIG, LM_HERE, m_msg_buf);
  }

  fbbt::EntryLayout ReadLayout() const {
    return Spare() ? fbbt::EntryLayout::Contiguous() : fbbt::EntryLayout{kSectorBytes, kEccBytes};
  }

  void SocketFail(int s, const char* line) { qmp::SocketFailReport(this->m_flashapi_p, line, s); }

  // Partition 0 with bad blocks must keep six good blocks in a row.
  void BootPartitionCheck(int s, const std::vector<uint32_t>& bad) {
    if (!this->IsPartitionUsed(0)) return;
    const uint32_t start = this->m_dwDevicePartitionStartBlock[0], end = this->m_dwDevicePartitionEndBlock[0];
    std::vector<uint32_t> inside;
    for (uint32_t b : bad)
      if (b >= start && b <= end) inside.push_back(b);
    if (inside.empty()) return;
    bool run = inside.front() - start >= 6 || end - inside.back() >= 6;
    for (size_t k = 1; k < inside.size() && !run; ++k) run = inside[k] - inside[k - 1] - 1 >= 6;
    if (!run) SocketFail(s, "Bootloader partition don't have six contiguous good blocks!");
  }

  void LastFourCheck(int s, const std::vector<uint32_t>& bad) {
    const uint32_t dev = this->m_dev_blocks;
    const auto n = std::count_if(bad.begin(), bad.end(), [&](uint32_t b) { return b + 4 >= dev && b < dev; });
    if (n > 2) SocketFail(s, Stm().texts.last_four_line);
  }

  static bool Listed(const std::vector<uint32_t>& bad, uint32_t b) {
    return std::binary_search(bad.begin(), bad.end(), b);
  }

  // The file system's blocks without image data: each partition's tail on
  // the blocks after its last data block up to its end (bad ones and the
  // ones left over not programmed), the blocks behind the last partition up
  // to the last four, one to one.
  void FreeBlocksMap(int s, const std::vector<uint32_t>& bad) {
    const uint32_t dev = this->m_dev_blocks;
    uint32_t* map = this->m_dwBlockMap[s];
    uint32_t lastEnd = qmp::kUnused;
    for (unsigned p = 0; p < 16; ++p) {
      if (!this->IsPartitionUsed(p)) continue;
      const uint32_t start = this->m_dwDevicePartitionStartBlock[p],
                     end = this->m_dwDevicePartitionEndBlock[p];
      const uint32_t t = start + this->m_dwDevicePartitionLength[p];
      lastEnd = end;
      // The block before the tail: the last data block, or the one before
      // an empty partition.
      const uint64_t base = t > start ? uint64_t(map[t - 1]) : uint64_t(start) - 1;
      for (uint32_t e = t; e <= end && e < dev; ++e) {
        const uint64_t h = base + (e - t) + 1;
        map[e] = h <= end && !Listed(bad, uint32_t(h)) ? uint32_t(h) : 0;
      }
    }
    if (lastEnd != qmp::kUnused)
      for (uint64_t m = uint64_t(lastEnd) + 1; m + 4 < dev; ++m)
        map[m] = Listed(bad, uint32_t(m)) ? 0 : uint32_t(m);
  }

  // The two tables on the highest good blocks; for the spare layout the
  // other two of the last four stamped where good.  A socket whose data
  // would land there is failed.
  void TableBlocksPlace(int s, const std::vector<uint32_t>& bad) {
    const uint32_t dev = this->m_dev_blocks;
    uint32_t* map = this->m_dwBlockMap[s];
    uint32_t top[2];
    const uint32_t found = skiptable::TopTwoGood(*this, s, top);
    map[dev - 1] = top[0];
    map[dev - 2] = top[1];
    m_dwTableLoc[s] = top[1];
    if (Spare())
      for (uint32_t k : {dev - 3, dev - 4}) map[k] = (k == top[0] || k == top[1] || Listed(bad, k)) ? 0 : k;
    if (found < 2) {
      skiptable::NoTableBlocksReport(this->m_flashapi_p, s);
      return;
    }
    skiptable::DataRun runs[16];
    uint32_t n = 0;
    for (unsigned p = 0; p < 16; ++p) {
      if (!this->IsPartitionUsed(p)) continue;
      const uint32_t start = this->m_dwDevicePartitionStartBlock[p];
      runs[n++] = {start, std::min(start + this->m_dwDevicePartitionLength[p],
                                   this->m_dwDevicePartitionEndBlock[p] + 1)};
    }
    const uint32_t hit = skiptable::DataOnTable(map, dev, runs, n, top, dev - (Spare() ? 4 : 2));
    if (hit != skiptable::kNone) skiptable::DataOnTableReport(this->m_flashapi_p, s, hit);
  }

  // Every socket's two block images from its bad-block list.
  void TablesBuild() {
    const uint32_t main = this->m_mainarea_sz_bytes, last = this->m_pages_per_blk - 1;
    std::memset(m_pWorkSpace, 0xFF, WorkSpaceRoom());
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      uint8_t* table = ImagePage(s, false, 0);
      for (uint32_t i = 0; i < this->m_bad_blk_listed[s]; ++i)
        if (this->m_bad_blk_list[s][i].block < this->m_dev_blocks)
          fbbt::PairMarkBad(table, fbbt::EntryLayout::Contiguous(), this->m_bad_blk_list[s][i].block);
      if (Spare()) {
        std::memcpy(table + main + stm::kSigAt, fbbt::kMainPattern, 4);
        table[main + stm::kSigAt + 4] = fbbt::kVersion;
      } else {
        stm::SignaturePageBuild(ImagePage(s, false, last), m_dwPageBytes, false);
      }
      std::memcpy(ImagePage(s, true, 0), table, m_dwBlockBytes);
      if (Spare()) {
        std::memcpy(ImagePage(s, true, 0) + main + stm::kSigAt, fbbt::kMirrorPattern, 4);
        continue;
      }
      std::memcpy(ImagePage(s, true, last), fbbt::kMirrorPattern, 4);
      for (bool mirror : {false, true}) {
        GenEccReConstruct(ImagePage(s, mirror, 0));
        GenEccReConstruct(ImagePage(s, mirror, last));
      }
    }
    if (Spare()) std::memcpy(MarkerPage() + main + stm::kSigAt, stm::kBlockMarker, 8);
  }
};
