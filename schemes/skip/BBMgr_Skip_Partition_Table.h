// Scheme "Skip in Partitions with Table" (183): the image goes onto the
// device in pairs of blocks (the two blocks of a two-plane pair are
// programmed or skipped together), and the pages of eight table blocks
// receive, per socket, the physical location of every data block pair, a
// list of spare pairs at the device end and two bad-block counts; every
// rewritten 512-byte sector gets a 13-byte BCH-8 code in its spare area.
//
// Partition 0 (blocks 0 .. T - 1) carries no image data; partition 1 runs
// from T to the device end less the free blocks, which hold spare pairs.
// The table layout fills 128 pages per block of at least 3584 main-area
// bytes with 16 spare bytes per 512-byte sector; other geometries are
// refused.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_Skip_Partition_Table : public BadBlockMgr {
 public:
  // Parameters and their defaults.
  static constexpr const char* kTableStartName = "SPWT:Table Partition Start Block";
  static constexpr const char* kTableLengthName = "SPWT:Table Partition Block Number";
  static constexpr const char* kDataStartName = "SPWT:Data Partition Start Block";
  static constexpr const char* kFreeBlocksName = "SPWT:Free Block Numer";
  static constexpr uint32_t kDefaultTableStart = 64;
  static constexpr uint32_t kDefaultTableLength = 3776;
  static constexpr uint32_t kDefaultDataStart = 112;
  static constexpr uint32_t kDefaultFreeBlocks = 208;

  // The table: 236 page pairs in 8 blocks, each pair describing 16 data
  // blocks (8 block pairs) from the data start on.
  static constexpr uint32_t kTableBlocks = 8;
  static constexpr uint32_t kTablePages = 236;
  static constexpr uint32_t kLastTablePage = kTablePages - 1;
  static constexpr uint32_t kPagesPerBlock = 128;
  static constexpr uint32_t kDataPerPage = 8;   // data block pairs per table page
  static constexpr uint32_t kSystemFirst = 64;  // the 24 pairs of logical blocks 64..111
  static constexpr uint32_t kSystemPairs = 24;
  // Field offsets in a table page (each field 4 bytes, UpdateInfo).
  static constexpr uint32_t kSystemAt = 12;       // even page
  static constexpr uint32_t kDataOddAt = 16;      // odd page
  static constexpr uint32_t kDataEvenAt = 1208;   // even page
  static constexpr uint32_t kOwnPairAt = 1804;    // even page: this table block's pair
  static constexpr uint32_t kFreeCountAt = 2256;  // last table page
  static constexpr uint32_t kFreeListAt = 2260;
  static constexpr uint32_t kGoodAt = 3284;  // even page
  static constexpr uint32_t kBadPairsAt = 3288;
  static constexpr uint32_t kMaxFreePairs = (kGoodAt - kFreeListAt) / 4;
  // Spare area: per 512-byte sector 16 bytes, 3 of data then 13 of code.
  static constexpr uint32_t kSectorBytes = 512;
  static constexpr uint32_t kSpareChunk = 16;
  static constexpr uint32_t kSpareData = 3;
  static constexpr uint32_t kEccDataBytes = kSectorBytes + kSpareData;
  static constexpr uint32_t kEccBytes = 13;
  static constexpr uint32_t kEvenSectors[4] = {0, 2, 3, 6};    // the sectors holding fields
  static constexpr uint32_t kMinMainBytes = 7 * kSectorBytes;  // sector 6 holds the counts

  explicit BBMgr_Skip_Partition_Table(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Skip_Partition_Table() override;

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  // min(image blocks, device blocks - free blocks).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

  // A table field: the low 16 bits of value, little-endian, then two zero
  // bytes.
  void UpdateInfo(uint8_t* field, uint32_t value);
  // The BCH-8 code over GF(2^13) (x^13 + x^4 + x^3 + x + 1) of a sector and
  // its 3 spare bytes (len 515): the bytes of every pair exchanged (and the
  // first and third spare byte), each byte fed from bit 0, parity byte j bit
  // b = coefficient of x^(8 j + b).
  void Ecc_13B_BCH(const uint8_t* data, uint8_t* parity, int len);
  // Exchange the two bytes of each 2-byte unit, or the first and third byte
  // of each 3-byte unit, of len bytes in place.
  void Swap2BEdian(uint8_t* p, int len);
  void Swap3BEdian(uint8_t* p, int len);
  // The pair walk of every socket; from BadBlocksReadNotify.
  void MapBlocks();

  // ---- members after the BadBlockMgr part ----
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM];
  uint8_t* m_pPageBuf[MAX_SOCKET_NUM];
  uint32_t m_dwDevPartitionSt[2];
  uint32_t m_dwDevPartitionLen[2];
  uint32_t m_dwDataStartBlock;
  uint32_t m_dwFreeBlocks;
  uint32_t m_dwGoodBlocks[MAX_SOCKET_NUM];
  uint32_t m_dwBadPairBlocks[MAX_SOCKET_NUM];
  uint32_t m_dwFreePairs[MAX_SOCKET_NUM];

 private:
  [[noreturn]] void Refuse(int line, const char* file, const char* fmt, uint32_t a, uint32_t b) const;
  void TablePage(int s, uint8_t* buf, uint32_t blk, uint32_t page, uint32_t t);
  void SectorCode(uint8_t* buf, uint32_t k);
};
