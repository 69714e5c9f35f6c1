// The QJ bad-block table family: schemes 227, 244, 272, 303, 309 and 314.
//
// Every socket's image is laid onto its good blocks (skipped from block 0,
// or inside each of the job's 16 partitions), and the two highest good
// blocks of the socket take the QJ table: logical block m_dev_blocks - 1 the
// main copy, m_dev_blocks - 2 the mirror.  A copy is two pages built per
// socket in the host's work space at power-up (socket s's four pages from
// s * 4 pages: main header, main bits, mirror header, mirror bits):
//
//   header page  "BBT", 00 x5, copy (00 main / 01 mirror), 00 x3, a length
//                word (00 02 00 00, or the bit table's bytes little-endian),
//                the socket's listed bad blocks (32-bit little-endian), zeros
//                up to byte 31 (or 64), then 0xFF
//   bit page     two bits per device block from byte 0 (block b in byte
//                b / 4 at bits 2 (b % 4) and up; 11 good, 00 listed bad)
//
// and protected either by eight 16-bit codes per page in the spare area
// (unless "Hardware ECC" is set) or by BCH-18 after each 1 KiB of data.  The
// V2 schemes read such tables back from programmed devices and refuse a
// fresh device among them.
//
// A member is a class shell and two descriptors:
//
//   class BBMgr_Foo : public QjTable<BBMgr_Foo> {
//    public:
//     using QjTable::QjTable;
//     ~BBMgr_Foo() override;                          // prints its dtor line
//     static constexpr qj::QjRules kQj = [] {        // or qj::QjRules(), qj::FirstTable()
//       qj::QjRules r;
//       r.served_pages = 2;
//       return r;
//     }();
//     static constexpr qmp::QmpMapRules kMapRules = qj::kV2Map;
//   };
//
// QjRules below says, field by field, what a member declares: how it maps
// (skip or partitions), whether it reads "Hardware ECC", its geometry
// check, the table format, how many pages of each table block it serves,
// whether the table blocks are enabled, mapped and built, its work space,
// and its read-back.  The partition part (names, checks, the program list)
// is the partition-map core's descriptor (kMapRules).
//
// On every member: a logical block without a physical block leaves the
// program list (blocks m_dev_blocks - "BB: max allowed" .. m_dev_blocks - 3
// of the skip member, blocks outside the partitions' data of the others);
// a socket whose data would land on a table block, or that has fewer than
// two good blocks for its tables, fails at power-up with a line naming it;
// the maps go back to the host when the scheme ends.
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
#include "schemes/skiptable/SkipTableCore.h"
#include "schemes/skiptable/TablePlacement.h"

