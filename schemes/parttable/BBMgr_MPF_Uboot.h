// Scheme "Multiple Partition Uboot" (184): the partition map of
// BBMgr_GenericMPF and a flash bad-block table per socket in the device's
// last two blocks (main "Bbt0" in the last, mirror "1tbB" in the one
// before), written in the interleaved sector layout of the NAND controller:
// four sectors of 512 data bytes and 16 spare bytes, each sector's first 519
// bytes under the controller's GF(2^9) Reed-Solomon code
// (bbm/codec/NfcSectorCode.h).  Image pages elsewhere are programmed as they
// are.  Its own scan style is a page check: a block is bad on a socket when
// bytes 512, 517 and 2048 of its first page all differ from 0xFF.
#pragma once
#include <cstdint>

#include "schemes/partition/BBMgr_GenericMPF.h"

class BBMgr_MPF_Uboot : public BBMgr_GenericMPF {
 public:
  BBMgr_MPF_Uboot(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_MPF_Uboot() override;

  // Page-check positions (page bytes) whose compares decide a bad block.
  static constexpr uint32_t kCheckAt[3] = {512, 517, 2048};
  static constexpr uint32_t kSectorData = 512;
  static constexpr uint32_t kSectorSpare = 16;
  static constexpr uint32_t kCovered = 519;  // bytes of a sector under its code

  void Initialize() override;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  using BBMgr_GenericMPF::BlockNumTranslate;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  int BB_QueryStyle() override { return BBMARK_PAGECHECK; }
  int BB_InitialHandleBBMark() override;
  int BB_MarkQueryPage(int i, int blk, int& page, uint16_t* expected, uint16_t* mask) override;
  int BB_MarkAnalyzePageResult(int i, int blk, uint16_t* result) override;
  int BB_MarkGetNumPages(int) override { return 1; }
  bool BB_GetBadBlockInfo(uint8_t* map) override;

  // The class's own operations, in their slots.
  // An erased page for pages 1 and up of the table blocks, on every socket.
  virtual void GetBlankPage(DATA_MODE_E& mode, uint8_t* bufs[4]);
  // Each socket's table page of `kind` (1 main, 2 mirror), one buffer each.
  virtual void GetBBTable(uint32_t kind, DATA_MODE_E& mode, uint8_t* bufs[4]);
  // page erased, kind's pattern, version, 0xFF 0xFF 0x00 at spare byte 0,
  // and the pairs of the `count` listed blocks cleared.
  virtual void GenerateBBTable(uint32_t kind, uint8_t* page, const BadBlkTable* list, uint32_t count);
  // Each sector's code into its spare bytes 7 .. 15, then the interleaving.
  virtual void InsertECCInPage(uint8_t* page);
  // Sector i's covered bytes: main[512 i ..] and spare[16 i .. 16 i + 6].
  virtual void PopulateSubPageBuffer(uint32_t i, const uint8_t* page, uint8_t* sector);
  // ecc[7 .. 15] to spare[16 i + 7 .. 16 i + 15].
  virtual void CopyECCToPageBuffer(uint32_t i, uint8_t* page, const uint8_t* ecc);
  // Main and spare (2048 + 64) into four sectors of 512 + 16 bytes.
  virtual void RearrangePageBuffer(uint8_t* page);

  // The code of a sector: the nine check bytes of sector[0 .. 518] into
  // out[7 .. 15]; 0.
  static int calc_ecc(const uint8_t* sector, uint8_t* out);
  // Packs the check symbols p[0 .. 2n - 1] (n = 4) into sector bytes
  // 519 .. 527; flag is not used.  0, or -1 for another n.
  static int calc_spare(int flag, int n, unsigned int* p, uint8_t* sector);
  // GF(2^9) (x^9 + x^4 + 1): alpha^i for i = 0 .. 511 (511 gives 1), and
  // the exponent of v (0 for 0, 511 for 1).
  static int gf2dec(int i);
  static int dec2gf(int v);

  // Members after the partition map's, in order.
  uint8_t* m_blank_page_p = nullptr;
  uint8_t** m_bbt_page_p = nullptr;
  uint16_t* m_mark_expected_p = nullptr;
  uint16_t* m_mark_mask_p = nullptr;
  uint8_t* m_mark_info_p = nullptr;

 private:
  uint32_t PageBytes() const { return (m_page_size + m_spare_size) * m_dev_word_size; }
};
