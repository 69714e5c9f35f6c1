// The MTK VQN/PX4/RM8 family core: "MTK VQN/PX4/RM8 Style" (178) and its
// V306 revision (185, which overrides the hooks below "What a revision
// changes").  Like
// the File Trans schemes (MtkFileTrans.h) it programs an image already in
// the target's NAND format, maps it onto each socket's good blocks and
// rewrites only the pages that name where that socket's blocks landed.
//
// Configuration.  "Feature set" & 3 is the feature mode: where the list
// pages, block tables and extended header go (3: list page in the last page
// of Start(1), tables from partition 2; 2: FOTA-style pages 0..2 of
// Start(1), tables from partition 3, chained partitions from the first
// reserving one at 2; 1: the extended header, FOTA-style pages in Start(2),
// tables from partition 4, FS partitions named by Attribute bit 2; 0: FDM 4
// refuses it).  "FMD Version" 0x500 is the FDM 5 file system (regions
// described by headers in the image, a mapping table per region), anything
// else FDM 4 (256-block regions with pattern pages, MtkPages.h).
//
// Writing a member
// ----------------
// A member is a class on VqnCore with a descriptor (VqnRules below, handed
// to the constructor) that starts as 178's and names only what the member
// changes; a revision overrides the hooks below "What a revision changes":
//
//   class BBMgr_Foo : public mtk::VqnCore {
//    public:
//     static constexpr mtk::VqnRules kRules = mtk::VqnRules().NoDebugLines();
//     BBMgr_Foo(BB_SCHEME_CTOR_PARAMS) : VqnCore(kRules, BB_SCHEME_CTOR_ARGS) {}
//     ~BBMgr_Foo() override;
//    protected:
//     void ListLimits(bool space, uint32_t& limit, uint32_t& count, uint32_t& skip) const override;
//   };
//
// The core runs Initialize (the steps listed with it below), then per scan
// BadBlocksReadNotify (FMD4MapBlocks or FMD5MapBlocks), BlockNumTranslate,
// NumBlocksProgGet and PageDataGet (the boot header, list, space, table,
// pattern, mapping-table and extended-header pages).
//
// Why V310 (232, BBMgr_MTK_VQN_V310.h) is not a member.  It shares the
// FDM 5 region header (RegionHeader below, its checks) and nothing of this
// core's flow: its layout comes from the IM file header in the image (boot,
// image and control lists of physical blocks), not from "Feature set",
// "Max Partitions" and the "MTK Partition" features, so there are no
// feature modes, no FDM 4 and no Map Table Offset; its code images land on
// the control list's blocks, not on each partition's good blocks; every
// page goes out as 528-byte sectors with BCH-4 parity, not in the spare
// layouts of SetSpareAreaValues; its own pages (BRLYT, CBR, list, space,
// remark block) have formats of their own; and it reads the devices back
// by page checks to find a layout it wrote before.  A revision of that
// size would override every step, so it derives from BBMgr_Qualcomm as
// this core does.
//
// Image values.  Every value the image supplies is checked before it
// steers anything: the "Map Table Offset" words, the FDM 5 region headers
// and table entries, the extended header's address; a bad one is error 553
// naming it.  The features are read unchecked; a missing one reads 0, a
// missing "FielSystem Start Block" means no FS.
#pragma once
#include <cstdint>

#include "schemes/mtk/MtkPages.h"
#include "schemes/partition/BBMgr_Qualcomm.h"

namespace mtk {

// How a member differs; a default-made descriptor is "MTK VQN/PX4/RM8
// Style"'s (BBMgr_MTK_VQN).  The members share every on-flash format (a
// revision's format differences are its hooks, below "What a revision
// changes"), so the descriptor holds only their texts.
struct VqnRules {
  struct Texts {
    bool debug = true;  // the debug lines
  };
  Texts texts;

