#include "schemes/ftl/BBMgr_GBBM2.h"

BB_SCHEME_CLASS("Samsung GBBM2", BBMgr_GBBM2, 33)

using namespace gbbm2;

BBMgr_GBBM2::BBMgr_GBBM2(BB_SCHEME_CTOR_PARAMS)
    : Gbbm2Core(kRules, BB_SCHEME_CTOR_ARGS), m_DevWidthBits(dev_width_bits) {}

namespace {

// Four 512-byte sectors and four 16-byte slots.
const PageRow kSectors[] = {
    PageRow::Assembled(0, 0, 0, Base::kBlank, {Src(kUpcbPage), Src(kUpcbPage), kBlank, kBlank},
                       {Src(kUpcbPage), Src(kUpcbPage), kBlank, kBlank}),
    MapPageRow(0, kUbmp),
    OnImageRow(2, kLpcbPage),
    MapPageRow(2, kLbmp),
};

}  // namespace

Layout BBMgr_GBBM2::PageLayout() {
  if (m_page_size == 512) return kThreeBlockSmall;
  if (m_page_size == 1024) {
    // Four sectors and slots need 2048 + 64 bytes (a 16-bit device).
    if (m_mainBytes != 2048 || m_spareBytes < 64) Fail(ERR_ALGORITHM, LM_HERE, "Not defined page layout.");
    return {kSectors, 4};
  }
  if (m_page_size == 2048) Fail(ERR_ALGORITHM, LM_HERE, "Under development.");
  PageSizeFail(LM_HERE);
}
