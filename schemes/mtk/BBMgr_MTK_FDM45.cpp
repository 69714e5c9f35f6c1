#include "schemes/mtk/BBMgr_MTK_FDM45.h"

#include <algorithm>

#include "bbm/codec/HammingCodes.h"
#include "platform/ose.h"

BB_SCHEME_CLASS("MTK NAND FDM 4.5", BBMgr_MTK_FDM45, 157)

using namespace mtk;

namespace {
constexpr uint32_t kVersion2 = 2;
constexpr uint32_t kFotaRecords = 14;  // partitions 2..15
}  // namespace

BBMgr_MTK_FDM45::BBMgr_MTK_FDM45(BB_SCHEME_CTOR_PARAMS)
    : FileTransCore(kRules, BB_SCHEME_CTOR_ARGS),
      m_dwPartitionMRFlag{},
      m_dwPartitionMaxBlocks{},
      m_dwVersion(0),
      m_dwFeatureSet(0) {
  ose::dbgprintf("BBMgr_MTK_FDM45: ctor\n");
}

BBMgr_MTK_FDM45::~BBMgr_MTK_FDM45() { ose::dbgprintf("BBMgr_MTK_FDM45: dtor\n"); }

void BBMgr_MTK_FDM45::PartitionFeaturesRead(int k) {
  m_dwPartitionStart[k] = Feature("MTK Partition %d Start", k);
  m_dwPartitionSize[k] = Feature("MTK Partition %d Size", k);
  m_dwPartitionCodeFlag[k] = Feature("MTK Partition %d CodeFlag", k);
  m_dwPartitionMRFlag[k] = Feature("MTK Partition %d MRFlag", k);
  m_dwPartitionMaxBlocks[k] = Feature("MTK Partition %d Max blocks", k);
}

void BBMgr_MTK_FDM45::OtherFeaturesRead() {
  SFValueGetPrivate("Version", &m_dwVersion, LM_HERE);
  SFValueGetPrivate("Feature set", &m_dwFeatureSet, LM_HERE);
}

const char* BBMgr_MTK_FDM45::PartitionTag(int k) const {
  if (m_dwPartitionMRFlag[k] == 1) return kTagEnfb;
  if (m_dwPartitionMRFlag[k] == 2) return kTagResb;
  return nullptr;
}

// With chained partitions: blocks before the first reserving partition by
// the device-wide walk, then each partition of the chain from its
// predecessor's reservation on; the partitions after the chain stay
// unmapped.
void BBMgr_MTK_FDM45::MapCodeArea(int s) {
  if (!Chained()) {
    FileTransCore::MapCodeArea(s);
    return;
  }
  uint32_t n = 2;
  while (n < kPartitions && m_dwPartitionCodeFlag[n] == 1) ++n;
  uint32_t t = 2;
  while (t < n && m_dwPartitionMaxBlocks[t] == 0) ++t;
  const uint32_t end = t == n ? m_FS_Start : m_dwPartitionStart[t];
  for (uint32_t i = 0; i < end && i < m_FS_Start && i < m_dev_blocks; ++i)
    SetPhys(s, i, SkipWalkSocket(s, i, 0));
  const BadList bad(m_bad_blk_list[s], m_bad_blk_listed[s]);
  for (uint32_t k = t; k < n; ++k) {
    const uint32_t prev = k - 1;
    const uint64_t prevStart = Phys(s, m_dwPartitionStart[prev]);
    const uint64_t prevLast = Phys(s, uint64_t(m_dwPartitionStart[prev]) + m_dwPartitionSize[prev] - 1);
    uint64_t c = m_dwPartitionMaxBlocks[prev] != 0 ? prevStart + m_dwPartitionMaxBlocks[prev] : prevLast + 1;
    const uint64_t end =
        std::min(uint64_t(m_dwPartitionStart[k]) + m_dwPartitionSize[k], uint64_t(m_FS_Start));
    for (uint64_t v = m_dwPartitionStart[k]; v < end; ++v) {
      const uint64_t p = bad.FirstGoodFrom(c);
      SetPhys(s, v, p);
      c = p + 1;
    }
  }
}

void BBMgr_MTK_FDM45::CodePageGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4]) {
  if (!Chained()) {
    FileTransCore::CodePageGet(blk, page, mode, bufs);
    return;
  }
  if (blk != m_dwPartitionStart[1] || page > 2) {
    TablePageGet(blk, page, mode, bufs);
    return;
  }
  const uint32_t count = m_Codepart_num - 2;
  Rewrite(mode, bufs, m_image_page, [&](int s, uint8_t* p) {
    uint8_t* spare = p + m_mainarea_sz_bytes;
    if (page == 0) {
      WriteFotaHeader(p);
      return;
    }
    if (page == 1) {
      SpaceRecord rec[kFotaRecords];
      for (uint32_t j = 2; j < 2 + kFotaRecords; ++j) {
        SpaceRecord& r = rec[j - 2];
        r.kind = SpaceRecord::kZero;
        if (j >= m_Codepart_num) continue;
        const uint32_t first = Phys(s, m_dwPartitionStart[j]);
        const uint32_t last = Phys(s, uint64_t(m_dwPartitionStart[j]) + m_dwPartitionSize[j] - 1);
        r = {SpaceRecord::kSet, first, last,
             m_dwPartitionMaxBlocks[j] != 0 ? first + m_dwPartitionMaxBlocks[j] - 1 : last};
      }
      uint8_t erased[16];
      for (uint8_t& b : erased) b = 0xFF;
      WriteSpacePage(p, rec, kFotaRecords, erased, &count, true);
    } else {
      ListRecord rec[kListRecords];
      for (uint32_t j = 2; j < 2 + kListRecords; ++j) {
        rec[j - 2].set = true;
        rec[j - 2].block = j < m_Codepart_num ? Phys(s, m_dwPartitionStart[j]) : 0;
        rec[j - 2].tag = PartitionTag(int(j));
      }
      WriteListPage(p, rec, count, 4);
    }
    Finish(p, spare, false, 0);
  });
}

void BBMgr_MTK_FDM45::Finish(uint8_t* main, uint8_t* spare, bool fsPage, uint32_t value) {
  if (m_dwVersion == kVersion2)
    SetSpareAreaValues_Ver2(main, spare, fsPage, int(value));
  else
    SetSpareAreaValues(main, spare, fsPage, int(value));
}

void BBMgr_MTK_FDM45::SetSpareAreaValues_Ver2(const uint8_t* main, uint8_t* spare, bool fsPage, int) {
  if (!SpareValuesVer2(Layout(), main, spare, fsPage))
    Fail(ERR_CONFIG, LM_HERE, "The spare area is too small for the sector codes.");
}

void BBMgr_MTK_FDM45::make_ecc_256_ECC2(uint8_t* ecc3, const uint8_t* data256) {
  ecc::hamming::make_ecc_256_ECC2(ecc3, data256);
}

void BBMgr_MTK_FDM45::make_ecc_8_ECC2(uint8_t* ecc2, const uint8_t* data8) {
  ecc::hamming::make_ecc_8_ECC2(ecc2, data8);
}
