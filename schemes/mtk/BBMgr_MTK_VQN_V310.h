// Scheme "MTK VQN/PX4/RM8 Style V310": the layout comes from the IM file
// header at the start of the image (boot list, image list, control list of
// physical blocks), not from job parameters.  Per socket, boot entry 0 lands
// on the device's good blocks from block 0, the other boot entries and the
// code images on the good blocks of the control list in its order; the CBR
// area (image entry 0) keeps its positions and takes replacements from
// behind its normal copies.  The scheme rewrites the BRLYT page, the CBR,
// list and space pages and the code images' block tables; logical block 0
// (the IM file block) becomes the remark block on the device's last good
// block.  Every page goes out in the controller's 528-byte sector format
// (512 data bytes, then 16 spare bytes), and every rewritten page gets the
// BCH-4 parity of each sector (bbm/codec/MtkSectorCode.h).
//
// File-system images (image entries from the first with flag bit 2 on) are
// made of regions, each a header (with its region block table) in image
// blocks that are not programmed, the region's map blocks and its data
// blocks.  Per socket a data block lands on its table entry's block, or on
// the next good reserve entry of its group; the socket's copy of the
// region's mapping table then names the reserve used, and its map blocks
// carry that copy with fresh parity.  The map blocks take the good group-0
// entries from the table's top down.
//
// Read-back ("bad block detection"): page 0 of every block is compared at
// byte 512 with the erased word 0xFFFF and with the remark block's word; a
// device whose last block that reads either reads the remark word was
// programmed by this scheme before, and its erased-word map is taken as
// its bad blocks.
//
// Numbers in pages are little-endian in the device's byte order; on a
// 16-bit device a page buffer holds each byte pair swapped (mtk::SwapPairs).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "schemes/mtk/MtkVqn.h"
#include "schemes/partition/BBMgr_Qualcomm.h"

