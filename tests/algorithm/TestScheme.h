// A scheme for the NAND algorithm's tests: it behaves as "Skip Bad Blocks",
// records the notifications it receives and answers the optional questions
// as the test configures it.  Select it with UseTestScheme() before the
// algorithm's Initialize.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bbm/BBMgr_Skip.h"

struct TestSchemeConfig {
  std::vector<std::string> log;  // notifications, in order
  int marks_result = 2;          // GetBlocksToMarkBad answer
  std::vector<uint32_t> marks[4];
  int mark_pages = 1;
  uint8_t mark_fill = 0xFF;          // content of the mark page
  std::vector<uint16_t> special;     // special mark table (empty: none)
  std::function<uint32_t(int)> ecc;  // QueryExpOnChipECCState
  bool bbm_erase = false;            // NeedBBMStyleErase
  // BlockNumTranslate override: logical block -> four physical blocks.
  std::function<void(uint32_t, uint32_t*)> translate;
  uint32_t num_prog = 0;  // 0: the Skip count
  // Called when a bad-block scan starts, after its reset.
  std::function<void()> on_scan_start;
};

TestSchemeConfig& TestScheme();
constexpr uint32_t kTestSchemeId = 9901;
// Selects the scheme for the job.
void UseTestScheme(std::map<std::string, uint32_t>& features);

class BBMgr_Test : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;

  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  int ReportBadBlock(uint16_t mask, uint32_t blk) override;
  int ReportBackBadBlock(uint8_t* map) override;
  void NewDevicesNotify() override;
  bool BadBlocksReadNotify() override;
  void PostBadBlockInfo() override;
  int GetBlocksToMarkBad(int counts[4], uint32_t* lists[4], uint8_t* markPage, int* pagesToWrite) override;
  void CleanUpGetBlocksToMarkBad(int counts[4], uint32_t* lists[4]) override;
  void ResetVariantBeforeBBScan() override;
  bool HasSpecialBBmark() override;
  uint16_t* GetSpecialBBmark() override;
  uint32_t QueryExpOnChipECCState(int blk) override;
  bool NeedBBMStyleErase() override;
  int BB_InitialHandleBBMark() override;
};
