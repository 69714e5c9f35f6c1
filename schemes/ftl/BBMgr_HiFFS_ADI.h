// Scheme "ADI With HiFFS System": blocks 0..7 are the boot area (boot-code
// blocks skip its bad blocks, the padding after them is not programmed);
// user blocks keep their numbers, a bad one replaced from the top of the
// reserved block area (RBA, the top "BB: max allowed" + M blocks); the
// first M good RBA blocks receive the HiFFS map table, one entry per RBA
// block, 120 entries per page in HiFFS map sectors numbered by a sequence
// (p + m P for page p of copy m, P pages a copy), each page with the 3-byte
// bit-pair code of its first 512 bytes and a code over its spare metadata.
//
// Logical blocks: 0 .. "BootCode SizeBlock" - 1 boot code; 8 .. U - 1 user
// blocks (U = image blocks - RBA blocks); U .. U + M - 1 the map-table
// copies, M = "HiFFS Version" (0 taken as 2).
#pragma once
#include <cstdint>
#include <vector>

#include "bbm/BadBlockMgr.h"

class BBMgr_ADI_HiFFS : public BadBlockMgr {
 public:
  BBMgr_ADI_HiFFS(BB_SCHEME_CTOR_PARAMS);
  void Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override { return m_dwUserBlocks + m_dwHiFFSVersion; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  uint32_t NumWordsProgPerPageGet(uint32_t blk, uint32_t page) override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  void NewImageDataNotify() override {}
  ~BBMgr_ADI_HiFFS() override;
  // Every socket's map table; true = stop.
  virtual bool BMPBufferGenerate();

  void BootLoaderBlockMapGenerate();
  // Spare metadata of a map-table page (spare bytes 8..15).
  void SetSpareAreaValues(uint8_t* main, uint8_t* spare) const;
  // The 3-byte bit-pair code of 512 bytes, placed for the device's bus.
  void MakeECC(const uint8_t* data512, uint8_t* ecc3) const;
  // 3 bytes over 6 spare bytes.
  static void ECC_SpareGen(const uint8_t* spare6, uint8_t* out3);
  // unit 2: exchange the bytes of each pair; unit 4: reverse each group of four.
  static void SwapEndianBuff(uint8_t* buf, uint32_t bytes, uint32_t unit);

  uint32_t m_dwRBAStart;
  uint32_t m_dwRBASize;
  uint32_t m_dwUserBlocks;
  uint32_t m_dwPageBytes;
  uint32_t m_dwBMPEntries;
  std::vector<uint32_t> m_pBMPBuf[4];
  std::vector<uint8_t> m_pBlankPage;
  std::vector<uint8_t> m_pPageBuf[4];
  std::vector<uint32_t> m_pBootBlkMap[4];
  std::vector<uint32_t> m_pMapBlk[4];
  uint32_t m_dwBootBlocks;
  uint32_t m_dwBootCodeBlocks;  // "BootCode SizeBlock"
  uint32_t m_dwHiFFSVersion;    // "HiFFS Version": M, the map-table blocks
};
