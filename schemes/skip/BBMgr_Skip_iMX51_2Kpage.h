// Scheme "Skip_iMX51_2Kpage": the image skipped onto the good blocks from
// the device start, the job's partitions ("SMP Partition n", in bytes)
// choosing the blocks programmed, and a flash bad-block table with two bits
// per block in page 0 of the last two logical blocks: the mirror ("1tbB")
// and the main copy ("Bbt0"), each with the 8-byte BCH code.  The two table
// blocks go onto the last good blocks at the device end.
#pragma once
#include "schemes/skip/ImxHeaderSkip.h"
#include "schemes/skip/SkipPartitionMap.h"

class BBMgr_Skip_iMX51_2Kpage : public ImxSkipMaps<BBMgr_Skip_iMX51_2Kpage> {
 public:
  static constexpr uint32_t kPartitions = 16;
  static constexpr uint32_t kTableBlocks = 2;
  // The blocks two bits each of 512 bytes describe.
  static constexpr uint32_t kTableBlocksDescribed = 2048;
  // A socket's table area: page A (mirror) then page B (main), 2112 bytes each.
  static constexpr uint32_t kTablePage = 2112;
  static constexpr uint32_t kArea = 2 * kTablePage;
  static constexpr uint32_t kBits = 512;       // bad-block bits at the start of each page
  static constexpr uint32_t kRecord = 512;     // the 8-byte record, then its code
  static constexpr uint32_t kUnitBytes = 520;  // what the code protects
  static constexpr uint8_t table0[8] = {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xFF};  // "1tbB"
  static constexpr uint8_t table1[8] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xFF};  // "Bbt0"

  BBMgr_Skip_iMX51_2Kpage(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Skip_iMX51_2Kpage() override;

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;

  void ParseBlockNum(uint32_t blk, uint32_t& byteIndex, uint32_t& mask);
  void ECC_Skip_iMX51_8BYTE(const uint8_t* unit, uint8_t* code);

  uint32_t m_dwDevicePartitionStartBlock[kPartitions] = {};
  uint32_t m_dwDevicePartitionEndBlock[kPartitions] = {};
  uint32_t m_dwDevicePartitionLength[kPartitions] = {};
  uint32_t m_dwDevicePartitionSize[kPartitions] = {};
  uint32_t m_dwNumPartitions = 0;
  const char* m_pszPartitionStartName[kPartitions] = {};
  const char* m_pszPartitionEndName[kPartitions] = {};
  const char* m_pszPartitionLengthName[kPartitions] = {};
  uint8_t* m_pBbtBuf;  // four areas, host memory, owned

 private:
  uint8_t* Area(int s) const { return m_pBbtBuf + kArea * uint32_t(s); }
};
