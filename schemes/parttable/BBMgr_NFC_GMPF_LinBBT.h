// Scheme "Multi-Partition w NFC an BBT" (160): the QMP partition map (bad
// blocks skipped inside each of 16 partitions, the program list the data
// blocks only) and one flash bad-block table page per socket as page 0 of
// every block of the table partition (the last used one, unless it starts
// where partition 1 does): the two-bit pairs from byte 0, "Bbt0" and the
// version behind the first 512 bytes, and the NAND controller's GF(2^9)
// Reed-Solomon check bytes of bytes 0 .. 518 at 519 .. 527
// (bbm/codec/NfcSectorCode.h).  The pairs must end before the pattern: at
// most 2048 blocks.
#pragma once
#include <cstdint>

#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

class BBMgr_NFC_GMPF_LinBBT : public QmpPartitionMap<BBMgr_NFC_GMPF_LinBBT, BBMgr_Qualcomm, 16> {
 public:
  using QmpPartitionMap::QmpPartitionMap;
  ~BBMgr_NFC_GMPF_LinBBT() override;

  static constexpr qmp::QmpMapRules kMapRules =
      qmp::QmpMapRules()
          .End(qmp::EndRule::kUpToDevice)
          .Check(qmp::TableCheck::kStartAndLength)
          .List(qmp::ProgramList::DataOnly())
          .MainSizes(qmp::kAnyMainSize)
          .Marks(qmp::MarkTable::Fixed(qmp::FixedMarks::Entries(64).EndAt(54).MarksAt({0, 53}),
                                       qmp::FixedMarks::Entries(64).EndAt(6).MarksAt({0, 5})))
          .Failure(qmp::kNotEnoughOnDut);

  static constexpr uint32_t kMaxBlocks = 2048;  // pairs in bytes 0 .. 511
  static constexpr uint32_t kPatternAt = 512;

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  // phys[s] = the socket's map entry; an entry beyond the device is error 40.
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4], uint32_t start) override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool FillBadBlocksWithZeros() override { return true; }

  // Members after the partition map's, in order.
  uint32_t m_dwBBTStartBlock = 0;  // first logical block whose page 0 is the table page
  uint8_t* m_pBBTPageBuf[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};

 private:
  uint32_t PageBytes() const { return m_dev_word_size * (m_page_size + m_spare_size); }
  void TablePageBuild(int s);
};
