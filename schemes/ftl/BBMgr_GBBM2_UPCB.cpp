#include "schemes/ftl/BBMgr_GBBM2_UPCB.h"

#include <new>

BB_SCHEME_CLASS("Samsung GBBM2_UPCB", BBMgr_GBBM2_UPCB, 28)

using namespace gbbm2;

BBMgr_GBBM2_UPCB::BBMgr_GBBM2_UPCB(BB_SCHEME_CTOR_PARAMS)
    : Gbbm2Core(kRules, BB_SCHEME_CTOR_ARGS), m_LPCB_Location(0) {}

BBMgr_GBBM2_UPCB::~BBMgr_GBBM2_UPCB() { delete[] m_pOutOfWindowPage; }

void BBMgr_GBBM2_UPCB::ReadMoreFeatures() {
  Feature("LPCB location in image file", &m_LPCB_Location, LM_HERE);
  static const char* const kLines[3] = {"m_LPCB_Location=0, Next block after UPCB#2",
                                        "m_LPCB_Location=1, Last block of device image",
                                        "m_LPCB_Location=2, Last block of device image (DLL handle)"};
  if (m_LPCB_Location <= 2) {
    m_flashapi_p->EvtLogPost(kLines[m_LPCB_Location]);
  } else {
    EvtLogPostf("Error: m_LPCB_Location = %d is larger than 2", int(m_LPCB_Location));
    m_LPCB_Location = 0;
  }
}

void BBMgr_GBBM2_UPCB::PageDataGetExtra(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                        ImagePageInfo& info) {
  const uint64_t offset = (uint64_t(blk) * m_pages_per_blk + page) * m_page_sz_bytes;
  const uint64_t limit = uint64_t(m_img_blocks) * m_pages_per_blk * m_page_sz_bytes;
  if (offset >= limit || page >= m_pages_per_blk) Fail(ERR_INDEX, LM_HERE, nullptr);
  uint8_t* p = nullptr;
  const uint64_t base = info.img_offset();
  // A page wholly inside the window is handed out there; any other is
  // fetched from the host.
  if (info.beg_data_p != nullptr && info.end_data_p >= info.beg_data_p && offset >= base &&
      offset - base + m_page_sz_bytes <= uint64_t(info.end_data_p - info.beg_data_p) + 1) {
    p = info.beg_data_p + (offset - base);
  } else {
    if (m_pOutOfWindowPage == nullptr) m_pOutOfWindowPage = new (std::nothrow) uint8_t[m_page_sz_bytes];
    if (m_pOutOfWindowPage == nullptr || offset > 0xFFFFFFFFu) Fail(ERR_INDEX, LM_HERE, nullptr);
    uint8_t* buffer = m_pOutOfWindowPage;
    if (m_flashapi_p->ImageBufGet(uint32_t(offset), &buffer, m_page_sz_bytes) == 0)
      Fail(ERR_INDEX, LM_HERE, nullptr);
    p = buffer;
  }
  mode = DM_IMAGE_PAGE;
  for (int s = 0; s < 4; ++s) bufs[s] = p;
}

void BBMgr_GBBM2_UPCB::PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf, ImagePageInfo& info) {
  DATA_MODE_E mode = DM_IMAGE_PAGE;
  uint8_t* bufs[4] = {nullptr, nullptr, nullptr, nullptr};
  if (m_LPCB_Location == 1 && blk == m_DataBlkAmount + 2)
    PageDataGetExtra(m_dev_blocks - 1, page, mode, bufs, info);
  else
    BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  buf = bufs[0];
}

uint8_t* BBMgr_GBBM2_UPCB::BaseImagePage(uint32_t k, uint32_t page, ImagePageInfo& info) {
  if (k != 2 || m_LPCB_Location == 0) return Gbbm2Core::BaseImagePage(k, page, info);
  DATA_MODE_E mode = DM_IMAGE_PAGE;
  uint8_t* bufs[4] = {nullptr, nullptr, nullptr, nullptr};
  PageDataGetExtra(m_dev_blocks - 1, page, mode, bufs, info);
  return bufs[0];
}

namespace {

constexpr uint8_t kSecondUpcb = BBMgr_GBBM2_UPCB::kSecondUpcbPage;

// Page 0 of every special block: the image page with the control page in
// sectors and slots 0-1; page 1: the map twice and two header sectors.
const PageRow kSectors[] = {
    OnImageRow(0, kUpcbPage),
    MapPageRow(0, kUbmp),
    PageRow::Assembled(1, 0, 0, Base::kImage, {Src(kSecondUpcb), Src(kSecondUpcb), kKeep, kKeep},
                       {Src(kUpcbPage), Src(kUpcbPage), kKeep, kKeep}),
    MapPageRow(1, kUbmp),
    OnImageRow(2, kLpcbPage),
    MapPageRow(2, kLbmp),
};

}  // namespace

Layout BBMgr_GBBM2_UPCB::PageLayout() {
  if (m_page_size == 512) return kThreeBlockSmall;
  if (m_page_size == 1024 || m_page_size == 2048) {
    if (m_mainBytes != 2048 || m_spareBytes < 64) Fail(ERR_ALGORITHM, LM_HERE, "Not defined page layout.");
    return {kSectors, 6};
  }
  PageSizeFail(LM_HERE);
}
