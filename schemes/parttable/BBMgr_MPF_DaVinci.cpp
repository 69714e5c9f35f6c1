#include "schemes/parttable/BBMgr_MPF_DaVinci.h"

BB_SCHEME_CLASS("MPF - Davinci", BBMgr_MPF_DaVinci, 284)

namespace {
constexpr int kHostOpBlankCheck = 1;  // the host's code of the blank check (CurrentOpGet)
}  // namespace

BBMgr_MPF_DaVinci::~BBMgr_MPF_DaVinci() { ose::dbgprintf("BBMgr_MPF_DaVinci: dtor\n"); }

void BBMgr_MPF_DaVinci::PageDataGet(uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                                    uint8_t* bufs[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  mode = DM_IMAGE_PAGE;
  if (blk >= m_kernel_block) return;
  const int* op = m_flashapi_p->CurrentOpGet();
  if (blk == 1 && page == 0 && !(op != nullptr && *op == kHostOpBlankCheck)) {
    const uint8_t* p = bufs[0];
    if (p[1] != kSignature[0] || p[2] != kSignature[1] || p[3] != kSignature[2]) {
      Post(gmpf::Line::Log("Image does not have proper Signature- %2X %2X %2X %2X!"), unsigned(p[1]),
           unsigned(p[2]), unsigned(p[3]), unsigned(p[4]));
      Fail(ERR_ALGORITHM, LM_HERE, "Signature missing in image.");
    }
  }
  // A socket whose block (as translated) is listed bad sits the page out.
  if (!m_dwBlockMap[0] || blk >= m_dev_blocks) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t phys = m_dwBlockMap[s][blk];
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
      if (m_bad_blk_list[s][i].block != phys) continue;
      mode = DM_SOCKET_BUFFERS;
      bufs[s] = nullptr;
      if (page == 0)
        Post(gmpf::Line::Log("Device bad block igored DUT %x block#: %x", 1), unsigned(SocketLabel(s)),
             unsigned(blk));
      break;
    }
  }
}
