// Scheme "Skip with KTW": the image's body is skipped onto the good blocks
// from the device start; its last four blocks (the header blocks) go onto
// the last good blocks at the device end.  Page 0 of each header block is
// rewritten per socket: its block numbers name the socket's physical
// blocks, it records the socket's bad-block count, and each 528-byte chunk
// carries the 24-bit Hamming code of its 512 data bytes.
#pragma once
#include "schemes/skip/SkipVariant.h"

class BBMgr_Skip_KTW : public SkipVariant<BBMgr_Skip_KTW> {
 public:
  static constexpr uint32_t kMarkEntries = 56;
  static constexpr uint32_t kHeaderBlocks = 4;
  // The header page: four chunks of 512 data and 16 spare bytes.
  static constexpr uint32_t kChunk = 528;
  static constexpr uint32_t kChunks = 4;
  static constexpr uint32_t kBlockField = 52;  // a block number, translated upwards
  static constexpr uint32_t kCountField = 68;  // the socket's listed bad blocks
  static constexpr uint32_t kEccOffset = 518;  // in each chunk: 3 code bytes
  // Offset of V[j], j = 0..15.
  static constexpr uint32_t VOffset(uint32_t j) { return j <= 8 ? 104 + 48 * j : 120 + 48 * j; }

  BBMgr_Skip_KTW(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Skip_KTW() override;

  void Initialize() override;
  // N - 4: Read stops before the header blocks.
  uint32_t NumBlocksReadGet() override;
  using SkipVariant::BlockNumTranslate;
  // Body blocks by the skip walk; header blocks down from the device end.
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4], uint32_t startBlk) override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool HasSpecialBBmark() override { return true; }
  uint16_t* GetSpecialBBmark() override { return m_pSpecialBBmark; }

  // The 24-bit code of 256 words.
  uint32_t make_ecc_256word(const uint16_t* words);

  uint8_t* m_pPageBuf[MAX_SOCKET_NUM];  // one page per socket, host memory, owned
  uint16_t* m_pSpecialBBmark;           // kMarkEntries entries, host memory, owned

 private:
  // First logical block of the header blocks (N - 4, or 0 for a shorter image).
  uint32_t HeaderStart() {
    const uint32_t n = NumBlocksProgGet();
    return n > kHeaderBlocks ? n - kHeaderBlocks : 0;
  }
  void HeaderRewrite(int s, uint8_t* page);
};