  constexpr VqnRules NoDebugLines() const {
    VqnRules r = *this;
    r.texts.debug = false;
    return r;
  }
};

// An FDM 5 region header (the first 32 bytes of the region's first image
// block; its block table follows at byte 48: entry = physical block x 256 +
// group).
struct RegionHeader {
  uint32_t HeaderBlkNum = 0;
  uint32_t GroupNum = 0;
  uint32_t PhysicalBlkNum = 0;
  uint32_t DataBlknum = 0;
  uint32_t RvdBlkStartAddr = 0;
  uint32_t RvdBlkStartLogAddr = 0;
  uint32_t mapping_table_size = 0;
};

// One FDM 5 remap: the region (over all FS regions), the data block's index
// in it, its group, T + 1 and T (T = the group's reserve index / groups).
struct FsRemapRec {
  uint32_t region, index, group, next, t;
};
struct LogicalRemapBlk {
  uint32_t log_blk_num, mapping_table_size;
};

// Offset of the region block table in the region's first image block.
constexpr uint32_t kRegionTableAt = 48;
// The header's fields from its first 32 bytes in the device's byte order
// (little-endian words).
RegionHeader RegionHeaderFrom(const uint8_t* h);
// The first field of a region header that a device of devBlocks blocks, an
// image block of blockBytes bytes (the table follows the header in the
// region's first block) or the header's own table cannot hold; null when
// every field fits.  The region's extent and its mapping table are the
// scheme's to check.
const char* RegionHeaderFault(const RegionHeader& r, uint64_t devBlocks, uint64_t blockBytes);
// Whether a region table entry names a device block and one of the
// region's groups.
inline bool RegionEntryFits(uint32_t e, const RegionHeader& r, uint64_t devBlocks) {
  return (e >> 8) < devBlocks && (e & 0xFF) < r.GroupNum;
}

class VqnCore : public BBMgr_Qualcomm {
 public:
  VqnCore(const VqnRules& rules, BB_SCHEME_CTOR_PARAMS);
  ~VqnCore() override;

  void Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;

  void MakeFSData();
  bool FMD4MapBlocks();
  bool FMD5MapBlocks();
  uint32_t GetBlkDataInFile(uint32_t i);
  void GetExtBlkData(uint8_t* dst);
  uint32_t GetPhyBlkForFS(uint32_t base, uint32_t i);
  void SetSpareAreaValues(const uint8_t* main, uint8_t* spare, bool fsPage, int value);
  void SetSpareAreaValues_Ver2(const uint8_t* main, uint8_t* spare, bool fsPage);
  void MakeListHeaderPage(uint8_t* page, int socket);
  void MakeListPage(uint8_t* page, int socket);
  void MakeSpacePage(uint8_t* page, int socket);
  void MakeMappingTablePage(uint8_t* page, int socket, int pageNum, uint8_t region);
  void MakeExHeaderPage();

  uint32_t m_dwPartitionStartBlock[16];
  uint32_t m_dwPartitionSize[16];
  uint32_t m_dwPartitionAttribute[16];
  uint32_t m_dwPartitionMaxblocks[16];
  uint32_t m_ecc_version;
  uint32_t m_fmd_version;
  uint32_t m_Feature;
  uint32_t m_num_code_partitions;
  uint32_t m_num_fs_partitions;
  uint32_t m_map_table_offset;
  uint32_t* m_dwBlockMap[4];
  uint32_t* m_dwTableIndex[4];
  uint8_t* m_page_buf[4];
  uint8_t* m_pattern_data;
  uint8_t* m_ex_header_buf[4];
  uint32_t m_FS_Start_L;
  uint32_t m_FS_Start_P;
  uint32_t m_FS_Phys_Blks;
  uint16_t m_region_num;
  uint32_t m_logical_blk_num;
  uint32_t m_header_blocks;
  uint32_t* m_BadBlksInRegion[4];
  bool m_bFS;
  uint16_t m_ex_header0, m_ex_header1;
  uint32_t m_ex_addr;
  FsRemapRec* m_FSRemapRec[4];
  LogicalRemapBlk* m_logical_remap_blk;

