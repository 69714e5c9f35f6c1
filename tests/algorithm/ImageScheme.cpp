/*
 * Each hook reads the one shared configuration when it is called, so a test can change the answers
 * of a scheme that already exists. For page data the skip scheme answers first, and its buffers
 * are then replaced by copies owned per DUT.
 */
#include "tests/algorithm/ImageScheme.h"

BB_SCHEME_CLASS("Image Test Scheme", BBMgr_ImageTest, kImageSchemeId)

ImageSchemeConfig& ImageScheme() {
  static ImageSchemeConfig cfg;
  return cfg;
}

void UseImageScheme(std::map<std::string, uint32_t>& features) {
  features["Bad block handling type"] = kImageSchemeId;
}

void BBMgr_ImageTest::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                  ImagePageInfo& info) {
  BBMgr_Skip::PageDataGet(blk, page, mode, bufs, info);
  const ImageSchemeConfig& c = ImageScheme();
  if (!c.socket_buffers && !(c.socket_page && c.socket_page(page))) return;
  mode = DM_SOCKET_BUFFERS;
  const uint8_t none = c.null_duts ? c.null_duts(blk) : 0;
  for (int d = 0; d < 4; ++d) {
    if (none & (1u << d)) {
      bufs[d] = nullptr;
      continue;
    }
    m_socket_pages[d].assign(bufs[d], bufs[d] + m_page_sz_bytes);
    // Makes the four copies differ: an image byte 0x10 becomes 0x11, 0x12, 0x13 and 0x14 on DUTs 0
    // to 3.
    m_socket_pages[d][0] = uint8_t(m_socket_pages[d][0] ^ (d + 1));
    bufs[d] = m_socket_pages[d].data();
  }
}

uint32_t BBMgr_ImageTest::GetPreProgBlock(uint32_t i, uint32_t* phys) {
  const auto& e = ImageScheme().preprog.at(i);
  for (int d = 0; d < 4; ++d) phys[d] = e.phys[d];
  return e.logical;
}
