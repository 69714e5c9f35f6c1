// The MTK File Trans family core: "MTK File Trans format" (99) and "MTK NAND
// FDM 4.5" (157).  The image is already in the target's NAND format; the
// core maps it onto each socket's good blocks and rewrites only the pages
// that name where that socket's blocks landed.
//
// Partitions k = 0..15 come from "MTK Partition <k+1> ..." features: those
// before the first one of CodeFlag 0 are code partitions (partition 0 the
// boot partition, block 0 page 0 its boot header); that first one of
// CodeFlag 0 is the FS area of 256-block regions (schemes/mtk/MtkPages.h,
// FDM 4), laid out in the image as its data blocks, one pattern block per
// region and the placement table block; the blocks between the last code
// partition and the FS area and those after the placement table are not
// programmed.
//
// Pages the core rewrites per socket (numbers little-endian):
//   block 0 page 0        boot header: in each 64-byte slice of the first 512
//                         bytes, bytes 50..61 the physical blocks of logical
//                         blocks 1..6 (16 bits; 0 from the partition's Size on)
//   block Start[1], last  partition list (when the class asks for it)
//   first block of a      block table: entry k of page p = physical block of
//   table partition       Start + 1 + p n + k, n = page words / 4; the table
//                         holds Size entries (a page past them is the image's)
//   pattern page          page 0 of a region's pattern block: bad blocks of
//                         the region + 12 at main bytes 64 and 320
// and the class's own pages below the FS area.
//
// Writing a member
// ----------------
// A member is a class on FileTransCore with a descriptor (FileTransRules
// below, handed to the constructor) that starts as BBMgr_MTK's and names
// only what the member changes:
//
//   class BBMgr_Foo : public mtk::FileTransCore {
//    public:
//     static constexpr mtk::FileTransRules kRules =
//         mtk::FileTransRules().List(mtk::FileTransRules::ListCount::kFourBytes);
//     BBMgr_Foo(BB_SCHEME_CTOR_PARAMS) : FileTransCore(kRules, BB_SCHEME_CTOR_ARGS) {}
//     ...
//   };
//
// and it overrides PartitionFeaturesRead (its parameters of a partition),
// FsDataBlocks, TablePartition, PartitionTag, MapCodeArea (defaults to the
// device-wide skip walk), CodePageGet (defaults to the list and table
// pages) and Finish (the spare values of a rewritten page).
#pragma once
#include <cstdint>

#include "schemes/mtk/MtkPages.h"
#include "schemes/partition/BBMgr_Qualcomm.h"

namespace mtk {

constexpr int kPartitions = 16;

// How a member differs; a default-made descriptor is "MTK File Trans
// format"'s (BBMgr_MTK).  `format` is what lands on the device, `texts`
// the member's error and debug wording.
struct FileTransRules {
  // Width of the partition list's count.
  enum class ListCount : uint8_t { kTwoBytes, kFourBytes };
  struct Format {
    ListCount list_count = ListCount::kTwoBytes;
    constexpr uint32_t ListCountBytes() const { return list_count == ListCount::kTwoBytes ? 2 : 4; }
  };
  struct Texts {
    bool debug = true;  // the debug lines of Initialize and MapBlocks
  };
  Format format;
  Texts texts;

  constexpr FileTransRules List(ListCount c) const {
    FileTransRules r = *this;
    r.format.list_count = c;
    return r;
  }
  constexpr FileTransRules NoDebugLines() const {
    FileTransRules r = *this;
    r.texts.debug = false;
    return r;
  }
};

class FileTransCore : public BBMgr_Qualcomm {
 public:
  FileTransCore(const FileTransRules& rules, BB_SCHEME_CTOR_PARAMS);
  ~FileTransCore() override;

  void Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;

  // Maps every socket (code area, then the FS area); true when a socket
  // failure asked to stop.
  bool MapBlocks();
  void SetSpareAreaValues(const uint8_t* main, uint8_t* spare, bool fsPage, int value);
  void GetECCVal(const uint8_t* data512, uint8_t* ecc4);

  uint32_t m_dwPartitionStart[kPartitions];
  uint32_t m_dwPartitionSize[kPartitions];
  uint32_t m_dwPartitionCodeFlag[kPartitions];
  uint32_t* m_dwBlockMap[4];       // per socket: logical -> physical (host memory)
  uint8_t* m_pPageBuf[4];          // per socket: one whole page
  uint32_t m_Codepart_num;         // code partitions (index of the FS partition)
  uint32_t m_FS_Start;             // first FS block; m_dev_blocks without one
  uint32_t m_region_num;           // 256-block FS regions
  uint32_t m_logical_blk_num;      // FS data blocks
  uint32_t* m_BadBlksInRegion[4];  // per socket and region
  bool m_bFSArea;

 protected:
  // Reads the class's features of partition k ("MTK Partition <k+1> ...")
  // with Feature(), Start, Size and CodeFlag among them.
  virtual void PartitionFeaturesRead(int k) = 0;
  // Reads what follows the partitions.
  virtual void OtherFeaturesRead() {}
  // FS data blocks of the FS partition k.
  virtual uint32_t FsDataBlocks(int k) const = 0;
  // Partition k carries a block table.
  virtual bool TablePartition(int k) const = 0;
  // Tag of partition k in the partition lists (null: the image's bytes).
  virtual const char* PartitionTag(int k) const = 0;
  // The code-area map of socket s (pre-filled as unmapped).
  virtual void MapCodeArea(int s);
  // Pages below the FS area other than the boot header.
  virtual void CodePageGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4]);
  // The spare values of a rewritten page.
  virtual void Finish(uint8_t* main, uint8_t* spare, bool fsPage, uint32_t value);

  // The feature of partition k named by fmt (with %d for k + 1); missing:
  // error 553 "Missing parameter: %s".
  uint32_t Feature(const char* fmt, int k);
  // Socket s's physical block of logical block log (kUnmapped when none).
  uint32_t Phys(int s, uint64_t log) const;
  void SetPhys(int s, uint64_t log, uint64_t phys);
  // Every socket's copy of the image page, edited by edit(s, main).
  template <class Edit>
  void Rewrite(DATA_MODE_E& mode, uint8_t* bufs[4], const uint8_t* image, Edit edit) {
    SocketPages(m_pPageBuf, image, m_page_sz_bytes, m_dev_word_size == 2, bufs, edit);
    mode = DM_SOCKET_BUFFERS;
  }
  // The block-table page of the first table partition starting at blk;
  // false when there is none or the page is past its table.
  bool TablePageGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4]);
  // The partition list (records of partitions 1..10, the count
  // m_Codepart_num - 1).
  void ListPageGet(DATA_MODE_E& mode, uint8_t* bufs[4]);
  // An event-log line and the socket's failure; false when the host stops.
  bool SocketFails(int s, const char* line);
  SpareLayout Layout() const;
  const uint8_t* m_image_page;  // the image page PageDataGet works on

 private:
  bool MapSocket(int s, bool& stop);
  uint32_t CodeEnd() const;
  const FileTransRules& m_rules;
};

}  // namespace mtk
