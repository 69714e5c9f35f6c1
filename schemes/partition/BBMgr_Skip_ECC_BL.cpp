#include "schemes/partition/BBMgr_Skip_ECC_BL.h"

#include <cstring>

#include "bbm/codec/HammingCodes.h"

BB_SCHEME_CLASS("Skip ECC BL", BBMgr_Skip_ECC_BL, 261)

BBMgr_Skip_ECC_BL::~BBMgr_Skip_ECC_BL() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_pBootHeader[s]) m_flashapi_p->MemFree(m_pBootHeader[s]);
    if (m_pBootPage[s]) m_flashapi_p->MemFree(m_pBootPage[s]);
    m_pBootHeader[s] = m_pBootPage[s] = nullptr;
  }
}

void BBMgr_Skip_ECC_BL::SmartMediaEcc21(const uint8_t* data, uint8_t* out1, uint8_t* out2, uint8_t* out3) {
  uint8_t code[3];
  ecc::hamming::Compute256(data, code);
  *out1 = code[0];
  *out2 = code[1];
  *out3 = code[2];
}

void BBMgr_Skip_ECC_BL::Initialize() {
  BBMgr_Qualcomm::Initialize();
  // Eight 256-byte chunks of main area, their codes up to spare byte 31.
  if (m_dev_word_size != 1 || m_mainarea_sz_bytes < kChunks * 256 || m_spare_sz_bytes < 4 * kChunks)
    Fail(ERR_CONFIG, LM_HERE,
         "Skip ECC BL needs an 8-bit device with at least 2048 main and 32 spare bytes a page.");
  PartitionSetup();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pBootHeader[s]) {
      m_pBootHeader[s] = static_cast<uint8_t*>(HostAlloc(kHeaderBytes, LM_HERE));
      std::memset(m_pBootHeader[s], 0xFF, kHeaderBytes);
    }
    if (!m_pBootPage[s]) {
      m_pBootPage[s] = static_cast<uint8_t*>(HostAlloc(m_page_tot_sz_bytes + 100, LM_HERE));
      std::memset(m_pBootPage[s], 0xFF, m_page_tot_sz_bytes + 100);
    }
  }
}

bool BBMgr_Skip_ECC_BL::BadBlocksReadNotify() {
  const bool stop = BBMgr_Qualcomm::BadBlocksReadNotify();
  if (stop) return stop;
  MapBlocks();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint32_t i = 0; i + 1 < kHeaderBytes && i + 1 < m_dev_blocks; ++i)
      m_pBootHeader[s][i] = uint8_t(m_dwBlockMap[s][i + 1] & 0xFF);
  return false;
}

void BBMgr_Skip_ECC_BL::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                    ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  if (blk != 0 || page != 0) return;
  const uint8_t* image = bufs[0];
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* p = m_pBootPage[s];
    uint8_t* spare = p + m_mainarea_sz_bytes;
    std::memset(p, 0xFF, m_page_tot_sz_bytes);
    std::memcpy(p, image, m_mainarea_sz_bytes);
    std::memcpy(p + kHeaderOffset, m_pBootHeader[s], kHeaderUsed);
    for (uint32_t j = 0; j < kChunks; ++j)
      SmartMediaEcc21(p + 256 * j, &spare[4 * j + 1], &spare[4 * j], &spare[4 * j + 2]);
    bufs[s] = p;
  }
}
