// Scheme "Skip MPF WRLX": the QMP partition map (16 partitions with an
// Attribute each, only block 0 and the partitions' data programmed) whose
// logical block 0 starts with two header pages built per socket: pages 0..2
// the socket's bad-block list, page 3 the STAT page, each with a CRC-16 over
// its payload and a BCH-8 code per 512-byte sector in the spare area.
#pragma once
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

class BBMgr_MPF_WLRX : public QmpPartitionMap<BBMgr_MPF_WLRX, BBMgr_Qualcomm, 16> {
 public:
  BBMgr_MPF_WLRX(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_MPF_WLRX() override;

  static constexpr qmp::QmpMapRules kMapRules = qmp::QmpMapRules()
                                                    .Check(qmp::TableCheck::kStartAndLengthInSize)
                                                    .MainSizes(qmp::kAnyMainSize)
                                                    .Marks(qmp::MarkTable::None())
                                                    .Failure(qmp::kNotEnoughOnDut);

  static constexpr uint32_t kPageImages = 8;  // two per socket
  static constexpr uint32_t kSectors = 4;     // 512-byte sectors with a code
  static constexpr uint32_t kEccFirst = 4;    // spare byte of sector 0's code
  static constexpr uint32_t kEccStride = 14;
  static constexpr uint32_t kStatCrcAt = 2020;  // the STAT page's CRC

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;

  void PartitionReadMore(unsigned p);
  void SetWorkSpace_FF();
  // 16-bit value stored big-endian at a work-space offset.
  void PutWordIntoWorkspace(uint16_t value, uint32_t offset);
  // The header CRC-16 with its two bytes swapped: stored big-endian it
  // writes the CRC's low byte first.
  uint16_t CalcCRC(const uint8_t* data, uint32_t len);
  // The BCH-8 codes of the first four 512-byte sectors of main into spare.
  void CalcECC(const uint8_t* main, uint8_t* spare);
  void Compute512_ECC_TYPE_18(const uint8_t* data, uint8_t* ecc);

  uint32_t m_dwMainAreaBytes;
  uint32_t m_dwSpareAreaBytes;
  uint32_t m_dwPageBytes;
  uint32_t m_dwDevicePartitionAttribute[16] = {};
  const char* m_pszPartitionAttributeName[16] = {};
  uint32_t m_dwWorkSpaceSize = 0;
  uint8_t* m_pWorkSpace = nullptr;

 private:
  uint8_t* ListPage(int s) { return m_pWorkSpace + 2 * uint32_t(s) * m_dwPageBytes; }
  uint8_t* StatPage(int s) { return ListPage(s) + m_dwPageBytes; }
  void HeaderPagesBuild();
};
