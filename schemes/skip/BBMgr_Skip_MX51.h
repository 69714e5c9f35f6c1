// Scheme "Skip_MX51": the i.MX51 form of the header layout, on pages of
// 4096 + 224 bytes.  As for MX31, the body is skipped from the device start
// and the last four device blocks are header blocks on the last good blocks;
// their first four pages come from the header in image block
// m_dev_blocks - 4, rewritten per socket and protected by the 14-byte BCH
// code.  Page 0 of the image block the header names last receives the
// socket's bad-block list.
#pragma once
#include "schemes/skip/ImxHeaderSkip.h"

class BBMgr_Skip_MX51 : public ImxHeaderSkip<BBMgr_Skip_MX51> {
 public:
  static constexpr ImxHeaderRules kRules = ImxHeaderRules().Page(4096, 224).Area(0x4380, 4).RecordGap(26);
  static constexpr uint32_t kMarkEntries = 200;
  static constexpr uint32_t kNoBbtBlock = 0xFFFFFFFFu;
  // Header fields (page 0 of an area).
  static constexpr uint32_t kVersionField = 40;  // 02 00 00 CB
  static constexpr uint32_t kBodyEndField = 52;  // physical block of the first reserve block
  static constexpr uint32_t kOneFields[2] = {56, 60};
  static constexpr uint32_t kCountField = 68;
  // The 524-byte units the 14-byte code protects (code at unit + 524).
  static constexpr uint32_t kUnits[2] = {0, 538};
  static constexpr uint32_t kUnitBytes = 524;
  // The bad-block page: "BADT", count, the list up to byte 524, the code.
  static constexpr uint8_t kBbtSignature[4] = {0x42, 0x41, 0x44, 0x54};
  static constexpr uint32_t kBbtCount = 4;
  static constexpr uint32_t kBbtList = 8;

  BBMgr_Skip_MX51(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Skip_MX51() override;

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool HasSpecialBBmark() override { return true; }
  uint16_t* GetSpecialBBmark() override { return m_pSpecialBBmark; }

  // Each byte of `value`, least significant first, against the work space
  // from `offset`: a difference is error 40.
  void CompareWordOutOfWorkspace(uint32_t value, uint32_t offset);
  void ECC_Skip_MX51_14BYTE(const uint8_t* unit, uint8_t* code);

  uint16_t* m_pSpecialBBmark;  // kMarkEntries entries, host memory, owned
  uint32_t m_dwBbtBlock;       // logical block whose page 0 gets the bad-block list
  uint8_t* m_pPageBuf[MAX_SOCKET_NUM];

 private:
  void MarkTableBuild();
  // The socket's bad-block page from the image page; false when the host
  // cannot go on after a wrong signature.
  bool BbtPageBuild(int s, const uint8_t* image, uint8_t* page);
};