namespace qj {

enum class Mapping : uint8_t {
  kSkip,        // logical block n on the n-th good block (227)
  kPartitions,  // the job's partitions, bad blocks skipped inside each
};

enum class TableFormat : uint8_t {
  kNone,       // no table page is built (309, 314)
  kHamming16,  // length word 00 02 00 00, zeros to byte 31, 16-bit spare codes
  kBch18,      // length word = bit-table bytes, zeros to byte 64, BCH-18 sectors
};

// The pages a member takes.
enum class Geometry : uint8_t {
  kAny,
  kPages2048Mark48,  // 2048-word pages only (refused in the constructor), marks read at spare byte 48
};

// Everything a member varies, as data (what lands on the devices: the
// family's wording is its own, below SkipTableCore's).  A default-made
// descriptor is the V2 scheme's (272); a member changes fields member-wise
// in a constexpr lambda.
struct QjRules {
  Mapping mapping = Mapping::kPartitions;
  // Reads "Hardware ECC" (posting "ECC config for BBT %d \n"); a value
  // other than 0 leaves the 16-bit spare codes out.
  bool hardware_ecc = false;
  Geometry geometry = Geometry::kPages2048Mark48;
  TableFormat format = TableFormat::kBch18;
  uint32_t served_pages = 4;        // pages 0 .. n-1 of each table block come from the work space
  bool enable_table_blocks = true;  // Initialize enables m_dev_blocks - 1 and - 2
  bool map_table_blocks = true;     // BadBlocksReadNotify maps them onto the highest good blocks
  bool work_space = true;           // the table pages live in the host's work space
  bool read_back = true;            // the table read-back slots (style below)
  BadBlockMgr::BBMARK_STYLE_E style = BadBlockMgr::BBMARK_TABLE;  // BB_QueryStyle's answer
  bool mark_info = true;                                          // m_mark_info_p
};

// The first QJ table (227, 244): "Hardware ECC" read, the header's length
// word 00 02 00 00 and 16-bit spare codes, pages 0 and 1 of each table
// block, no read-back.
constexpr QjRules FirstTable() {
  QjRules r;
  r.hardware_ecc = true;
  r.format = TableFormat::kHamming16;
  r.served_pages = 2;
  r.read_back = false;
  r.style = BadBlockMgr::BBMARK_DEFAULT;
  r.mark_info = false;
  return r;
}

// The partition part: QMP names, the End of a partition refused beyond the
// device, no special-mark table, the DUT wording of a shortage.  244 keeps
// its checks of start and length only and enables the data blocks alone;
// the V2 schemes refuse a layout out of order, overlapping, past the device
// or after an unused partition, and disable the gaps without data.
constexpr qmp::QmpMapRules kMpfMap = qmp::QmpMapRules()
                                         .End(qmp::EndRule::kUpToDevice)
                                         .Check(qmp::TableCheck::kStartAndLength)
                                         .List(qmp::ProgramList::DataOnly())
                                         .MainSizes(qmp::kAnyMainSize)
                                         .Marks(qmp::MarkTable::None())
                                         .Failure(qmp::kNotEnoughOnDut);
constexpr qmp::QmpMapRules kV2Map =
    kMpfMap.Check(qmp::TableCheck::kLayout).List(qmp::ProgramList::NoDataGaps(true, true));

constexpr uint32_t kMinWorkSpace = 0x8400;                // 4 sockets x 4 pages of 2112 bytes
constexpr uint32_t kMarkOffset = 48;                      // spare byte of the bad-block mark
constexpr uint8_t kSignature[4] = {'B', 'B', 'T', 0x00};  // a header page's first bytes

// Writes the header fields of one copy (the page's zero run already there).
void HeaderWrite(uint8_t* page, bool mirror, uint32_t lengthWord, uint32_t listed);

}  // namespace qj

template <class Derived>
class QjTable : public skiptable::SkipTableCore<Derived>, public skiptable::Bch18Routines {
  using Core = skiptable::SkipTableCore<Derived>;

 public:
  using Core::m_bbt_found_blk, Core::m_bbt_found_index, Core::m_bMainSigFound, Core::m_bMirrorSigFound,
      Core::m_dwPageBytes, Core::m_dwPageMainBytes, Core::m_mark_info_p, Core::m_msg_buf, Core::m_pWorkSpace;

  QjTable(BB_SCHEME_CTOR_PARAMS) : Core(BB_SCHEME_CTOR_ARGS) {
    if (Qj().geometry == qj::Geometry::kPages2048Mark48) {
      if (this->m_page_size != 2048) this->Fail(ERR_CONFIG, LM_HERE, "Not supported NAND GEOMETRY ");
      this->m_bb_mark_offset = qj::kMarkOffset;
    }
  }

