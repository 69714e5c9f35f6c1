// Scheme "Skip With Block0 BBT" (id 307): logical block 0 on physical block
// 0, whose first pages carry each socket's bad-block table (one byte per
// block, 0xFF good, 0xA5 bad, after the count of listed blocks) merged into
// the image's pages; blocks 1 to 4 take no image data; logical blocks 1 and
// up are laid from block 5 on with bad blocks skipped.  Each table page gets
// the controller's BCH-8 (GF(2^13), 13 bytes per sector) in its sector
// layout: 12 free bytes and 512 data bytes, then sectors of 512 data bytes,
// each followed by its parity.
#pragma once
#include <cstdint>

#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_With_Block0_BBT : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  ~BBMgr_Skip_With_Block0_BBT() override;

  static constexpr uint32_t kFreeBytes = 12;  // sector 0's bytes before its data
  static constexpr uint32_t kSectorData = 512;
  static constexpr uint32_t kParityBytes = 13;
  static constexpr uint32_t kSectorStep = kSectorData + kParityBytes;  // 525
  static constexpr uint32_t kHeadBytes = 28;                           // the image's 24 bytes and the count
  static constexpr uint8_t kGood = 0xFF;
  static constexpr uint8_t kBad = 0xA5;

  void Initialize() override;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4], uint32_t start) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;

  // Own operations.
  // The parity of the first nbits bits of data (t 2 .. 40 even; field 0
  // GF(2^13), 1 GF(2^14)) into out; a refused t or field is error 553 with
  // the usage text.
  void CalcBCH8m3ECC(int t, int nbits, int field, const uint8_t* data, uint8_t* out);
  // Every sector's parity of one page, in place.
  void GenECC4WholePage(uint8_t* page);

  // ---- members ----
  uint8_t* m_pBBTable[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint8_t* m_pBBTPages[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint32_t m_BBTPages = 0;

 private:
  // Host memory set to 0xFF (pass LM_HERE).
  uint8_t* ErasedBuffer(uint32_t bytes, int line, const char* file);
  uint32_t Sectors() const { return m_mainarea_sz_bytes / kSectorData; }
};
