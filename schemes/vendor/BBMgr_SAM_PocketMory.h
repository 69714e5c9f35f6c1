// Scheme "Samsung PocketMory Filesystem": the device in one, two or four
// banks, each laid out in the seven areas "PocketMory 1" .. "PocketMory 7"
// of the job (start, end, length in blocks relative to the bank).  Per socket
// and bank a VFL context (bad-block table, bitmap, counters) is written as
// the context page (page 0 of the bank's logical block S5) and its context
// pair flags as the flag page (page 126 of the bank's first block); the
// table of contents (area 2) takes its first good block, area 3 good block
// pairs, and bad blocks of areas 4 and 7 the VFS reserved blocks (area 6)
// in the order of the context's table.  Image pages wholly 0xFF are not
// programmed.
//
// VFL context (2012 bytes, little-endian fields):
//   0    bank number (4)            4    X .. X + 9, X = S7 / planes (2 each)
//   24   0xFF (110)                 134  0 (2)     136  0xFFFFFFFF (4)
//   140  context-block index (4): (C + 3) & 3 for the first good pair C, else 3
//   144  bad blocks of the bank (2) 146  0 (2)     148  0 (2)
//   150  bad blocks, halved (rounded up) with two planes (2)
//   152  block table, 800 entries of 2: area 6's blocks 0xFFFF bad / 0 good,
//        overwritten from entry 0 by the bad blocks of areas 4 and 7
//   1752 bitmap (256): one bit per 8 blocks, cleared for bad blocks of
//        areas 4 and 7
//   2008 area 5's pair flags (4): 1 bad, 0 good
// Page spare areas: see MakeSpareData.
#pragma once
#include <vector>

#include "bbm/BadBlockMgr.h"

class BBMgr_SAMSUNG_Pocketmory : public BadBlockMgr {
 public:
  BBMgr_SAMSUNG_Pocketmory(BB_SCHEME_CTOR_PARAMS);
  void Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override { return m_img_blocks; }
  uint32_t NumBlocksReadGet() override { return m_img_blocks; }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_SAMSUNG_Pocketmory() override;

  // Every socket's and bank's context.
  void MakeVFLCxtLs();
  // The contexts, then every socket's map; true = the host stops.
  bool MapBlocks();
  // A page's spare area: kind 0 the flag page, 1 the context page.
  void MakeSpareData(uint8_t* page, uint8_t* spare, uint8_t kind);
  // The 7-byte code of `len` bytes (ecc::sector::Vfl53) and its byte step.
  void enc_reg(int len, uint8_t* data, uint8_t* out7);
  void enc_mult(uint8_t value, uint8_t* t0, uint8_t* t1, uint8_t* t2, uint8_t* t3, uint8_t* t4, uint8_t* t5,
                uint8_t* t6);
  // 1 when blk is not listed bad on the socket, else 0.
  int CheckInitialBad(uint32_t blk, uint32_t socket);

  static constexpr uint32_t kContextBytes = 2012;
  static constexpr uint32_t kTableEntries = 800;
  static constexpr uint32_t kFlagPage = 126;
  static constexpr uint32_t kNoBlock = 0xFFFFFFFFu;

  uint32_t m_dwPad[7];       // per area: blocks without image data
  uint32_t* m_dwMap[4];      // per socket: logical -> physical, m_dev_blocks entries
  uint8_t* m_page_buf_p[4];  // per socket: the flag or context page handed out
  uint8_t* m_blank_page_p;   // one erased page
  uint32_t m_dwStart[7], m_dwEnd[7], m_dwLength[7], m_dwOption[7];
  uint8_t* m_vfl_cxt_p[4][4];  // per socket and bank
  uint32_t m_dwBankPhysStart[4];
  uint32_t m_dwBankLogStart[4];
  uint32_t m_dwTotBankNum;
  uint32_t m_dwPlanes;          // 1 or 2
  uint32_t m_dwDieSize;         // blocks of a die
  uint32_t m_dwTableBad[4][4];  // per context: entries of the bad-block table

 private:
  uint32_t S(int n) const { return m_dwStart[n - 1]; }
  uint32_t E(int n) const { return m_dwEnd[n - 1]; }
  uint32_t L(int n) const { return m_dwLength[n - 1]; }
  uint32_t BankBlocks() const { return m_dev_blocks / m_dwTotBankNum; }
  // One byte per device block, 1 = listed bad on socket s.
  std::vector<uint8_t> BadMap(int s) const;
  void MakeContext(int s, uint32_t b, const std::vector<uint8_t>& bad);
  void MapSet(int s, uint64_t log, uint32_t phys);
  bool FailSocket(int s, const char* line) const;
  // Areas 4 and 7: block pairs from S, bad ones on their table's reserve.
  bool MapReplaced(int s, int area, const std::vector<uint8_t>& bad);
  void DisableRange(int64_t first, int64_t last);
};
