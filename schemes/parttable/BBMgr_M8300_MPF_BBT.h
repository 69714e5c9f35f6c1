// Scheme "M8300 Multiple Partition style" (117): the QMP partition map with
// "SMP Partition" names (bad blocks skipped inside each of 16 partitions)
// and two pages in the device's highest good block, reached as the last
// logical block: page 0 a signature page, the same on every socket, page 1
// the socket's bad-block page.  Both are written in the controller's sector
// layout: four sectors of 512 data bytes, each followed by its 7-byte BCH-4
// code (bbm/codec/TableCodes.h, Bch4Code7), then 29 free spare bytes
// and their own code.
//
// The bad-block page holds two bytes per block for blocks 0 .. 1023
// (0xFF 0xFF good, 0xFF 0x3F bad); bad blocks above 1023 are mapped but
// have no entry.  A socket with four bad blocks in a row is refused.
#pragma once
#include <cstdint>

#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

class BBMgr_M8300_MPF_BBT : public QmpPartitionMap<BBMgr_M8300_MPF_BBT, BBMgr_Qualcomm, 16> {
 public:
  using QmpPartitionMap::QmpPartitionMap;
  ~BBMgr_M8300_MPF_BBT() override;

  static constexpr qmp::QmpMapRules kMapRules =
      qmp::QmpMapRules()
          .NameFormats("SMP Partition %d Start", "SMP Partition %d End", "SMP Partition %d Length")
          .End(qmp::EndRule::kUpToDevice)
          .MainSizes(qmp::kAnyMainSize)
          .Marks(qmp::MarkTable::TemplateByMainArea(qmp::kSpareEntries, qmp::kSpareEntries,
                                                    qmp::kSpareEntries, 0));

  // The controller's sector layout of a 2048 + 64-byte page.
  static constexpr uint32_t kSectorData = 512;
  static constexpr uint32_t kCheckBytes = 7;
  static constexpr uint32_t kSectorBytes = kSectorData + kCheckBytes;  // 519
  static constexpr uint32_t kFreeSpareAt = 4 * kSectorBytes;           // 2076
  static constexpr uint32_t kFreeSpareBytes = 29;
  static constexpr uint32_t kFreeSpareCheckAt = kFreeSpareAt + kFreeSpareBytes;  // 2105
  static constexpr uint32_t kListedBlocks = 1024;   // two entry bytes each in the data
  static constexpr uint32_t kSpareSignatureAt = 8;  // free spare byte of the bad-block page's signature

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;

  // The maps, each socket's bad-block page and its table block.
  void MapBlocks();
  // The four sectors' codes and the free spare's code of a page.
  void MakeSpare(uint8_t* page);
  // The BCH-4 code of data[0 .. len-1] into ecc[0 .. 6].
  static void CalculateECC(uint8_t* ecc, const uint8_t* data, uint32_t len);
  // Exchanges the two bytes of every 16-bit word of p[0 .. len-1].
  static void SwapEndianBuff(uint8_t* p, uint32_t len);
  // The page byte of data byte i (i below 2048).
  static constexpr uint32_t DataAt(uint32_t i) { return i + kCheckBytes * (i / kSectorData); }

  // Members after the partition map's, in order.
  uint8_t* m_sig_page_p = nullptr;
  uint8_t* m_bbt_page_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};

 private:
  void GeometryCheck();
  uint8_t* PageAlloc();
  // An erased bad-block page with the spare signature and its code.
  void BbtPageReset(uint8_t* page);
};
