// Scheme "Skip_MX31": the i.MX31 boot layout on pages of 2048 + 64 bytes.
// The body is skipped from the device start; the last four device blocks
// are header blocks on the last good blocks.  Their first eight pages come
// from the header the image holds at the start of block m_dev_blocks - 4,
// rewritten per socket with its physical blocks and bad-block count, the
// first three pages carrying the i.MX NFC Hamming codes in each chunk's
// spare bytes.
#pragma once
#include "schemes/skip/ImxHeaderSkip.h"

class BBMgr_Skip_MX31 : public ImxHeaderSkip<BBMgr_Skip_MX31> {
 public:
  static constexpr ImxHeaderRules kRules = ImxHeaderRules();  // the template
  // Header fields.
  static constexpr uint32_t kBodyEndField = 52;  // physical block of the first reserve block
  static constexpr uint32_t kCountField = 68;    // the socket's listed bad blocks
  // Chunks of 512 data and 16 spare bytes whose codes are rewritten (pages 0..2).
  static constexpr uint32_t kCodedChunks = 12;
  static constexpr uint32_t kEcc512 = 518;  // 3 bytes: make_ecc_512byte of the data
  static constexpr uint32_t kEcc3 = 521;    // 2 bytes: make_ecc_3byte of spare bytes 0..2

  BBMgr_Skip_MX31(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Skip_MX31() override;

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;

  uint32_t make_ecc_512byte(const uint8_t* data);
  uint32_t make_ecc_3byte(const uint8_t* data);
};
