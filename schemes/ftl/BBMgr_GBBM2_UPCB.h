// Scheme "Samsung GBBM2_UPCB": the three-block GBBM2 layout whose large-page
// control pages lie over image pages, with the LPCB page over an image block
// the job chooses; the special blocks are read back too.
#pragma once
#include "schemes/ftl/Gbbm2Core.h"

class BBMgr_GBBM2_UPCB : public gbbm2::Gbbm2Core {
 public:
  BBMgr_GBBM2_UPCB(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_GBBM2_UPCB() override;
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf, ImagePageInfo& info) override;
  // Page `page` of image block `blk` for every socket (DM_IMAGE_PAGE), from
  // the window or, outside it, fetched from the host.
  virtual void PageDataGetExtra(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                ImagePageInfo& info);

  // Kinds: 0 UPCB page, 1 (nothing: the second UPCB block), 2 LPCB page,
  // 3 UBMP, 4 LBMP, 5 the UPCB page of the second UPCB block (naming the
  // first).
  static constexpr uint8_t kSecondUpcbPage = 5;
  static constexpr gbbm2::Rules kRules = [] {
    gbbm2::Rules r;
    r.format.kinds = 6;
    r.format.small16 = gbbm2::Small16::kLayout512;
    r.format.controls[2] = gbbm2::ControlRule::Unlocked(kSecondUpcbPage, 0);
    r.read_specials = true;
    r.texts.dtor = "BBMgr_GBBM2_UPCB: dtor\n";
    return r;
  }();

  // 0 "Next block after UPCB#2", 1 "Last block of device image",
  // 2 "Last block of device image (DLL handle)".
  uint32_t m_LPCB_Location;

 protected:
  void ReadMoreFeatures() override;
  gbbm2::Layout PageLayout() override;
  uint8_t* BaseImagePage(uint32_t k, uint32_t page, ImagePageInfo& info) override;

 private:
  uint8_t* m_pOutOfWindowPage = nullptr;  // m_page_sz_bytes, kept for the object's life
};