 protected:
  static constexpr uint32_t kFdm5 = 0x500;
  uint32_t Mode() const { return m_Feature & 3; }
  bool Fdm5() const { return m_fmd_version == kFdm5; }
  bool UImageLast() const;
  // Socket s's block value of logical block L: its physical block, or with
  // FDM 5 its block-table index.
  uint32_t BlockValue(int s, uint64_t L) const;
  uint32_t Phys(int s, uint64_t L) const;
  void SetPhys(int s, uint64_t L, uint64_t phys);
  // A 32-bit image value at image offset `offset`; error 553 naming `field`
  // when the image does not hold it.
  uint32_t ImageWord(uint64_t offset, const char* field);
  [[noreturn]] void FieldError(const char* field);
  // The FDM 5 region header at logical block L of a disk ending at diskEnd,
  // checked against the disk, the device and the buffers.
  RegionHeader RegionRead(uint64_t L, uint64_t diskEnd);
  // Entry x of the table of the region at logical block L.
  uint32_t RegionEntry(uint64_t L, const RegionHeader& h, uint32_t x);
  // The FDM 5 disks: first block and block count of disk d; their number.
  uint32_t Disks() const;
  void Disk(uint32_t d, uint64_t& start, uint64_t& blocks) const;
  bool SocketFails(int s, const char* line);
  void Trace(const char* fmt, ...) const;
  SpareLayout Layout() const;
  void Finish(uint8_t* main, uint8_t* spare, bool fsPage, uint32_t value);
  // The partitions from k on chained after their predecessors' extents.
  void MapChain(int s, uint32_t k);
  bool MapFs4(int s);
  bool MapFs5(int s, uint32_t& remaps);
  // Tables: the MFlash partition whose first block is blk, from `from` on.
  bool TablePageGet(uint32_t blk, uint32_t page, uint32_t from, DATA_MODE_E& mode, uint8_t* bufs[4]);
  // The extended-header pages of blocks m_ex_header0 and m_ex_header1.
  virtual bool ExHeaderPageGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4]);

  // What a revision changes:
  // the code partitions before Attribute bit 2 is looked for;
  virtual uint32_t InitialCodePartitions(uint32_t maxParts) const { return Mode() != 1 ? maxParts : 0; }
  // the checks of the image kinds at the end of Initialize (feature mode 1)
  // and the extended-header buffers;
  virtual void ImageKindsCheck();
  virtual void ExHeaderAlloc();
  // the work after a mapping that stands;
  virtual void AfterMapping() { MakeExHeaderPage(); }
  // socket s's extended header (128 bytes) for the boot header page;
  virtual void ExHeaderOf(int s, uint8_t* h);
  // the list (space: false) or space page's partition limit, count and
  // the partition whose record is skipped (kPartitions: none);
  virtual void ListLimits(bool space, uint32_t& limit, uint32_t& count, uint32_t& skip) const;
  // the space page's 16-byte record after the tenth.
  virtual void SpaceInserted(int s, uint32_t limit, uint8_t* ins16);
  // Fills the block values of partition 1 into a 128-byte extended header.
  void FillExHeader(uint8_t* h, int s);
  static constexpr uint32_t kExBytes = 128;
  static constexpr uint32_t kNoPartition = 16;
  template <class Edit>
  void Rewrite(DATA_MODE_E& mode, uint8_t* bufs[4], const uint8_t* image, Edit edit) {
    SocketPages(m_page_buf, image, m_page_sz_bytes, m_dev_word_size == 2, bufs, edit);
    mode = DM_SOCKET_BUFFERS;
  }
  const VqnRules& m_rules;
  const uint8_t* m_image_page = nullptr;

 private:
  // The steps of Initialize, in order (after the base Initialize):
  // the versions and the feature mode (feature mode 0 with FDM 4 refused);
  void VersionsRead();
  // feature mode 1: the extended header's blocks and address, no FS yet;
  void ExHeaderFeaturesRead();
  // else the FS start and extent (FDM 4: checked against the device);
  void FsFeaturesRead();
  // "Max Partitions" and each partition's features, the code and FS
  // partition counts and the header blocks before partition 0;
  void PartitionsRead();
  // the per-socket maps and page buffers, FDM 4's pattern page;
  void BuffersAlloc();
  // the header blocks out of the program list;
  void HeaderBlocksLeftOut();
  // with an FS: its program list (FDM 5 through MakeFSData, FDM 4 the
  // pattern blocks in and the blocks after them out), its per-socket
  // records;
  void FsProgramListSet();
  void FsRecordsAlloc();
  // each code partition's first block in the program list, the blocks
  // between its end and the next partition (or the FS start) out;
  void CodeGapsLeftOut();
  // then, in feature mode 1, ExHeaderAlloc and ImageKindsCheck.
  // A feature's value, `missing` when the job does not give it.
  uint32_t FeatureOr(const char* name, uint32_t missing);
};

}  // namespace mtk
