#include "bbm/SchemeParts.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace parts {

namespace {
const char* const kNotConstructed = "Error, BBM not contructed";
}  // namespace

BadBlockMgr* Construct(const BadBlockMgr& whole, BadBlockMgr::BB_SCHEME_PARAMS* params, int id) {
  FlashProgAPI* host = params->flashapi_p;
  BadBlockMgr::QUERY_FP query = nullptr;
  char msg[96];
  if (!BadBlockMgr::GetBBSchemeCallBack(id, &query)) {
    std::snprintf(msg, sizeof msg, "%s ID=0x%2X", "Unsupported ", unsigned(id));
    whole.Fail(ERR_CONFIG, LM_HERE, msg);
  }
  const char* name = nullptr;
  if (!BadBlockMgr::BBSchemeGetName(query, &name)) whole.Fail(ERR_CONFIG, LM_HERE, kNotConstructed);
  std::snprintf(msg, sizeof msg, "Bad blocking scheme = %s", name);
  host->EvtLogPost(msg);
  BadBlockMgr* part = nullptr;
  if (!BadBlockMgr::BBSchemeContruct(query, params, &part) || part == nullptr)
    whole.Fail(ERR_CONFIG, LM_HERE, kNotConstructed);
  return part;
}

BadBlockMgr::BB_SCHEME_PARAMS RegionParams(const BadBlockMgr& w, uint32_t dev_blocks, uint32_t img_blocks) {
  BadBlockMgr::BB_SCHEME_PARAMS p{};
  p.dev_blocks = dev_blocks;
  p.img_blocks = img_blocks;
  p.pages_per_blk = w.m_pages_per_blk;
  p.blk_bad_max = w.m_blk_bad_max;
  p.page_size = w.m_page_size;
  p.spare_size = w.m_spare_size;
  p.flashapi_p = w.m_flashapi_p;
  p.dev_width_bits = uint8_t(w.m_dev_width_bits);
  p.die_area_beg = w.m_die_area_beg;
  p.die_img_beg = w.m_die_img_beg;
  p.die_area_end = w.m_die_area_end;
  p.die_img_end = w.m_die_img_end;
  p.dev_avail_bytes = w.m_dev_avail_bytes;
  return p;
}

void PutBmpMarker(BadBlockMgr::DATA_MODE_E& mode, uint8_t* bufs[4], const ImagePageInfo& info,
                  uint8_t* own[4], uint32_t main_bytes, uint32_t page_bytes) {
  if (mode == BadBlockMgr::DM_IMAGE_PAGE) {
    if (bufs[0] == nullptr) return;  // a page no socket receives
    for (int s = 1; s < 4; ++s) bufs[s] = bufs[0];
    mode = BadBlockMgr::DM_SOCKET_BUFFERS;
  }
  for (int s = 0; s < 4; ++s) {
    uint8_t* p = bufs[s];
    if (p == nullptr) continue;
    if (info.beg_data_p != nullptr && p >= info.beg_data_p && p <= info.end_data_p) {
      std::memcpy(own[s], p, page_bytes);
      p = bufs[s] = own[s];
    }
    std::memcpy(p + main_bytes, kBmpMarker, sizeof kBmpMarker);
  }
}

}  // namespace parts
