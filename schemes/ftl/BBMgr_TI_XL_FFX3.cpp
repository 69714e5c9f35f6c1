#include "schemes/ftl/BBMgr_TI_XL_FFX3.h"

#include <cstdio>
#include <memory>

#include "platform/ose.h"

BB_SCHEME_CLASS("TI X-Loader and FFX3.0", BBMgr_TI_XL_FFX3, 141)

BBMgr_TI_XL_FFX3::BBMgr_TI_XL_FFX3(BB_SCHEME_CTOR_PARAMS)
    : BmpCore(kRules, BB_SCHEME_CTOR_ARGS),
      m_dwBlockMap{nullptr, nullptr, nullptr, nullptr},
      m_Img1Padding(0),
      m_Img2Padding(0),
      m_Img1Start(0),
      m_Img2Start(53),
      m_FSStart(165),
      m_Img1Size(52),
      m_Img2Size(56),
      m_pImg1StartName("TI Parition: 1st Image Start Block"),
      m_pImg1SizeName("TI Partition: 1st Image Code Size (blocks)"),
      m_pImg2StartName("TI Partition: 2nd Image Start Block"),
      m_pImg2SizeName("TI Partition: 2nd Image Code Size (blocks)"),
      m_pFSStartName("TI Partition: FS Image Start Block") {}

BBMgr_TI_XL_FFX3::~BBMgr_TI_XL_FFX3() {
  for (uint32_t*& m : m_dwBlockMap) {
    if (m != nullptr) m_flashapi_p->MemFree(m);
    m = nullptr;
  }
}

void BBMgr_TI_XL_FFX3::Initialize() {
  BadBlockMgr::Initialize();
  m_flashapi_p->SFValueGet(m_pImg1StartName, &m_Img1Start);
  m_flashapi_p->SFValueGet(m_pImg1SizeName, &m_Img1Size);
  m_flashapi_p->SFValueGet(m_pImg2StartName, &m_Img2Start);
  m_flashapi_p->SFValueGet(m_pImg2SizeName, &m_Img2Size);
  m_flashapi_p->SFValueGet(m_pFSStartName, &m_FSStart);
  EvtLogPostf("1st ptn, start at blk #%d, total #%d blks\n", int(m_Img1Start), int(m_Img1Size));
  EvtLogPostf("2nd ptn, start at blk #%d, total #%d blks\n", int(m_Img2Start), int(m_Img2Size));
  EvtLogPostf("FFX ptn, start at blk #%d\n", int(m_FSStart));
  // The RBA is the job's maximum of bad blocks.
  const uint32_t R = m_blk_bad_max;
  if (R >= m_dev_blocks) Fail(553, LM_HERE, "UBA start block is in RBA area.");
  // Image 1, its padding, image 2, its padding, then the partition below D.
  const uint32_t D = m_img_blocks > R ? m_img_blocks - R : 0;
  const uint64_t S1 = m_Img1Start, S2 = m_Img2Start, F = m_FSStart;
  if (!(S1 < S2 && S2 < F) || S1 + m_Img1Size > S2 || S2 + m_Img2Size > F || F >= D)
    Fail(553, LM_HERE, "Image 1 followed by 2 then File System");
  m_Img1Padding = m_Img2Start - m_Img1Start - m_Img1Size;
  m_Img2Padding = m_FSStart - m_Img2Start - m_Img2Size;
  for (int s = 0; s < 4; ++s) {
    if (m_dwBlockMap[s] == nullptr)
      m_dwBlockMap[s] = static_cast<uint32_t*>(HostAlloc(m_dev_blocks * 4, LM_HERE));
    for (uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = b;
  }
  for (uint32_t b = m_Img1Start + m_Img1Size; b < m_Img2Start; ++b) m_flashapi_p->BlockEnableSet(1, b, false);
  for (uint32_t b = m_Img2Start + m_Img2Size; b < m_FSStart; ++b) m_flashapi_p->BlockEnableSet(1, b, false);
  SetUpArea(R);
}

bool BBMgr_TI_XL_FFX3::Listed(int s, uint32_t b) const {
  for (uint32_t j = 0; j < m_bad_blk_listed[s]; ++j)
    if (m_bad_blk_list[s][j].block == b) return true;
  return false;
}

uint32_t BBMgr_TI_XL_FFX3::RegionEnd(int s, uint32_t first, uint32_t count, uint32_t* map) const {
  uint32_t pos = first;
  for (uint32_t i = 0; i < count; ++i) {
    while (Listed(s, pos)) ++pos;
    if (map != nullptr) map[first + i] = pos;
    ++pos;
  }
  return pos;
}

bool BBMgr_TI_XL_FFX3::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  for (int s = 0; s < 4; ++s) {
    uint32_t n1 = 0, n2 = 0;
    for (uint32_t j = 0; j < m_bad_blk_listed[s]; ++j) {
      const uint32_t b = m_bad_blk_list[s][j].block;
      if (b < m_Img2Start)
        ++n1;
      else if (b < m_FSStart)
        ++n2;
    }
    // The blocks before image 1 have no padding: pushed past S1 they would
    // share blocks with image 1.
    const bool pushed = RegionEnd(s, 0, m_Img1Start, nullptr) > m_Img1Start;
    char line[128];
    if (n1 > m_Img1Padding || pushed)
      std::snprintf(
          line, sizeof line,
          "There are too many bad blocks in Image 1 on the device need:%d blocks of padding on DUT%d \n",
          int(n1), int(SocketNumChange(uint32_t(s) + 1)));
    else if (n2 > m_Img2Padding)
      std::snprintf(
          line, sizeof line,
          "There are too many bad blocks in Image 2 on the device need:%d blocks of padding on DUT%d \n",
          int(n2), int(SocketNumChange(uint32_t(s) + 1)));
    else
      continue;
    stop = FailSocket(s, line) == 2 || stop;
  }
  if (stop) return true;
  MapBlocks();
  return BMPBufferGenerate();
}

void BBMgr_TI_XL_FFX3::MapBlocks() {
  for (int s = 0; s < 4; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    for (uint32_t b = 0; b < m_FSStart; ++b) map[b] = 0;  // the paddings
    RegionEnd(s, 0, m_Img1Start, map);
    RegionEnd(s, m_Img1Start, m_Img1Size, map);
    RegionEnd(s, m_Img2Start, m_Img2Size, map);
  }
}

bool BBMgr_TI_XL_FFX3::BMPBufferGenerate() {
  // The map is built in 1024 entries (a page shows its first ones).
  const uint32_t E = MapEntries(), size = E > 1024 ? E : 1024, used = E < 1024 ? E : 1024;
  std::unique_ptr<uint32_t[]> map(new uint32_t[size]);
  const uint32_t P = m_dev_blocks - m_FSStart, Rp = 3 * P / 128;
  const ffx3::HeaderFields header{P - Rp, (m_page_size * m_pages_per_blk) & 0xFFFF, false, Rp};
  bool stop = false;
  for (int s = 0; s < 4; ++s) {
    const int failed = MapSocketFromTop(s, map.get(), size, used, true, m_FSStart);
    stop = stop || failed == 2;
    if (failed) continue;
    for (int c = 0; c < 2; ++c) WriteBmpPage(s, c, header, map.get());
  }
  return stop;
}

void BBMgr_TI_XL_FFX3::BlockNumTranslate(uint32_t blk, uint32_t phys[4]) {
  if (blk >= m_FSStart) {
    BmpCore::BlockNumTranslate(blk, phys);
    return;
  }
  for (int s = 0; s < 4; ++s) phys[s] = m_dwBlockMap[s][blk];
}
