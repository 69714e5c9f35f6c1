#include "tests/algorithm/ImageScheme.h"

namespace {
bool QueryImageScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  switch (q) {
    case BadBlockMgr::BBQ_NAME:
      *out = const_cast<char*>("Image Test Scheme");
      return true;
    case BadBlockMgr::BBQ_UNIQUE_ID:
      *out = reinterpret_cast<void*>(uintptr_t(kImageSchemeId));
      return true;
    case BadBlockMgr::BBQ_FILE_NAME:
      *out = const_cast<char*>("BBMgr_ImageTest");
      return true;
    case BadBlockMgr::BBQ_CONSTRUCTOR:
      *out = reinterpret_cast<void*>(&BBMgr_ImageTest::Construct);
      return true;
  }
  return false;
}
}  // namespace

ImageSchemeConfig& ImageScheme() {
  static ImageSchemeConfig cfg;
  return cfg;
}

void UseImageScheme(std::map<std::string, uint32_t>& features) {
  static bool registered = false;
  if (!registered) BadBlockMgr::AddBBScheme(QueryImageScheme);
  registered = true;
  features["Bad block handling type"] = kImageSchemeId;
}

BadBlockMgr* BBMgr_ImageTest::Construct(BB_SCHEME_PARAMS* p) {
  return new (ALIGNED_BUF_POOL)
      BBMgr_ImageTest(p->dev_blocks, p->img_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size,
                      p->spare_size, p->flashapi_p, p->dev_width_bits, p->die_area_beg,
                      p->die_img_beg, p->die_area_end, p->die_img_end, p->dev_avail_bytes, 0);
}

void BBMgr_ImageTest::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                  ImagePageInfo& info) {
  BBMgr_Skip::PageDataGet(blk, page, mode, bufs, info);
  const ImageSchemeConfig& c = ImageScheme();
  if (!c.socket_buffers) return;
  mode = DM_SOCKET_BUFFERS;
  const uint8_t none = c.null_duts ? c.null_duts(blk) : 0;
  for (int d = 0; d < 4; ++d) {
    if (none & (1u << d)) {
      bufs[d] = nullptr;
      continue;
    }
    m_socket_pages[d].assign(bufs[d], bufs[d] + m_page_sz_bytes);
    m_socket_pages[d][0] = uint8_t(m_socket_pages[d][0] ^ (d + 1));
    bufs[d] = m_socket_pages[d].data();
  }
}

uint32_t BBMgr_ImageTest::GetPreProgBlock(uint32_t i, uint32_t* phys) {
  const auto& e = ImageScheme().preprog.at(i);
  for (int d = 0; d < 4; ++d) phys[d] = e.phys[d];
  return e.logical;
}