  void Initialize() override {
    FlashProgAPI* host = this->m_flashapi_p;
    const uint32_t dev = this->m_dev_blocks;
    BadBlockMgr::Initialize();
    if (Qj().hardware_ecc) {
      m_dwHardwareEcc = 0;
      this->SFValueGetPrivate("Hardware ECC", &m_dwHardwareEcc, LM_HERE);
      std::snprintf(m_msg_buf, sizeof m_msg_buf, "ECC config for BBT %d \n", int(m_dwHardwareEcc));
      host->EvtLogPost(m_msg_buf);
    }
    if (Qj().mark_info && !m_mark_info_p)
      m_mark_info_p = static_cast<uint8_t*>(this->HostAlloc(dev, LM_HERE));
    this->OnePageCheck();
    if (Qj().mapping == qj::Mapping::kSkip && skiptable::NoTableRoom(this->m_blk_bad_max, dev)) {
      std::snprintf(m_msg_buf, sizeof m_msg_buf, skiptable::kNoTableRoom, unsigned(this->m_blk_bad_max));
      this->Fail(ERR_CONFIG, LM_HERE, m_msg_buf);
    }
    if (Qj().mapping == qj::Mapping::kPartitions) {
      this->PartitionTableRead();
      this->PartitionTableCheck();
    }
    this->MapsAlloc();
    ProgramListSet();
    if (Qj().work_space) {
      const uint32_t size = host->WorkSpaceGet(reinterpret_cast<void**>(&m_pWorkSpace));
      if (size < WorkSpaceNeeded() || m_pWorkSpace == nullptr) {
        char msg[200];
        std::snprintf(msg, sizeof msg, "%s%s", Qj().hardware_ecc ? m_msg_buf : "", qj::kWorkSpaceShort);
        this->Fail(ERR_WORKSPACE, LM_HERE, msg);
      }
    }
    this->SignaturesForget();
    if (Qj().format != qj::TableFormat::kNone && dev >= 2)
      this->ImageMustReach(dev - 1, "The main table block", LM_HERE);
  }

