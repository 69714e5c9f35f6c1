// Scheme "Dunvale RBA style": the top "Dun: Number of Reserved blocks"
// blocks form a reserved-block area (RBA) that receives no image data; the
// listed bad blocks, lowest first, are replaced by the RBA blocks counting
// down from "Dun: Next Block of Reserved Area" - 1.  Block 0 carries the
// bad-block table: device facts in page 0, the (bad block, replacement)
// entries in the 64 slots from byte 0 of page 30 (512-byte pages) or byte
// 1024 of page 63 (2048-byte pages), free slots 0xFF, each page with an ECC
// word and a CRC byte over its protected 512 bytes in 16 spare bytes.  A
// device that carries a table has it read back at the bad-block scan from
// those 64 slots: its bad blocks count as bad.  A reserve of more than 64
// blocks is refused.
//
// Table image (one page per socket, 32-bit words in the byte order of "Dun:
// Data Swap Mode": 2 little-endian, 1 halves swapped, else big-endian):
//   68 manufacturer + 256 device id   72 main words per block
//   76 main words of the device       104 bad-block limit
//   108 table offset                  132 main bytes per page
//   176 + 4k entry k: 65536 bad block + replacement
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

// The ECC word and the CRC byte of 512 bytes: bits 0-11 of the word the XOR
// of the bit addresses (8 byte + bit) of the 1 bits, bits 16-27 that of
// their complements; the CRC the low byte of the reflected CRC-16 0x8408
// from 0xFFFF, no final XOR.
void GenerateECCandCRC_512(const uint8_t* data, uint32_t* ecc, uint8_t* crc);

class BBMgrDunvaleRBA : public BadBlockMgr {
 public:
  BBMgrDunvaleRBA(BB_SCHEME_CTOR_PARAMS);
  void Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t phys[4]) override { BlockNumTranslate(log, phys, 0); }
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  int BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int i, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int i, uint16_t** data) override;
  int BB_TableGetNumPages() override { return 1; }
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  int ErrorBitsAllowedPerPage(int blk) override;
  int ErrorBitsAllowedPerSector(int blk) override;
  int TotallyErrorBitsAllowedInBlock(int) override { return int(m_max_err_bits_blk); }
  ~BBMgrDunvaleRBA() override;
  virtual void BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start);

  uint32_t m_rba_blocks;  // "Dun: Number of Reserved blocks"
  uint32_t m_rba_next;    // "Dun: Next Block of Reserved Area"
  uint32_t m_swap_mode;   // "Dun: Data Swap Mode"
  uint8_t* m_table_p[4];  // per socket: the table image, one page
  uint32_t* m_repl_p[4];  // per socket: replacement of each listed bad block
  uint32_t m_manuf_id;    // "Dun: Manufactory ID"
  uint32_t m_device_id;   // "Dun: Device ID"
  uint32_t m_table_offset;
  int32_t m_table_read[4];      // -1: no table read back on the socket
  uint8_t* m_BadBlockInfo_p;    // per block: sockets whose read-back table names it bad
  uint8_t* m_page_p[4];         // per socket: the page handed out
  uint32_t m_max_err_bits_blk;  // "Max Error Bits Per Block"
  uint32_t m_no_err_start;      // "No Error Bits Area: Start Block"
  uint32_t m_no_err_blocks;     // "No Error Bits Area: Num Blocks"

 private:
  // The page of block 0 holding the entries (0: none for this page size).
  uint32_t EntryPage() const;
  // First main byte of the entries in that page.
  uint32_t EntryByte() const { return m_mainarea_sz_bytes == 2048 ? 1024 : 0; }
  // Entries the table page, the table image and the read-back's slots have
  // room for.
  uint32_t EntryRoom() const;
  void Put32(uint8_t* p, uint32_t v) const;
  uint32_t Get32(const uint8_t* p) const;
  bool InNoErrorArea(int blk) const;
};
