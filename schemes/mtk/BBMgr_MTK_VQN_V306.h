// Scheme "MTK VQN/PX4/RM8 Style V306": the VQN layout (MtkVqn.h) revised.
// In feature mode 1 a B-Image (Attribute bit 7) must be the last code
// partition and a U-Image (bit 4) is taken only with one; the list page
// leaves the B-Image out and skips the U-Image's record (counting one
// less), the space page zeroes the U-Image's record and names both images
// in its record after the tenth.  The extended header is built per socket
// when a page needs it, in one work buffer: for the boot header from the
// image, in its own pages from the page's own bytes, so that each page gets
// its part whatever the order of the requests.  All code partitions count
// until a partition of Attribute bit 2 ends them; FDM 5 remap records are
// reset at every power-up; no debug output.
#pragma once
#include "schemes/mtk/MtkVqn.h"

class BBMgr_MTK_VQN_V306 : public mtk::VqnCore {
 public:
  BBMgr_MTK_VQN_V306(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_MTK_VQN_V306() override;

  void NewDevicesNotify() override;
  using VqnCore::MakeExHeaderPage;
  // Fills socket s's block values into the 128-byte header.
  void MakeExHeaderPage(uint8_t* header, int socket);

  uint32_t m_uImageIdx;
  uint8_t* m_ex_work;  // the one 128-byte work buffer (feature mode 1)

  static constexpr mtk::VqnRules kRules = mtk::VqnRules().NoDebugLines();

 protected:
  uint32_t InitialCodePartitions(uint32_t maxParts) const override { return maxParts; }
  void ImageKindsCheck() override;
  void ExHeaderAlloc() override;
  void AfterMapping() override {}
  void ExHeaderOf(int s, uint8_t* h) override;
  bool ExHeaderPageGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4]) override;
  void ListLimits(bool space, uint32_t& limit, uint32_t& count, uint32_t& skip) const override;
  void SpaceInserted(int s, uint32_t limit, uint8_t* ins16) override;

 private:
  bool BImageLast() const;
  bool UImageInside(uint32_t limit) const { return m_uImageIdx > 0 && m_uImageIdx < limit; }
};