  void PageDataGet(uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override {
    const uint32_t dev = this->m_dev_blocks;
    if (page < Qj().served_pages && (blk == dev - 1 || blk == dev - 2)) {
      mode = BadBlockMgr::DM_SOCKET_BUFFERS;
      const uint32_t copy = blk == dev - 1 ? 0 : 2;
      for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = WsPage(s, copy + page % 2);
      return;
    }
    mode = BadBlockMgr::DM_IMAGE_PAGE;
    BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  }

  void NewDevicesNotify() override {
    BadBlockMgr::NewDevicesNotify();
    std::memset(m_bbt_found_blk, 0, sizeof m_bbt_found_blk);
    if (!Qj().work_space || !m_pWorkSpace) return;
    const uint32_t head = Qj().format == qj::TableFormat::kHamming16 ? 31 : 64;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
      for (uint32_t copy : {0u, 2u}) {
        uint8_t* p = WsPage(s, copy);
        std::memset(p, 0x00, head);
        std::memset(p + head, 0xFF, 2 * m_dwPageBytes - head);
      }
  }

  bool BadBlocksReadNotify() override {
    if (BBMgr_Skip::BadBlocksReadNotify()) return true;
    DataMap();
    if (Qj().map_table_blocks)
      for (int s = 0; s < MAX_SOCKET_NUM; ++s) TableBlocksMap(s);
    if (Qj().format != qj::TableFormat::kNone)
      for (int s = 0; s < MAX_SOCKET_NUM; ++s) TablePagesBuild(s);
    return false;
  }

  // ---- read-back ----
  int BB_QueryStyle() override { return Qj().style; }
  int BB_InitialHandleBBMark() override {
    if (!Qj().read_back) return BBMgr_Skip::BB_InitialHandleBBMark();
    this->ReadBackStart();
    return 1;
  }
  int BB_TableGetNumPages() override { return Qj().read_back ? 4 : 0; }
  int BB_TableQueryPage(int i, int& blk, int& page) override {
    if (!Qj().read_back || i < 0 || i >= 4) return 0;
    blk = int(this->m_dev_blocks - 1 - uint32_t(i) / 2);
    page = i % 2;
    return 1;
  }
  int BB_TableAnalyzeResult(int i, uint16_t** pages) override {
    if (!Qj().read_back || i < 0 || i >= 4 || !m_mark_info_p) return 0;
    this->ReadBackPages(pages, ActiveDUTMaskGet(), [&](int s, const uint8_t* bytes) {
      if (i % 2 == 0) {
        if (std::memcmp(bytes, qj::kSignature, sizeof qj::kSignature) == 0)
          (i == 0 ? m_bMainSigFound : m_bMirrorSigFound)[s] = 1;
        return;
      }
      if (!(i == 1 ? m_bMainSigFound : m_bMirrorSigFound)[s]) return;
      const uint32_t from = this->m_dev_blocks - 1 - uint32_t(i) / 2;
      TableMarksMerge(bytes, s, from);
      m_bbt_found_blk[s] = from;
      m_bbt_found_index = i;
    });
    return 1;
  }
  bool BB_GetBadBlockInfo(uint8_t* info) override { return Qj().read_back && this->ReadBackResult(info); }

  // ---- own operations ----
  // One 16-bit code per 256 bytes of data into codes; the pointer behind
  // the last code.
  uint16_t* NAND_m_Ecc1Calculate(const uint8_t* data, uint16_t* codes, uint32_t bytes) {
    for (uint32_t at = 0; at + ecc::table::kHamming16ChunkBytes <= bytes;
         at += ecc::table::kHamming16ChunkBytes)
      *codes++ = ecc::table::Hamming16(data + at);
    return codes;
  }
  // Page k (0 main header, 1 main bits, 2 mirror header, 3 mirror bits) of
  // socket s in the work space.
  uint8_t* WsPage(int s, uint32_t k) const {
    return m_pWorkSpace ? m_pWorkSpace + (uint32_t(s) * 4 + k) * m_dwPageBytes : nullptr;
  }

  // ---- members (the shared ones in SkipTableCore) ----
  uint32_t m_dwHardwareEcc = 0;

 protected:
  static constexpr const qj::QjRules& Qj() { return Derived::kQj; }

  // The work space holds four pages per socket.
  uint32_t WorkSpaceNeeded() const { return std::max<uint32_t>(qj::kMinWorkSpace, 16 * m_dwPageBytes); }

  // Logical blocks below this hold the skip member's image.
  uint32_t SkipDataBlocks() const {
    return this->m_dev_blocks > this->m_blk_bad_max ? this->m_dev_blocks - this->m_blk_bad_max : 0;
  }

  // The data blocks of partition p: Start .. this end (exclusive), never
  // past the partition's End or the device.
  uint32_t DataEnd(unsigned p) const {
    const uint32_t start = this->m_dwDevicePartitionStartBlock[p];
    uint64_t end = uint64_t(start) + this->m_dwDevicePartitionLength[p];
    end = std::min<uint64_t>(end, uint64_t(this->m_dwDevicePartitionEndBlock[p]) + 1);
    return uint32_t(std::min<uint64_t>(end, this->m_dev_blocks));
  }

  void ProgramListSet() {
    FlashProgAPI* host = this->m_flashapi_p;
    const uint32_t dev = this->m_dev_blocks;
    if (Qj().mapping == qj::Mapping::kSkip) {
      // Logical blocks between the image's share and the two table blocks
      // have no physical block.
      for (uint32_t b = SkipDataBlocks(); b + 2 < dev; ++b) host->BlockEnableSet(1, b, false);
    } else if (Derived::kMapRules.format.list.kind == qmp::ProgramList::kDataOnly) {
      for (uint32_t b = 0; b < dev; ++b) host->BlockEnableSet(1, b, false);
      for (unsigned p = 0; p < 16; ++p) {
        if (!this->IsPartitionUsed(p)) continue;
        for (uint32_t b = this->m_dwDevicePartitionStartBlock[p]; b < DataEnd(p); ++b)
          host->BlockEnableSet(1, b, true);
      }
    } else {
      this->NoDataBlocksDisable(Derived::kMapRules.format.list.tail_of_last_slot,
                                Derived::kMapRules.format.list.commit_each);
    }
    if (Qj().enable_table_blocks && dev >= 2) {
      host->BlockEnableSet(1, dev - 1, true);
      host->BlockEnableSet(1, dev - 2, true);
    }
    host->BlockEnableCommit();
  }

  // The maps of the image's blocks, every other entry unmapped.
  void DataMap() {
    if (Qj().mapping == qj::Mapping::kPartitions) {
      this->MapBlocks();
      return;
    }
    const uint32_t dev = this->m_dev_blocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
      for (uint32_t b = 0; b < dev; ++b) this->m_dwBlockMap[s][b] = qmp::kUnmapped;
    uint32_t phys[4];
    for (uint32_t log = 0; log < SkipDataBlocks(); ++log) {
      BBMgr_Skip::BlockNumTranslate(log, phys, 0);
      for (int s = 0; s < MAX_SOCKET_NUM; ++s) this->m_dwBlockMap[s][log] = phys[s];
    }
  }

  // Logical m_dev_blocks - 1 on the socket's highest good block and - 2 on
  // the next one below it; a socket without two good blocks, or whose data
  // falls on one of them, is failed.
  void TableBlocksMap(int s) {
    const uint32_t dev = this->m_dev_blocks;
    uint32_t* map = this->m_dwBlockMap[s];
    uint32_t top[2];
    const uint32_t found = skiptable::TopTwoGood(*this, s, top);
    if (dev >= 2) {
      map[dev - 1] = top[0];
      map[dev - 2] = top[1];
    }
    if (found < 2) {
      skiptable::NoTableBlocksReport(this->m_flashapi_p, s);
      return;
    }
    skiptable::DataRun runs[16];
    uint32_t n = 0;
    if (Qj().mapping == qj::Mapping::kSkip) {
      runs[n++] = {0, SkipDataBlocks()};
    } else {
      for (unsigned p = 0; p < 16; ++p)
        if (this->IsPartitionUsed(p)) runs[n++] = {this->m_dwDevicePartitionStartBlock[p], DataEnd(p)};
    }
    const uint32_t hit = skiptable::DataOnTable(map, dev, runs, n, top, dev >= 2 ? dev - 2 : 0);
    if (hit != skiptable::kNone) skiptable::DataOnTableReport(this->m_flashapi_p, s, hit);
  }

  // Socket s's four work-space pages from its bad-block list.
  void TablePagesBuild(int s) {
    const uint32_t dev = this->m_dev_blocks;
    const bool bch = Qj().format == qj::TableFormat::kBch18;
    const uint32_t lengthWord = bch ? dev * 2 / 8 : 0x200;
    qj::HeaderWrite(WsPage(s, 0), false, lengthWord, this->m_bad_blk_listed[s]);
    qj::HeaderWrite(WsPage(s, 2), true, lengthWord, this->m_bad_blk_listed[s]);
    uint8_t* mainBits = WsPage(s, 1);
    uint8_t* mirrorBits = WsPage(s, 3);
    for (uint32_t i = 0; i < this->m_bad_blk_listed[s]; ++i) {
      const uint32_t b = this->m_bad_blk_list[s][i].block;
      if (b >= dev) continue;
      const uint32_t at = fbbt::PairMarkBad(mainBits, fbbt::EntryLayout::Contiguous(), b);
      mirrorBits[at] = mainBits[at];
    }
    for (uint32_t k = 0; k < 4; ++k) {
      uint8_t* page = WsPage(s, k);
      if (bch) {
        GenEccReConstruct(page);
      } else if (m_dwHardwareEcc == 0) {
        for (uint32_t l = 0; l < 8; ++l) {
          uint16_t code;
          NAND_m_Ecc1Calculate(page + l * m_dwPageMainBytes / 8, &code, ecc::table::kHamming16ChunkBytes);
          page[m_dwPageMainBytes + 2 * l] = uint8_t(code);
          page[m_dwPageMainBytes + 2 * l + 1] = uint8_t(code >> 8);
        }
      }
    }
  }

  // The blocks a table page read back (in the sector layout) from block
  // `from` lists bad, but `from` itself: the table was just read from it.
  // A top block the table lists (a table that went below it) stays bad.
  void TableMarksMerge(const uint8_t* page, int s, uint32_t from) {
    const uint32_t dev = this->m_dev_blocks;
    const fbbt::EntryLayout layout{kSectorBytes, kEccBytes};
    uint32_t tableBytes = this->m_mainarea_sz_bytes;
    while (tableBytes > 0 && layout.Offset(tableBytes - 1) >= this->m_page_sz_bytes) --tableBytes;
    fbbt::ForEachBadPair(page, layout, tableBytes, dev, [&](uint32_t b, uint32_t) {
      if (b < dev && b != from) m_mark_info_p[b] = uint8_t(m_mark_info_p[b] | (1u << s));
    });
  }
};
