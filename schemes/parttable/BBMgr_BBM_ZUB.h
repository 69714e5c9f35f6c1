// Scheme "BBM ZUB" (300): 16 partitions with an ID besides start, end and
// size ("ZUB Partition %d Start/End/Size/ID").  Partitions are laid out with
// bad blocks skipped inside each, except the substitution area (from the
// partition tagged 0x534F up to the reserve partition): there a bad block
// keeps its place and is replaced by a good block of the reserve partition
// (the one after the partition tagged 0x524F), blocks Start .. End - 1.
// A BBT (one byte a block) and an SBT (one 16-bit entry a block) for blocks
// 0 .. 339, behind a "BBM" header with byte sums, make the table page,
// written as page 0 of every data block of the table partition (tag
// 0x4D42); its spare holds each sector's EccGen_S code, "BM", the data
// length and a byte sum.
#pragma once
#include <cstdint>

#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

class BBMgr_BBM_ZUB : public QmpPartitionMap<BBMgr_BBM_ZUB, BBMgr_Qualcomm, 16> {
 public:
  BBMgr_BBM_ZUB(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_BBM_ZUB() override;

  static constexpr qmp::QmpMapRules kMapRules =
      qmp::QmpMapRules()
          .NameFormats("ZUB Partition %d Start", "ZUB Partition %d End", "ZUB Partition %d Size")
          .End(qmp::EndRule::kUpToDevice)
          .MainSizes(qmp::kAnyMainSize)
          .Marks(qmp::MarkTable::None());

  // Partition tags.
  static constexpr uint32_t kTableTag = 0x4D42;
  static constexpr uint32_t kSubstTag = 0x534F;
  static constexpr uint32_t kReserveTag = 0x524F;  // the reserve is the partition after it
  // Table page layout.
  static constexpr uint32_t kEntries = 340;  // blocks 0 .. 339 in each table
  static constexpr uint32_t kBbtAt = 32;
  static constexpr uint32_t kSbtAt = kBbtAt + kEntries;          // 372
  static constexpr uint32_t kDataBytes = kSbtAt + 2 * kEntries;  // 1052
  static constexpr uint8_t kBbtGood = 0xFF, kBbtBad = 0x00, kBbtSubstituted = 0x01;
  static constexpr uint16_t kSbtNone = 0xFFFF, kSbtBadReserve = 0x0000;

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;

  // Per socket: BBT, SBT and the substitution area's map entries.
  void MakeBBTSBTAndMap();
  // Per socket: the table page from its BBT and SBT.
  void GenBBTPage();
  // Mask of the sockets whose IPL partition's first or second block is bad.
  uint32_t CheckIPLIsBad();
  // The 32-bit sum of p[0 .. n-1].
  static uint32_t CalcCS(const uint8_t* p, uint32_t n);
  // Reverses the n (2 or 4) bytes at p.
  static void BS_swap(uint8_t* p, uint32_t n);

  // Members after the partition map's, in order.
  uint32_t m_dwPartitionID[16] = {};
  uint8_t* m_page_buf_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  int32_t m_BBMPartition = -1, m_IPLPartition = -1, m_SubstPartition = -1, m_SBTPartition = -1;
  uint8_t* m_bbt_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint8_t* m_sbt_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};

 private:
  void GeometryCheck();
  void TableRead();
  void RolesFind();
  void Post(const char* line) { m_flashapi_p->EvtLogPost(line); }
  uint16_t SbtGet(int s, uint32_t b) const;
  void SbtSet(int s, uint32_t b, uint16_t v);
};
