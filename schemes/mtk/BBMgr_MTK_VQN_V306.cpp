#include "schemes/mtk/BBMgr_MTK_VQN_V306.h"

#include <algorithm>
#include <cstring>

BB_SCHEME_CLASS("MTK VQN/PX4/RM8 Style V306", BBMgr_MTK_VQN_V306, 185)

using namespace mtk;

namespace {
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kAttrUImage = 1u << 4, kAttrBImage = 1u << 7;
}  // namespace

BBMgr_MTK_VQN_V306::BBMgr_MTK_VQN_V306(BB_SCHEME_CTOR_PARAMS)
    : VqnCore(kRules, BB_SCHEME_CTOR_ARGS), m_uImageIdx(kNone), m_ex_work(nullptr) {}

BBMgr_MTK_VQN_V306::~BBMgr_MTK_VQN_V306() { delete[] m_ex_work; }

void BBMgr_MTK_VQN_V306::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  if (!Fdm5()) return;
  for (int s = 0; s < 4; ++s)
    if (m_FSRemapRec[s] != nullptr)
      std::memset(m_FSRemapRec[s], 0xFF, sizeof(FsRemapRec) * (m_blk_bad_max + 1));
}

bool BBMgr_MTK_VQN_V306::BImageLast() const {
  return Mode() == 1 && m_num_code_partitions > 0 &&
         (m_dwPartitionAttribute[m_num_code_partitions - 1] & kAttrBImage) != 0;
}

void BBMgr_MTK_VQN_V306::ImageKindsCheck() {
  for (uint32_t i = 0; i + 1 < m_num_code_partitions; ++i) {
    if (m_dwPartitionAttribute[i] & kAttrBImage)
      Fail(ERR_CONFIG, LM_HERE, "B-Image is not the last code image");
    if (m_dwPartitionAttribute[i] & kAttrUImage) {
      if (!BImageLast()) Fail(ERR_CONFIG, LM_HERE, "U-Image is not the last code image");
      m_uImageIdx = i;
    }
  }
}

void BBMgr_MTK_VQN_V306::ExHeaderAlloc() {
  if (m_ex_work == nullptr) m_ex_work = new uint8_t[kExBytes];
  std::memset(m_ex_work, 0xFF, kExBytes);
}

void BBMgr_MTK_VQN_V306::MakeExHeaderPage(uint8_t* header, int socket) { FillExHeader(header, socket); }

void BBMgr_MTK_VQN_V306::ExHeaderOf(int s, uint8_t* h) {
  GetExtBlkData(h);
  MakeExHeaderPage(h, s);
}

bool BBMgr_MTK_VQN_V306::ExHeaderPageGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4]) {
  if (blk != m_ex_header0 && blk != m_ex_header1) return false;
  const uint32_t main = m_mainarea_sz_bytes;
  const uint32_t p0 = m_ex_addr / main, off = m_ex_addr % main;
  // The next page holds a part only when the record crosses the page end.
  const bool crosses = uint64_t(off) + kExBytes > main;
  if (page != p0 && !(crosses && page == p0 + 1)) return false;
  const uint32_t first = std::min(kExBytes, main - off);
  Rewrite(mode, bufs, m_image_page, [&](int s, uint8_t* pg) {
    // The part of the record this page holds, filled in the work buffer.
    std::memset(m_ex_work, 0xFF, kExBytes);
    uint8_t* at = page == p0 ? pg + off : pg;
    uint8_t* part = page == p0 ? m_ex_work : m_ex_work + first;
    const uint32_t n = page == p0 ? first : kExBytes - first;
    std::memcpy(part, at, n);
    MakeExHeaderPage(m_ex_work, s);
    std::memcpy(at, part, n);
    Finish(pg, pg + main, false, 0);
  });
  return true;
}

void BBMgr_MTK_VQN_V306::ListLimits(bool space, uint32_t& limit, uint32_t& count, uint32_t& skip) const {
  VqnCore::ListLimits(space, limit, count, skip);
  if (Mode() != 1) return;
  const uint32_t n = m_num_code_partitions;
  if (BImageLast()) {
    limit = n - 1;
    count = n - (space ? 4 : 3);
  }
  if (UImageInside(limit)) {
    count -= 1;
    skip = m_uImageIdx;
  }
}

void BBMgr_MTK_VQN_V306::SpaceInserted(int s, uint32_t limit, uint8_t* ins) {
  std::memset(ins, 0xFF, 16);
  auto ends = [&](uint32_t i, uint8_t* at) {
    const uint64_t start = m_dwPartitionStartBlock[i];
    PutLe32(at, BlockValue(s, start));
    PutLe32(at + 4, BlockValue(s, start + m_dwPartitionSize[i] - 1));
  };
  if (UImageInside(limit)) ends(m_uImageIdx, ins);
  if (BImageLast()) ends(m_num_code_partitions - 1, ins + 8);
}
