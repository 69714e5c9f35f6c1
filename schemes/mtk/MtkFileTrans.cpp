#include "schemes/mtk/MtkFileTrans.h"

#include <cstdio>
#include <cstring>

#include "bbm/codec/HammingCodes.h"
#include "platform/ose.h"

namespace mtk {

namespace {
constexpr uint32_t kNotUsed = 0xFFFFFFFFu;
constexpr int kOpRead = 13;      // the host's operation code of a read
constexpr int kBootEntries = 6;  // boot header entries 1..6
constexpr uint32_t kBootSlices = 8, kBootSliceBytes = 64, kBootEntryAt = 50;
}  // namespace

FileTransCore::FileTransCore(const FileTransRules& rules, BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Qualcomm(BB_SCHEME_CTOR_ARGS),
      m_dwBlockMap{},
      m_pPageBuf{},
      m_Codepart_num(0),
      m_FS_Start(dev_blocks),
      m_region_num(0),
      m_logical_blk_num(0),
      m_BadBlksInRegion{},
      m_bFSArea(false),
      m_image_page(nullptr),
      m_rules(rules) {
  for (int k = 0; k < kPartitions; ++k) {
    m_dwPartitionStart[k] = kNotUsed;
    m_dwPartitionSize[k] = 0;
    m_dwPartitionCodeFlag[k] = 0;
  }
}

FileTransCore::~FileTransCore() {
  for (int s = 0; s < 4; ++s) {
    if (m_dwBlockMap[s] != nullptr) m_flashapi_p->MemFree(m_dwBlockMap[s]);
    delete[] m_pPageBuf[s];
    delete[] m_BadBlksInRegion[s];
    m_dwBlockMap[s] = nullptr;
    m_pPageBuf[s] = nullptr;
    m_BadBlksInRegion[s] = nullptr;
  }
}

uint32_t FileTransCore::Feature(const char* fmt, int k) {
  char name[48];
  std::snprintf(name, sizeof name, fmt, k + 1);
  uint32_t v = 0;
  SFValueGetPrivate(name, &v, LM_HERE);
  return v;
}

uint32_t FileTransCore::Phys(int s, uint64_t log) const {
  return m_dwBlockMap[s] != nullptr && log < m_dev_blocks ? m_dwBlockMap[s][log] : kUnmapped;
}

void FileTransCore::SetPhys(int s, uint64_t log, uint64_t phys) {
  if (log < m_dev_blocks) m_dwBlockMap[s][log] = phys > kUnmapped ? kUnmapped : uint32_t(phys);
}

SpareLayout FileTransCore::Layout() const {
  return {m_mainarea_sz_bytes, m_spare_sz_bytes, m_page_size == 2048, 2, true};
}

bool FileTransCore::SocketFails(int s, const char* line) {
  m_flashapi_p->EvtLogPost(line);
  return m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
}

// ---------------------------------------------------------------- Initialize

void FileTransCore::Initialize() {
  BadBlockMgr::Initialize();
  for (int k = 0; k < kPartitions; ++k) {
    PartitionFeaturesRead(k);
    if (m_dwPartitionStart[k] > m_dev_blocks && m_dwPartitionStart[k] != kNotUsed)
      Fail(ERR_CONFIG, LM_HERE, "Partition Address exceeds device size.");
  }
  OtherFeaturesRead();

  // The first partition of CodeFlag 0 is the FS area; without one the code
  // partitions end at the first unused partition.
  int fs = -1;
  for (int k = 0; k < kPartitions && fs < 0; ++k)
    if (m_dwPartitionCodeFlag[k] == 0) fs = k;
  if (fs == 0) Fail(ERR_CONFIG, LM_HERE, "MTK Partition 1 cannot be the file-system area.");
  m_bFSArea = false;
  m_FS_Start = m_dev_blocks;
  if (fs > 0) {
    m_Codepart_num = uint32_t(fs);
    if (m_dwPartitionStart[fs] != kNotUsed) {
      m_bFSArea = true;
      m_FS_Start = m_dwPartitionStart[fs];
      m_region_num = m_dwPartitionSize[fs] >> 8;
      m_logical_blk_num = FsDataBlocks(fs);
      // Every block the FS area names lies on the device.
      const uint64_t blocks = uint64_t(m_FS_Start) + m_logical_blk_num + m_region_num;
      if (blocks > m_dev_blocks ||
          uint64_t(m_FS_Start) + uint64_t(kRegionBlocks) * m_region_num > m_dev_blocks)
        Fail(ERR_CONFIG, LM_HERE, "Partition Address exceeds device size.");
    }
  } else {
    m_Codepart_num = 0;
    while (m_Codepart_num < kPartitions && m_dwPartitionStart[m_Codepart_num] != kNotUsed) ++m_Codepart_num;
  }
  if (m_rules.texts.debug)
    ose::dbgprintf("m_region_num = %d, m_logical_blk_num = %d, m_Codepart_num = %d\n", int(m_region_num),
                   int(m_logical_blk_num), int(m_Codepart_num));

  for (int s = 0; s < 4; ++s) {
    if (m_dwBlockMap[s] == nullptr) {
      m_dwBlockMap[s] =
          static_cast<uint32_t*>(HostAlloc(4 * m_dev_blocks, LM_HERE, "Cannot allocate the block map."));
      std::memset(m_dwBlockMap[s], 0xFF, 4 * size_t(m_dev_blocks));
    }
    if (m_pPageBuf[s] == nullptr) {
      m_pPageBuf[s] = new uint8_t[m_page_sz_bytes];
      std::memset(m_pPageBuf[s], 0xFF, m_page_sz_bytes);
    }
    if (m_bFSArea && m_BadBlksInRegion[s] == nullptr) m_BadBlksInRegion[s] = new uint32_t[m_region_num + 1]();
  }

  for (uint32_t k = 0; k < m_Codepart_num; ++k)
    if (m_dwPartitionStart[k] < m_dev_blocks) m_flashapi_p->BlockEnableSet(1, m_dwPartitionStart[k], true);
  if (m_bFSArea) {
    const uint32_t pattern = m_FS_Start + m_logical_blk_num;
    for (uint32_t r = 0; r < m_region_num; ++r) m_flashapi_p->BlockEnableSet(1, pattern + r, true);
    const uint32_t c = m_Codepart_num - 1;
    const uint64_t codeEnd = uint64_t(m_dwPartitionStart[c]) + m_dwPartitionSize[c];
    for (uint64_t b = codeEnd; b < m_FS_Start; ++b) m_flashapi_p->BlockEnableSet(1, uint32_t(b), false);
    if (m_rules.texts.debug) ose::dbgprintf("nBlk = %d, m_FS_Start = %d\n", int(codeEnd), int(m_FS_Start));
    const uint32_t after = pattern + m_region_num;
    for (uint32_t b = after; b < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(1, b, false);
    if (m_rules.texts.debug) ose::dbgprintf("nBlk = %d, m_dev_blocks = %d\n", int(after), int(m_dev_blocks));
  }
  m_flashapi_p->BlockEnableCommit();
}

// ---------------------------------------------------------------- mapping

uint32_t FileTransCore::NumBlocksProgGet() {
  return m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
}

void FileTransCore::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  const int* op = m_flashapi_p->CurrentOpGet();
  const bool reading = op != nullptr && *op == kOpRead;
  const uint32_t active = ::ActiveDUTMaskGet();
  const int s = mtk::TranslateOrRefuse(
      phys, m_dev_blocks, [&](int s) { return Phys(s, logBlk); },
      [&](int s) {
        if (m_rules.texts.debug) ose::dbgprintf("unused %d blk in %d has called\n", int(logBlk), s);
      },
      // Programming it would put a second logical block on the last block.
      [&](int s) { return !reading && (active & (1u << s)) && m_flashapi_p->BlockEnableGet(1, logBlk); });
  if (s >= 0)
    Fail(ERR_CONFIG, LM_HERE, mtk::UnmappedBlockMessage(logBlk, SocketNumChange(uint32_t(s) + 1)).c_str());
}

bool FileTransCore::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  if (m_bFSArea) {
    const uint32_t allowed = kRegionDataBlocks * m_region_num - m_logical_blk_num;
    for (int s = 0; s < 4; ++s) {
      const BadList bad(m_bad_blk_list[s], m_bad_blk_listed[s]);
      const uint32_t n =
          bad.CountIn(m_FS_Start, uint64_t(m_FS_Start) + uint64_t(kRegionBlocks) * m_region_num - 1);
      if (n <= allowed) continue;
      char line[128];
      std::snprintf(line, sizeof line,
                    "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n", int(n),
                    int(SocketNumChange(uint32_t(s) + 1)), int(allowed));
      if (!SocketFails(s, line)) stop = true;
    }
  }
  if (!stop) stop = MapBlocks();
  return stop;
}

void FileTransCore::MapCodeArea(int s) {
  for (uint32_t i = 0; i < m_FS_Start && i < m_dev_blocks; ++i) SetPhys(s, i, SkipWalkSocket(s, i, 0));
}

uint32_t FileTransCore::CodeEnd() const {
  uint64_t end = 0;
  for (uint32_t k = 0; k < m_Codepart_num; ++k)
    if (m_dwPartitionStart[k] != kNotUsed && uint64_t(m_dwPartitionStart[k]) + m_dwPartitionSize[k] > end)
      end = uint64_t(m_dwPartitionStart[k]) + m_dwPartitionSize[k];
  return end < m_FS_Start ? uint32_t(end) : m_FS_Start;
}

bool FileTransCore::MapBlocks() {
  bool stop = false;
  for (int s = 0; s < 4 && !stop; ++s) MapSocket(s, stop);
  return stop;
}

// One socket; false when it failed (stop: the host answered to stop).
bool FileTransCore::MapSocket(int s, bool& stop) {
  std::memset(m_dwBlockMap[s], 0xFF, 4 * size_t(m_dev_blocks));
  MapCodeArea(s);
  const int label = int(SocketNumChange(uint32_t(s) + 1));
  char line[128];
  // The code partitions stay below the FS area and on the device.
  const uint32_t limit = m_bFSArea ? m_FS_Start : m_dev_blocks;
  for (uint32_t L = 0, end = CodeEnd(); L < end; ++L) {
    const uint32_t p = Phys(s, L);
    if (p == kUnmapped || p < limit) continue;
    std::snprintf(line, sizeof line, "Not enough good blocks for code block %u on DUT%d \n", L, label);
    stop = !SocketFails(s, line);
    return false;
  }
  if (!m_bFSArea) return true;

  const Fdm4Area area{
      m_FS_Start, m_region_num, m_FS_Start, m_logical_blk_num, m_FS_Start + m_logical_blk_num, m_dev_blocks};
  const uint32_t bb = m_page_sz_bytes * m_pages_per_blk;
  const uint32_t table = m_FS_Start + m_logical_blk_num + m_region_num;
  auto value = [&](uint32_t j) {
    uint8_t b[4];
    uint8_t* p = b;
    if (m_flashapi_p->ImageBufGet(table * bb + 4 * j, &p, 4) != 4)
      Fail(ERR_CONFIG, LM_HERE, "Cannot read the FS placement table from the image.");
    if (m_dev_word_size == 2) SwapPairs(b, 4);
    return GetLe32(b);
  };
  auto walk = [&](uint32_t v, uint32_t start) { return SkipWalkSocket(s, v, start); };
  Fdm4Trace trace;
  if (m_rules.texts.debug)
    trace = [s](Fdm4Event ev, uint32_t a, uint32_t b, uint32_t c) {
      if (ev == Fdm4Event::kBadInRegion)
        ose::dbgprintf("m_BadBlksInRegion[%d][%d] = %d\n", s, int(a), int(b));
      if (ev >= Fdm4Event::kPatternBetween) ose::dbgprintf("Make Pattern blk %d ==> %d\n", int(b), int(c));
    };
  const Fdm4Outcome o = Fdm4Map(area, BadList(m_bad_blk_list[s], m_bad_blk_listed[s]), value, walk,
                                m_dwBlockMap[s], m_BadBlksInRegion[s], trace);
  switch (o.fault) {
    case Fdm4Fault::kNone:
      return true;
    case Fdm4Fault::kPastLastRegion:
      std::snprintf(line, sizeof line, "FS block %u (placement %u) lies past the last FS region on DUT%d \n",
                    o.block, o.value, label);
      break;
    case Fdm4Fault::kOutOfOrder:
      std::snprintf(line, sizeof line,
                    "FS block %u (placement %u) lies before the current FS region on DUT%d \n", o.block,
                    o.value, label);
      break;
    case Fdm4Fault::kPastRegionEnd:
      std::snprintf(line, sizeof line, "FS block %u does not fit in its FS region on DUT%d \n", o.block,
                    label);
      break;
  }
  stop = !SocketFails(s, line);
  return false;
}

// ---------------------------------------------------------------- pages

void FileTransCore::GetECCVal(const uint8_t* data512, uint8_t* ecc4) {
  ecc::hamming::GetECCVal(data512, ecc4);
}

void FileTransCore::SetSpareAreaValues(const uint8_t* main, uint8_t* spare, bool fsPage, int value) {
  if (!SpareValues(Layout(), main, spare, fsPage, uint32_t(value)))
    Fail(ERR_CONFIG, LM_HERE, "The spare area is too small for the sector codes.");
}

void FileTransCore::Finish(uint8_t* main, uint8_t* spare, bool fsPage, uint32_t value) {
  SetSpareAreaValues(main, spare, fsPage, int(value));
}

void FileTransCore::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  m_image_page = bufs[0];
  const uint32_t main = m_mainarea_sz_bytes;
  if (blk == 0 && page == 0) {
    Rewrite(mode, bufs, m_image_page, [&](int s, uint8_t* p) {
      for (uint32_t g = 0; g < kBootSlices; ++g)
        for (int j = 1; j <= kBootEntries; ++j)
          PutLe16(p + kBootSliceBytes * g + kBootEntryAt + 2 * (j - 1),
                  uint32_t(j) < m_dwPartitionSize[0] ? Phys(s, uint32_t(j)) : 0);
      Finish(p, p + main, false, 0);
    });
    return;
  }
  if (blk < m_FS_Start) {
    CodePageGet(blk, page, mode, bufs);
    return;
  }
  const uint32_t pattern = m_FS_Start + m_logical_blk_num;
  if (!m_bFSArea || page != 0 || blk < pattern || blk - pattern >= m_region_num) return;
  const uint32_t r = blk - pattern;
  Rewrite(mode, bufs, m_image_page, [&](int s, uint8_t* p) {
    const uint32_t v = m_BadBlksInRegion[s][r] + kPatternValueBase;
    if (m_rules.texts.debug)
      ose::dbgprintf("m_BadBlksInRegion[%d][%d] = %d (%d)\n", s, int(r), int(m_BadBlksInRegion[s][r]),
                     int(v));
    for (uint32_t at : kPatternValueAt) PutLe32(p + at, v);
    Finish(p, p + main, true, v);
  });
}

