// Scheme "ST Skip Bad Blocks" (id 285): the image skipped over each
// socket's bad blocks, and a signed bad-block table in a main and a mirror
// block on the socket's two highest good blocks: page 0 the socket's table
// (two bits per block), the last page a fixed signature page ("Bbt0" or
// "1tbB", schema bytes, author text, stored ECC), every other page left
// unprogrammed; both pages in BCH-18 sectors (1 KiB of data, 32 ECC bytes).
// Programmed devices are read back through the main signature, and a fresh
// device among them fails the job's programmed ones.
//
// Logical block m_dev_blocks - "BB: max allowed" carries the mirror and the
// next one the main table; both are programmed whatever the image's
// length (the main and the mirror are the scheme's pre-program blocks),
// the logical blocks between the image's end and them are left out.  Pages
// of 2048 + 64 bytes only (two fixed sectors, the signature page's layout).
#pragma once
#include <cstdint>

#include "bbm/BBMgr_Skip.h"
#include "schemes/skiptable/Bch18Routines.h"

class BBMgr_ST_SKIP_BBT : public BBMgr_Skip, public skiptable::Bch18Routines {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  ~BBMgr_ST_SKIP_BBT() override;

  void Initialize() override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  uint32_t GetNumBlocksPreProg() override { return 2; }
  uint32_t GetPreProgBlock(uint32_t i, uint32_t* phys) override;
  int BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int i, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int i, uint16_t** pages) override;
  int BB_TableGetNumPages() override { return 8; }
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4], uint32_t start) override;

  // Own operations.
  void MapBlocks();
  void MakeSpare(uint8_t* page) { CalculateECC(page); }
  // The page as two sectors of 1024 data bytes each followed by their 32
  // ECC bytes.
  void CalculateECC(uint8_t* page);
  static void SwapEndianBuff(uint8_t* page, uint32_t len);
  void Flexmemcpy(uint8_t* dst, uint8_t* src, uint32_t count, uint8_t widthBits);

  // The stored ECC of the signature pages (first sector of the main and of
  // the mirror page, and the erased second sector of both).
  static const uint8_t kMainSigEcc[32];
  static const uint8_t kMirrorSigEcc[32];
  static const uint8_t kErasedSigEcc[32];
  // Builds a signature page of 2112 bytes.
  static void SignaturePageBuild(uint8_t* page, bool mirror);

  // ---- members ----
  uint8_t* m_readback_page_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint8_t* m_mark_info_p = nullptr;
  bool m_FoundTableInDevice[MAX_SOCKET_NUM] = {false, false, false, false};
  uint8_t* m_bBBT_mirror_sig = nullptr;
  uint8_t* m_bBBT_main_sig = nullptr;
  uint8_t* m_bbt_page_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint32_t m_location_mirror[MAX_SOCKET_NUM] = {0, 0, 0, 0};
  uint32_t m_location_main[MAX_SOCKET_NUM] = {0, 0, 0, 0};
  uint32_t m_mirror_log_blk = 0;
  uint32_t m_main_log_blk = 0;
  char m_msg_buf[100] = {};

 private:
  uint32_t SectorCount() const { return 2; }
};
