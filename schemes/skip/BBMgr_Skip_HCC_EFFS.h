// Scheme "Skip HCC EFFS" (166): the plain skip layout, and per socket a
// bad-block page for the HCC EFFS flash file system in the last page of
// logical block 0: two magic numbers, the socket's bad-block list, a CRC
// over the list area and a check code of the whole main area in the spare
// area.
#pragma once
#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_HCC_EFFS : public BBMgr_Skip {
 public:
  explicit BBMgr_Skip_HCC_EFFS(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Skip_HCC_EFFS() override;

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;

  // The CRC of length bytes, stored little-endian at out.
  void CalculateECC_Page63_CRC32(uint8_t* out, const uint8_t* data, uint32_t length);
  // One byte of the same CRC.
  uint32_t CRC32Helper(uint32_t crc, uint8_t byte);
  // The bit-position check code of length bytes, stored little-endian at out.
  void CalculateECC_SpareArea(uint8_t* out, const uint8_t* data, uint32_t length);

  // The page layout: a 2048-byte main area, then at least 12 spare bytes.
  static constexpr uint32_t kMainBytes = 2048;
  static constexpr uint32_t kSpareBytesNeeded = 12;
  static constexpr uint8_t kMagicHead[4] = {0x42, 0x23, 0x1A, 0xBB};  // bytes 0..3
  static constexpr uint32_t kCrcAt = 4;                               // CRC of bytes 8..2047
  static constexpr uint32_t kCountAt = 8;                             // 16-bit count
  static constexpr uint32_t kListAt = 10;                             // 16-bit blocks
  static constexpr uint32_t kListEntries = (kMainBytes - kListAt) / 2;
  static constexpr uint32_t kCodeAt = 2052;                           // code of bytes 0..2047
  static constexpr uint8_t kMagicTail[4] = {0x53, 0x74, 0x98, 0x78};  // bytes 2056..2059
  static constexpr uint32_t kMagicTailAt = 2056;

  // Page bytes including spare.
  uint32_t m_dwPageBytes;
  // One bad-block page per socket, host memory.
  uint8_t* m_pBBPage[MAX_SOCKET_NUM];

 private:
  // Builds socket s's page; false when its list does not fit.
  bool BuildPage(int s);
};