void FileTransCore::CodePageGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4]) {
  if (blk == m_dwPartitionStart[1] && page == m_pages_per_blk - 1) {
    ListPageGet(mode, bufs);
    return;
  }
  TablePageGet(blk, page, mode, bufs);
}

void FileTransCore::ListPageGet(DATA_MODE_E& mode, uint8_t* bufs[4]) {
  Rewrite(mode, bufs, m_image_page, [&](int s, uint8_t* p) {
    ListRecord rec[kListRecords];
    for (int k = 1; k <= kListRecords; ++k) {
      rec[k - 1].set = true;
      rec[k - 1].block = uint32_t(k) < m_Codepart_num ? Phys(s, m_dwPartitionStart[k]) : 0;
      rec[k - 1].tag = PartitionTag(k);
    }
    WriteListPage(p, rec, m_Codepart_num - 1, m_rules.format.ListCountBytes());
    Finish(p, p + m_mainarea_sz_bytes, false, 0);
  });
}

bool FileTransCore::TablePageGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4]) {
  for (uint32_t k = 0; k < m_Codepart_num; ++k) {
    if (m_dwPartitionStart[k] != blk || !TablePartition(int(k))) continue;
    const uint32_t n = m_page_size / 4;
    const uint32_t entries = TableEntriesOnPage(page, n, m_dwPartitionSize[k]);
    if (entries == 0) return false;
    const uint64_t first = uint64_t(blk) + 1 + uint64_t(page) * n;
    Rewrite(mode, bufs, m_image_page, [&](int s, uint8_t* p) {
      for (uint32_t e = 0; e < entries; ++e) PutLe32(p + 4 * e, Phys(s, first + e));
      Finish(p, p + m_mainarea_sz_bytes, false, 0);
    });
    return true;
  }
  return false;
}

}  // namespace mtk