class BBMgr_MTK_VQN_V310 : public BBMgr_Qualcomm {
 public:
  BBMgr_MTK_VQN_V310(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_MTK_VQN_V310() override;

  void Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  void NewDevicesNotify() override;
  bool BadBlocksReadNotify() override;
  int BB_QueryStyle() override { return BBMARK_PAGECHECK; }
  int BB_MarkQueryPage(int i, int blk, int& page, uint16_t* values, uint16_t* masks) override;
  int BB_MarkAnalyzePageResult(int i, int blk, uint16_t* result) override;
  int BB_MarkGetNumPages(int) override { return 2; }
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  void ResetVariantBeforeBBScan() override { m_powerUpScan = true; }

  // One image entry: first logical block, blocks, flags, reserve.
  struct TImage {
    uint32_t first, count, flags, reserve;
  };
  // A placed area in pages: start, limit, last.
  struct Remap {
    uint64_t start, limit, last;
  };

  // The 528-byte sector format of a whole page (src in the image's layout).
  void ConvertFormat(uint8_t* dst, const uint8_t* src) const;
  // The BCH-4 parity of one 528-byte sector, in place.
  static void make_ecc_512_4bit_v31(uint8_t* sector);

  static const char* const REMARK_PATTERN;
  static constexpr uint16_t kGoodBiErased = 0xFFFF;
  static constexpr uint32_t BI_OFFSET = 512;

  uint16_t m_goodBi;  // the remark block's BI word (GOOD_BI[1])
  std::string m_remarkPattern;
  std::vector<uint32_t> m_dwBlockMap[4];   // logical -> physical
  std::vector<uint32_t> m_dwCtrlIndex[4];  // logical -> control-list position
  std::vector<uint8_t> m_badFlag[4];       // physical: 1 = bad or taken
  std::vector<uint8_t> m_page_buf[4], m_scratchPage, m_outPage;
  uint8_t m_header[48];
  std::vector<TImage> m_bootList, mImage;
  uint32_t m_codeImageCnt, m_uImageIdx, m_fsImageCnt;
  std::vector<uint32_t> m_ctrlInfo;  // phyBlkIdx
  std::vector<Remap> m_bootRemap[4], m_codeRemap[4];
  uint64_t m_bootRegionStart[4], m_bootRegionEnd[4];
  uint32_t m_lastBootIdx[4], m_firstCodeIdx[4], m_lastCbrIdx[4];
  uint32_t m_normalCBRBlockCount;
  // Read-back, one byte per block: the DUTs whose BI word is not erased,
  // resp. not the remark block's.
  std::vector<uint8_t> m_biNotErased, m_biNotRemark;
  // The scan that follows is a power-up's (else power-down's re-scan); the
  // last power-up's read-back found fresh or failed sockets, so the
  // algorithm took the devices' factory marks.
  bool m_powerUpScan = false;
  bool m_factoryMarksAtPowerUp = false;
  // Per FS image and region: the header, its first image block, its block
  // table; per socket the region's mapping table as whole image pages.
  std::vector<std::vector<mtk::RegionHeader>> m_regionHdr;
  std::vector<std::vector<uint32_t>> m_regionFirst;
  std::vector<std::vector<std::vector<uint32_t>>> m_regionTbl;
  std::vector<std::vector<std::vector<uint8_t>>> m_mapTblBuf[4];
  std::vector<uint32_t> m_regionCnt;
  // Per socket and logical block: the mapping-table bytes a map block
  // carries from the socket's own copy (0: the image's pages).
  std::vector<uint32_t> m_mapTblBytes[4];

 private:
  // The steps of Initialize, in order (after the base Initialize, the
  // read-back maps cleared and the mapped blocks out of the program list):
  // the page is whole 528-byte sectors;
  void SectorPagesCheck();
  // the IM file header into m_header, its versions and geometry checked;
  void ImHeaderRead();
  // the boot and image lists, the code and FS image counts;
  void ImageListsRead();
  // the control list of physical blocks;
  void ControlListRead();
  // then InitCodeData and InitFSData; every boot and code entry inside the
  // mapped blocks, off block 0;
  void AreasCheck();
  // the per-socket maps and buffers, the work pages;
  void BuffersAlloc();
  // the entries' blocks and the remark block in the program list (block 0
  // must not be in it before);
  void ProgramListSet();
  // the job's remark pattern and BI word.
  void RemarkSettingsRead();
  // A list of `count` 16-byte entries at image offset `offset`.
  void ListRead(uint32_t offset, uint32_t count, std::vector<TImage>& list);
  uint64_t ImageBytes() const;
  // swap: into the device's byte order on a 16-bit device.
  void GetImageData(uint64_t offset, uint8_t* dst, uint32_t size, bool mainOnly, bool swap = true);
  void InitCodeData();
  void InitFSData();
  // The map blocks of a region: ceil(mapping_table_size / block main bytes).
  uint32_t MapBlocks(const mtk::RegionHeader& h) const;
  bool MakeFSRemapTable(int s);
  // Writes a 16-bit mapping-table value at table byte `at` (main bytes
  // counted) of a socket's copy.
  void PutTableValue(std::vector<uint8_t>& buf, uint64_t at, uint32_t v) const;
  // Socket s's own mapping-table page for page `page` of logical block blk;
  // null when the image's page goes out.
  const uint8_t* MapTablePage(int s, uint32_t blk, uint32_t page) const;
  void EnableBlocks(uint32_t a, uint32_t b);
  void DisableBlocks(uint32_t a, uint32_t b);
  [[noreturn]] void ImFileError(int line, const char* file) const;
  bool BadBlockOverNum(int s, const TImage& e);
  bool NotEnough(int s);
  bool MakeLastGoodBlockTable(int s);
  bool MakeBootRemapTable(int s);
  bool MakeCodeRemapTable(int s);
  bool Flagged(int s, uint32_t pos) const { return m_badFlag[s][m_ctrlInfo[pos]] != 0; }
  // Rewrites socket s's copy of the image page (main data, device order);
  // false when the page is not one the scheme writes.
  bool RewritePage(int s, uint32_t blk, uint32_t page, uint8_t* main);
  void BrlytPage(int s, uint8_t* main) const;
  void ListPage(int s, uint8_t* main) const;
  void SpacePage(int s, uint8_t* main) const;
  bool BlockTablePage(int s, const TImage& c, uint32_t page, uint8_t* main) const;
  void ParityPage(uint8_t* page) const;
  void RemarkPage(uint32_t page, uint8_t* out) const;
};
