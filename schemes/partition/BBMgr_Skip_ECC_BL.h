// Scheme "Skip ECC BL": the QMP partition map that rewrites the boot
// loader's first page (page 0 of logical block 0) per socket: main bytes
// 8..39 carry the low bytes of the socket's device blocks of logical blocks
// 1..32, and the spare area the SmartMedia ECC of the first eight 256-byte
// chunks of the main area.
#pragma once
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

class BBMgr_Skip_ECC_BL : public QmpPartitionMap<BBMgr_Skip_ECC_BL, BBMgr_Qualcomm, 16> {
 public:
  using QmpPartitionMap::QmpPartitionMap;
  ~BBMgr_Skip_ECC_BL() override;

  static constexpr qmp::QmpMapRules kMapRules = qmp::QmpMapRules().Marks(qmp::MarkTable::None());

  static constexpr uint32_t kHeaderBytes = 34;  // bytes 0..31 are used
  static constexpr uint32_t kHeaderUsed = 32;
  static constexpr uint32_t kHeaderOffset = 8;  // in the boot page's main area
  static constexpr uint32_t kChunks = 8;        // 256-byte chunks with a code

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;

  // The SmartMedia Hamming code of 256 bytes: out1 the complemented line
  // parities LP15..LP08, out2 LP07..LP00, out3 the complemented column
  // parities CP5..CP0 in bits 7..2 with bits 1 and 0 set.
  static void SmartMediaEcc21(const uint8_t* data, uint8_t* out1, uint8_t* out2, uint8_t* out3);

  uint8_t* m_pBootHeader[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint8_t* m_pBootPage[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
};
