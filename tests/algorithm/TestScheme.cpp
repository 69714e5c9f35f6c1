/*
 * Acts as the Skip scheme with a tap on it: notifications append their name to a log and then run
 * the BBMgr_Skip code, while the optional questions are answered from settings. Settings and log
 * sit in one object shared by the whole process, so a test can fill it before the scheme exists
 * and read it afterwards. Whatever one test leaves there stays until it is overwritten.
 */
#include "tests/algorithm/TestScheme.h"

#include <map>

BB_SCHEME_CLASS("Test Scheme", BBMgr_Test, kTestSchemeId)

TestSchemeConfig& TestScheme() {
  static TestSchemeConfig cfg;
  return cfg;
}

void UseTestScheme(std::map<std::string, uint32_t>& features) {
  features["Bad block handling type"] = kTestSchemeId;
}

void BBMgr_Test::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  if (TestScheme().translate)
    TestScheme().translate(logBlk, phys);
  else
    BBMgr_Skip::BlockNumTranslate(logBlk, phys);
}
uint32_t BBMgr_Test::NumBlocksProgGet() {
  // Zero means "not set", so a test cannot force a count of 0 through this field.
  return TestScheme().num_prog != 0 ? TestScheme().num_prog : BBMgr_Skip::NumBlocksProgGet();
}
int BBMgr_Test::ReportBadBlock(uint16_t mask, uint32_t blk) {
  TestScheme().log.push_back("ReportBadBlock " + std::to_string(blk) + " " + std::to_string(mask));
  return BBMgr_Skip::ReportBadBlock(mask, blk);
}
int BBMgr_Test::ReportBackBadBlock(uint8_t* map) {
  TestScheme().log.push_back("ReportBackBadBlock");
  return BBMgr_Skip::ReportBackBadBlock(map);
}
void BBMgr_Test::NewDevicesNotify() {
  TestScheme().log.push_back("NewDevicesNotify");
  BBMgr_Skip::NewDevicesNotify();
}
bool BBMgr_Test::BadBlocksReadNotify() {
  TestScheme().log.push_back("BadBlocksReadNotify");
  return BBMgr_Skip::BadBlocksReadNotify();
}
void BBMgr_Test::PostBadBlockInfo() {
  TestScheme().log.push_back("PostBadBlockInfo");
  BBMgr_Skip::PostBadBlockInfo();
}
int BBMgr_Test::GetBlocksToMarkBad(int counts[4], uint32_t* lists[4], uint8_t* markPage, int* pagesToWrite) {
  TestSchemeConfig& c = TestScheme();
  c.log.push_back("GetBlocksToMarkBad");
  // Answer 2 leaves all four output arguments unwritten.
  if (c.marks_result == 2) return 2;
  for (int d = 0; d < 4; ++d) {
    counts[d] = int(c.marks[d].size());
    // The caller gets pointers into the config's own vectors, so these must not be resized while
    // the lists are in use, and the clean-up call has nothing to free.
    lists[d] = c.marks[d].empty() ? nullptr : c.marks[d].data();
  }
  for (uint32_t i = 0; i < m_page_tot_sz_bytes; ++i) markPage[i] = c.mark_fill;
  *pagesToWrite = c.mark_pages;
  return c.marks_result;
}
void BBMgr_Test::CleanUpGetBlocksToMarkBad(int[4], uint32_t* [4]) {
  TestScheme().log.push_back("CleanUpGetBlocksToMarkBad");
}
int BBMgr_Test::BB_InitialHandleBBMark() {
  if (TestScheme().on_scan_start) TestScheme().on_scan_start();
  return 1;
}
void BBMgr_Test::ResetVariantBeforeBBScan() { TestScheme().log.push_back("ResetVariantBeforeBBScan"); }
bool BBMgr_Test::HasSpecialBBmark() { return !TestScheme().special.empty(); }
uint16_t* BBMgr_Test::GetSpecialBBmark() {
  return TestScheme().special.empty() ? nullptr : TestScheme().special.data();
}
uint32_t BBMgr_Test::QueryExpOnChipECCState(int blk) { return TestScheme().ecc ? TestScheme().ecc(blk) : 0; }
bool BBMgr_Test::NeedBBMStyleErase() { return TestScheme().bbm_erase; }
