// A scheme for the image-operation tests: "Skip Bad Blocks" with the
// optional answers a test configures (one buffer per socket, sockets left
// out, page budgets, pre-program blocks, a restricted blank check).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bbm/BBMgr_Skip.h"

struct ImageSchemeConfig {
  // Deliver each page as four socket buffers: the image page with the first
  // byte XORed with the DUT number + 1.
  bool socket_buffers = false;
  // ... for the pages this says (socket_buffers off).
  std::function<bool(uint32_t page)> socket_page;
  // DUTs that get no buffer for a block (socket buffers only).
  std::function<uint8_t(uint32_t blk)> null_duts;
  int page_budget = -1;              // ErrorBitsAllowedPerPage
  int block_budget = -1;             // TotallyErrorBitsAllowedInBlock
  std::function<uint32_t(int)> ecc;  // QueryExpOnChipECCState
  struct PreProg {
    uint32_t logical;
    std::array<uint32_t, 4> phys;
  };
  std::vector<PreProg> preprog;
  bool disturb_blank_check = false;
  // Changes the skip walk's physical blocks of a logical block (for
  // example to blocks outside the device).
  std::function<void(uint32_t blk, uint32_t phys[4])> translate;
};

ImageSchemeConfig& ImageScheme();
constexpr uint32_t kImageSchemeId = 9701;
// Selects the scheme for the job.
void UseImageScheme(std::map<std::string, uint32_t>& features);

class BBMgr_ImageTest : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;

  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  int ErrorBitsAllowedPerPage(int) override { return ImageScheme().page_budget; }
  int TotallyErrorBitsAllowedInBlock(int) override { return ImageScheme().block_budget; }
  uint32_t QueryExpOnChipECCState(int blk) override { return ImageScheme().ecc ? ImageScheme().ecc(blk) : 0; }
  uint32_t GetNumBlocksPreProg() override { return uint32_t(ImageScheme().preprog.size()); }
  uint32_t GetPreProgBlock(uint32_t i, uint32_t* phys) override;
  bool BBMDisturbBlankCheck() override { return ImageScheme().disturb_blank_check; }
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t blk, uint32_t phys[4]) override {
    BBMgr_Skip::BlockNumTranslate(blk, phys);
    if (ImageScheme().translate) ImageScheme().translate(blk, phys);
  }

 private:
  std::vector<uint8_t> m_socket_pages[4];
};
