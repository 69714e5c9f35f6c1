#include "schemes/mtk/BBMgr_MTK_VQN_V310.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bbm/codec/MtkSectorCode.h"
#include "platform/LM_Phapi.h"
#include "platform/ose.h"
#include "schemes/mtk/MtkPages.h"

BB_SCHEME_CLASS("MTK VQN/PX4/RM8 Style V310", BBMgr_MTK_VQN_V310, 232)

using mtk::GetLe32;
using mtk::PutLe32;

namespace {
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kFlagTable = 1u << 0, kFlagFirstFs = 1u << 2, kFlagUImage = 1u << 4,
                   kFlagTableAtPage1 = 1u << 5, kFlagTableLast = 1u << 6, kFlagBImage = 1u << 7;
constexpr uint32_t kSector = 528, kSectorData = 512, kSectorSpare = 16;
constexpr uint32_t kMaxRemarkPattern = 512;  // bytes 512..513 hold the BI word
uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
}  // namespace

const char* const BBMgr_MTK_VQN_V310::REMARK_PATTERN = "REMARKED BLOCK";

BBMgr_MTK_VQN_V310::BBMgr_MTK_VQN_V310(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Qualcomm(BB_SCHEME_CTOR_ARGS),
      m_goodBi(0x1234),
      m_header{},
      m_codeImageCnt(0),
      m_uImageIdx(kNone),
      m_fsImageCnt(0),
      m_bootRegionStart{},
      m_bootRegionEnd{},
      m_lastBootIdx{},
      m_firstCodeIdx{},
      m_lastCbrIdx{},
      m_normalCBRBlockCount(0) {
  ose::dbgprintf("BBMgr_MTK_VQN_V310: ctor\n");
}

BBMgr_MTK_VQN_V310::~BBMgr_MTK_VQN_V310() { ose::dbgprintf("BBMgr_MTK_VQN_V310: dtor\n"); }

uint32_t BBMgr_MTK_VQN_V310::NumBlocksProgGet() {
  return m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
}

void BBMgr_MTK_VQN_V310::ImFileError(int line, const char* file) const {
  Fail(ERR_CONFIG, line, file, "IM File Error.\n");
}

void BBMgr_MTK_VQN_V310::EnableBlocks(uint32_t a, uint32_t b) {
  for (uint32_t k = a; k < b; ++k) m_flashapi_p->BlockEnableSet(1, k, true);
}
void BBMgr_MTK_VQN_V310::DisableBlocks(uint32_t a, uint32_t b) {
  for (uint32_t k = a; k < b; ++k) m_flashapi_p->BlockEnableSet(1, k, false);
}

void BBMgr_MTK_VQN_V310::GetImageData(uint64_t offset, uint8_t* dst, uint32_t size, bool mainOnly,
                                      bool swap) {
  const uint64_t blockBytes = uint64_t(m_pages_per_blk) * m_page_sz_bytes;
  if (offset >= uint64_t(m_dev_blocks) * blockBytes || dst == nullptr || size == 0) {
    ose::dbgprintf("offset %d pbuf 0x%X size %d\n", int(offset), unsigned(uintptr_t(dst)), int(size));
    Fail(ERR_CONFIG, LM_HERE, "Invalid parameter for GetImageData.\n");
  }
  uint32_t done = 0;
  while (done < size) {
    uint32_t n = size - done;
    if (mainOnly) {
      const uint32_t inPage = uint32_t(offset % m_page_sz_bytes);
      if (inPage >= m_mainarea_sz_bytes) {  // an offset inside the spare bytes
        offset += m_page_sz_bytes - inPage;
        continue;
      }
      n = std::min(n, m_mainarea_sz_bytes - inPage);
    }
    uint8_t* p = dst + done;
    if (offset > 0xFFFFFFFFu || m_flashapi_p->ImageBufGet(uint32_t(offset), &p, n) != n)
      Fail(ERR_CONFIG, LM_HERE, "Size unmatch.\n");
    done += n;
    offset += n;
  }
  // Into the device's byte order; the fields are then read little-endian.
  if (swap && m_dev_word_size == 2) mtk::SwapPairs(dst, size & ~1u);
}

void BBMgr_MTK_VQN_V310::Initialize() {
  BadBlockMgr::Initialize();
  m_biNotErased.assign(m_dev_blocks, 0);
  m_biNotRemark.assign(m_dev_blocks, 0);
  DisableBlocks(0, NumBlocksProgGet());
  SectorPagesCheck();
  ImHeaderRead();
  ImageListsRead();
  ControlListRead();
  if (m_codeImageCnt > 0) InitCodeData();
  if (m_fsImageCnt > 0) InitFSData();
  AreasCheck();
  BuffersAlloc();
  ProgramListSet();
  RemarkSettingsRead();
}

// ---- the steps of Initialize ----

uint64_t BBMgr_MTK_VQN_V310::ImageBytes() const {
  return uint64_t(m_dev_blocks) * m_pages_per_blk * m_page_sz_bytes;
}

void BBMgr_MTK_VQN_V310::SectorPagesCheck() {
  const uint32_t main = m_mainarea_sz_bytes;
  if (main == 0 || main % kSectorData != 0 || m_spare_sz_bytes != main / kSectorData * kSectorSpare)
    Fail(ERR_CONFIG, LM_HERE, "BBMgr_MTK_VQN_V310: the page is not made of 528-byte sectors.");
}

void BBMgr_MTK_VQN_V310::ImHeaderRead() {
  const uint32_t main = m_mainarea_sz_bytes;
  uint8_t* h = m_header;
  GetImageData(0, h, sizeof m_header, true);
  const uint32_t pageSize = Le16(h), blockSize = Le16(h + 2), ioWidth = h[8];
  const uint32_t featureSet = h[9] | h[10] << 8 | h[11] << 16, fdmVer = Le16(h + 12), eccVer = Le16(h + 14),
                 imexVer = GetLe32(h + 16);
  ose::dbgprintf("BBMgr_MTK_VQN_V310::Initialize() pageSize %d fdmVer %d \n", int(pageSize), int(fdmVer));
  if (featureSet != 0 || fdmVer != 0x0500 || eccVer != 3 || imexVer != 1) {
    ose::dbgprintf("IM File is not supported. FeatureSet 0x%X FDMVer 0x%X ECCVer 0x%X IMEXVer 0x%X\n",
                   featureSet, fdmVer, eccVer, imexVer);
    Fail(ERR_CONFIG, LM_HERE, "IM File is not supported");
  }
  if (blockSize != main * m_pages_per_blk / 1024 || pageSize != main || ioWidth != m_dev_width_bits) {
    ose::dbgprintf("IM File is unmatch with device. blockSize 0x%X pageSize 0x%X ioWidth 0x%X\n", blockSize,
                   pageSize, ioWidth);
    Fail(ERR_CONFIG, LM_HERE, "IM File is unmatch with device");
  }
}

void BBMgr_MTK_VQN_V310::ListRead(uint32_t offset, uint32_t count, std::vector<TImage>& list) {
  list.assign(std::max<uint32_t>(count, 1), TImage{0, 0, 0, 0});
  if (count == 0) return;
  if (offset >= ImageBytes()) ImFileError(LM_HERE);
  std::vector<uint8_t> raw(size_t(count) * 16);
  GetImageData(offset, raw.data(), uint32_t(raw.size()), true);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = raw.data() + 16 * i;
    list[i] = TImage{GetLe32(e), GetLe32(e + 4), GetLe32(e + 8), GetLe32(e + 12)};
  }
}

void BBMgr_MTK_VQN_V310::ImageListsRead() {
  const uint8_t* h = m_header;
  const uint32_t bootCount = Le16(h + 44), imageCount = Le16(h + 46);
  ListRead(GetLe32(h + 32), bootCount, m_bootList);
  ListRead(GetLe32(h + 36), imageCount, mImage);
  if (bootCount == 0) m_bootList.clear();
  if (imageCount == 0) mImage.clear();
  m_codeImageCnt = imageCount;
  for (uint32_t i = 0; i < imageCount; ++i)
    if (mImage[i].flags & kFlagFirstFs) {
      m_codeImageCnt = i;
      break;
    }
  m_fsImageCnt = imageCount - m_codeImageCnt;
  ose::dbgprintf("BBMgr_MTK_VQN_V310::Initialize() m_codeImageCnt %d m_fsImageCnt %d \n", int(m_codeImageCnt),
                 int(m_fsImageCnt));
  // The BRLYT page's records of the boot entries after the first.
  const uint32_t main = m_mainarea_sz_bytes;
  if (bootCount > 1 && 36 + 20ull * (bootCount - 2) > main) ImFileError(LM_HERE);
  if (m_codeImageCnt > 1 && 16ull * (m_codeImageCnt - 1) + 44 > main) ImFileError(LM_HERE);
}

void BBMgr_MTK_VQN_V310::ControlListRead() {
  uint8_t word[4];
  const uint32_t ctrlOffset = GetLe32(m_header + 40);
  if (ctrlOffset >= ImageBytes()) ImFileError(LM_HERE);
  GetImageData(ctrlOffset, word, 4, true);
  const uint32_t ctrlCount = GetLe32(word);
  if (ctrlCount > m_dev_blocks) ImFileError(LM_HERE);
  m_ctrlInfo.assign(ctrlCount, 0);
  if (ctrlCount > 0) {
    std::vector<uint8_t> raw(size_t(ctrlCount) * 4);
    GetImageData(ctrlOffset + 4, raw.data(), uint32_t(raw.size()), true);
    for (uint32_t i = 0; i < ctrlCount; ++i) {
      m_ctrlInfo[i] = GetLe32(raw.data() + 4 * i);
      if (m_ctrlInfo[i] >= m_dev_blocks) ImFileError(LM_HERE);
    }
  }
  ose::dbgprintf("BBMgr_MTK_VQN_V310::Initialize() m_ctrlInfo.size %d \n", int(ctrlCount));
}

void BBMgr_MTK_VQN_V310::AreasCheck() {
  const uint32_t usable = NumBlocksProgGet();
  auto checkArea = [&](const TImage& e) {
    if (e.count == 0) return;
    if (e.first == 0 || uint64_t(e.first) + e.count > usable || e.reserve > m_dev_blocks)
      ImFileError(LM_HERE);
  };
  for (const TImage& e : m_bootList) checkArea(e);
  for (uint32_t c = 0; c < m_codeImageCnt; ++c) checkArea(mImage[c]);
}

void BBMgr_MTK_VQN_V310::BuffersAlloc() {
  for (int s = 0; s < 4; ++s) {
    m_dwBlockMap[s].assign(m_dev_blocks, kNone);
    m_dwCtrlIndex[s].assign(m_dev_blocks, kNone);
    m_badFlag[s].assign(m_dev_blocks, 0);
    m_page_buf[s].assign(m_page_sz_bytes, 0xFF);
    m_bootRemap[s].assign(std::max<size_t>(m_bootList.size(), 1), Remap{0, 0, 0});
    m_codeRemap[s].assign(std::max<uint32_t>(m_codeImageCnt, 1), Remap{0, 0, 0});
    m_mapTblBytes[s].assign(m_dev_blocks, 0);
  }
  m_scratchPage.assign(m_page_sz_bytes, 0xFF);
  m_outPage.assign(m_page_sz_bytes, 0xFF);
}

void BBMgr_MTK_VQN_V310::ProgramListSet() {
  for (const TImage& e : m_bootList) EnableBlocks(e.first, e.first + e.count);
  for (uint32_t c = 0; c < m_codeImageCnt; ++c)
    EnableBlocks(mImage[c].first, mImage[c].first + mImage[c].count);
  if (m_flashapi_p->BlockEnableGet(1, 0)) Fail(ERR_CONFIG, LM_HERE, "DummyBlk shouldn't be programmed!");
  EnableBlocks(0, 1);
  m_flashapi_p->BlockEnableCommit();
}

void BBMgr_MTK_VQN_V310::RemarkSettingsRead() {
  char* text = nullptr;
  if (m_flashapi_p->SFStringGet("MTK: Rmark pattern", &text) && text != nullptr) {
    ose::dbgprintf("MTK: Rmark pattern: %s\n", text);
    m_remarkPattern = text;
    m_flashapi_p->MemFree(text);  // the host's copy of the text
    if (m_remarkPattern.size() > kMaxRemarkPattern)
      Fail(ERR_CONFIG, LM_HERE, "MTK: Rmark pattern is longer than 512 bytes.");
  } else {
    m_remarkPattern = REMARK_PATTERN;
  }
  uint32_t bi = 0;
  if (m_flashapi_p->SFValueGet("MTK: Rmark pattern BI", &bi)) {
    ose::dbgprintf("MTK: Rmark pattern BI: 0x%X\n", bi);
    m_goodBi = uint16_t(bi);
  }
}

void BBMgr_MTK_VQN_V310::InitCodeData() {
  const uint32_t last = m_codeImageCnt - 1;
  for (uint32_t i = 0; i < m_codeImageCnt; ++i) {
    if ((mImage[i].flags & kFlagBImage) && i != last)
      Fail(ERR_CONFIG, LM_HERE, "B-Image is not the last code image");
    if (mImage[i].flags & kFlagUImage) {
      if (!(mImage[last].flags & kFlagBImage))
        Fail(ERR_CONFIG, LM_HERE, "U-Image is not the last code image");
      m_uImageIdx = i;
    }
  }
  TImage& cbr = mImage[0];
  if (cbr.first >= m_dev_blocks) ImFileError(LM_HERE);
  uint8_t word[4];
  GetImageData(uint64_t(cbr.first) * m_pages_per_blk * m_page_sz_bytes + 20, word, 4, true);
  m_normalCBRBlockCount = GetLe32(word);
  ose::dbgprintf("BBMgr_MTK_VQN_V310::InitCodeData() m_normalCBRBlockCount %d\n", int(m_normalCBRBlockCount));
  if (m_normalCBRBlockCount > m_dev_blocks) ImFileError(LM_HERE);
  cbr.reserve = cbr.count;
  cbr.count = 2 * m_normalCBRBlockCount;
}

uint32_t BBMgr_MTK_VQN_V310::MapBlocks(const mtk::RegionHeader& h) const {
  const uint64_t blockMain = uint64_t(m_mainarea_sz_bytes) * m_pages_per_blk;
  return uint32_t((uint64_t(h.mapping_table_size) + blockMain - 1) / blockMain);
}

// The FS images' regions: every header and table checked against the
// device, its image entry and its own table before anything uses it.
void BBMgr_MTK_VQN_V310::InitFSData() {
  ose::dbgprintf("BBMgr_MTK_VQN_V310::InitFSData() Start\n");
  if (m_fsImageCnt == 0 || m_codeImageCnt >= mImage.size())
    Fail(ERR_CONFIG, LM_HERE, "There is no need to make FS.\n");
  const uint32_t usable = NumBlocksProgGet();
  const uint64_t bb = uint64_t(m_pages_per_blk) * m_page_sz_bytes;
  m_regionHdr.assign(m_fsImageCnt, {});
  m_regionFirst.assign(m_fsImageCnt, {});
  m_regionTbl.assign(m_fsImageCnt, {});
  m_regionCnt.assign(m_fsImageCnt, 0);
  for (uint32_t f = 0; f < m_fsImageCnt; ++f) {
    const TImage& img = mImage[m_codeImageCnt + f];
    if (img.count == 0) continue;
    if (img.first == 0 || uint64_t(img.first) + img.count > usable) ImFileError(LM_HERE);
    const uint64_t end = uint64_t(img.first) + img.count;
    for (uint64_t h = img.first; h < end;) {
      uint8_t raw[mtk::kRegionTableAt];
      GetImageData(h * bb, raw, sizeof raw, false);
      const mtk::RegionHeader r = mtk::RegionHeaderFrom(raw);
      // The per-group values sit in the table's last 16 bytes; a reserve
      // among the data entries would put two blocks on one.
      if (mtk::RegionHeaderFault(r, m_dev_blocks, bb) != nullptr || r.mapping_table_size < 16 ||
          r.RvdBlkStartAddr < r.DataBlknum)
        ImFileError(LM_HERE);
      const uint64_t regionEnd = h + r.HeaderBlkNum + MapBlocks(r) + r.DataBlknum;
      if (regionEnd > end) ImFileError(LM_HERE);
      std::vector<uint8_t> t(4 * size_t(r.PhysicalBlkNum));
      GetImageData(h * bb + mtk::kRegionTableAt, t.data(), uint32_t(t.size()), false);
      std::vector<uint32_t> table(r.PhysicalBlkNum);
      for (uint32_t x = 0; x < r.PhysicalBlkNum; ++x) {
        table[x] = GetLe32(t.data() + 4 * x);
        if (!mtk::RegionEntryFits(table[x], r, m_dev_blocks)) ImFileError(LM_HERE);
      }
      EnableBlocks(uint32_t(h + r.HeaderBlkNum), uint32_t(regionEnd));
      m_regionHdr[f].push_back(r);
      m_regionFirst[f].push_back(uint32_t(h));
      m_regionTbl[f].push_back(std::move(table));
      h = regionEnd;
    }
    m_regionCnt[f] = uint32_t(m_regionHdr[f].size());
  }
  for (int s = 0; s < 4; ++s) {
    m_mapTblBuf[s].assign(m_fsImageCnt, {});
    for (uint32_t f = 0; f < m_fsImageCnt; ++f)
      for (const mtk::RegionHeader& r : m_regionHdr[f]) {
        const uint64_t pages =
            (uint64_t(r.mapping_table_size) + m_mainarea_sz_bytes - 1) / m_mainarea_sz_bytes;
        m_mapTblBuf[s][f].emplace_back(size_t(pages) * m_page_sz_bytes, 0);
      }
  }
}

void BBMgr_MTK_VQN_V310::PutTableValue(std::vector<uint8_t>& buf, uint64_t at, uint32_t v) const {
  if (m_dev_word_size != 1 && m_dev_word_size != 2) Fail(ERR_CONFIG, LM_HERE, "Unsupported data width.\n");
  const uint64_t main = m_mainarea_sz_bytes, capacity = buf.size() / m_page_sz_bytes * main;
  if (at + 2 > capacity) ImFileError(LM_HERE);
  // Little-endian in the device's byte order; a 16-bit device's buffer holds
  // each byte pair swapped (the unit's high byte at the even offset).
  for (uint64_t i = 0; i < 2; ++i) {
    const uint64_t t = at + i;
    uint64_t o = t / main * m_page_sz_bytes + t % main;
    if (m_dev_word_size == 2) o ^= 1;
    buf[size_t(o)] = uint8_t(v >> (8 * i));
  }
}

bool BBMgr_MTK_VQN_V310::MakeFSRemapTable(int s) {
  if (m_fsImageCnt == 0) return true;
  ose::dbgprintf("BBMgr_MTK_VQN_V310::MakeFSRemapTable() dut %d Start...\n", s);
  const uint64_t bb = uint64_t(m_pages_per_blk) * m_page_sz_bytes;
  const uint64_t blockMain = uint64_t(m_mainarea_sz_bytes) * m_pages_per_blk;
  std::vector<uint32_t>& map = m_dwBlockMap[s];
  auto bad = [&](uint32_t entry) { return m_badFlag[s][entry >> 8] != 0; };
  for (uint32_t f = 0; f < m_fsImageCnt; ++f)
    for (uint32_t r = 0; r < m_regionCnt[f]; ++r) {
      const mtk::RegionHeader& h = m_regionHdr[f][r];
      const std::vector<uint32_t>& tbl = m_regionTbl[f][r];
      std::vector<uint8_t>& buf = m_mapTblBuf[s][f][r];
      const uint32_t M = MapBlocks(h), N = h.PhysicalBlkNum;
      const uint64_t e = uint64_t(m_regionFirst[f][r]) + h.HeaderBlkNum;  // the first map block
      GetImageData(e * bb, buf.data(), uint32_t(buf.size()), false, false);
      std::vector<uint32_t> rsv(h.GroupNum, h.RvdBlkStartAddr);
      bool remapped = false;
      for (uint32_t k = 0; k < h.DataBlknum; ++k) {
        const uint32_t v = tbl[k], g = v & 0xFF;
        if (!bad(v)) {
          map[e + M + k] = v >> 8;
          continue;
        }
        uint32_t& x = rsv[g];
        while (x < N && ((tbl[x] & 0xFF) != g || bad(tbl[x]))) ++x;
        if (x >= N) return NotEnough(s);
        map[e + M + k] = tbl[x] >> 8;
        // The table holds eight per-group values.
        if (g >= 8) ImFileError(LM_HERE);
        const uint32_t T = x / h.GroupNum;
        PutTableValue(buf, 2ull * k, T);
        PutTableValue(buf, uint64_t(h.mapping_table_size) - 16 + 2 * g, T + 1);
        ++x;
        remapped = true;
      }
      if (remapped)
        for (uint32_t l = 0; l < M; ++l)
          m_mapTblBytes[s][e + l] =
              uint32_t(std::min<uint64_t>(blockMain, h.mapping_table_size - l * blockMain));
      // The map blocks: the good group-0 entries from the table's top down,
      // above the group-0 reserve in use.
      int64_t x = int64_t(N) - 1;
      for (uint32_t l = 0; l < M; ++l) {
        while (x >= int64_t(rsv[0]) && ((tbl[size_t(x)] & 0xFF) != 0 || bad(tbl[size_t(x)]))) --x;
        if (x < int64_t(rsv[0])) return NotEnough(s);
        map[e + l] = tbl[size_t(x)] >> 8;
        --x;
      }
    }
  return true;
}

void BBMgr_MTK_VQN_V310::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  for (int s = 0; s < 4; ++s) {
    std::fill(m_dwBlockMap[s].begin(), m_dwBlockMap[s].end(), kNone);
    std::fill(m_dwCtrlIndex[s].begin(), m_dwCtrlIndex[s].end(), kNone);
    std::fill(m_page_buf[s].begin(), m_page_buf[s].end(), 0xFF);
    std::fill(m_badFlag[s].begin(), m_badFlag[s].end(), 0);
    std::fill(m_mapTblBytes[s].begin(), m_mapTblBytes[s].end(), 0);
  }
}

bool BBMgr_MTK_VQN_V310::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  for (int s = 0; s < 4; ++s) {
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
      const uint32_t b = m_bad_blk_list[s][i].block;
      if (b < m_dev_blocks) m_badFlag[s][b] = 1;
    }
    if (!MakeLastGoodBlockTable(s) || !MakeBootRemapTable(s) || !MakeCodeRemapTable(s) ||
        !MakeFSRemapTable(s))
      return true;
  }
  return false;
}

bool BBMgr_MTK_VQN_V310::MakeLastGoodBlockTable(int s) {
  for (uint32_t b = m_dev_blocks; b-- > 0;)
    if (!m_badFlag[s][b]) {
      m_badFlag[s][b] = 1;
      m_dwBlockMap[s][0] = b;
      return true;
    }
  return m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
}

bool BBMgr_MTK_VQN_V310::BadBlockOverNum(int s, const TImage& e) {
  if (e.reserve == 0) return true;
  uint32_t bad = 0;
  for (uint64_t b = e.first; b < uint64_t(e.first) + e.count && b < m_dev_blocks; ++b) bad += m_badFlag[s][b];
  if (bad <= e.reserve) return true;
  EvtLogPostf("Not enough blocks on SKT %d \n", int(SocketNumChange(uint32_t(s) + 1)));
  return false;
}

bool BBMgr_MTK_VQN_V310::NotEnough(int s) {
  EvtLogPostf("Not enough blocks on SKT %d \n", int(SocketNumChange(uint32_t(s) + 1)));
  return m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
}

bool BBMgr_MTK_VQN_V310::MakeBootRemapTable(int s) {
  const uint64_t pages = m_pages_per_blk;
  const uint32_t size = uint32_t(m_ctrlInfo.size());
  std::vector<uint32_t>& map = m_dwBlockMap[s];
  std::vector<uint32_t>& ctrl = m_dwCtrlIndex[s];
  uint64_t j = 0;
  for (size_t i = 0; i < m_bootList.size(); ++i) {
    const TImage& e = m_bootList[i];
    if (!BadBlockOverNum(s, e))
      return m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
    const uint64_t first = j;
    for (uint32_t k = e.first; k < e.first + e.count; ++k) {
      if (i == 0) {
        while (j < m_dev_blocks && m_badFlag[s][j]) ++j;
        if (j >= m_dev_blocks) return NotEnough(s);
        map[k] = uint32_t(j);
      } else {
        while (j < size && Flagged(s, uint32_t(j))) ++j;
        if (j >= size) return NotEnough(s);
        map[k] = m_ctrlInfo[j];
      }
      ctrl[k] = uint32_t(j);
      ++j;
    }
    if (i == 0 && size > 0 && e.count > 0) {
      const uint32_t lastPhys = map[e.first + e.count - 1];
      for (uint32_t p = 0; p < size; ++p)
        if (m_ctrlInfo[p] == lastPhys) {
          j = p + 1;
          break;
        }
    }
    Remap& r = m_bootRemap[s][i];
    r.start = (i == 0 ? e.first : (e.count > 0 ? ctrl[e.first] : first)) * pages;
    r.last = j * pages - 1;
    r.limit = e.reserve != 0 ? r.start + uint64_t(e.reserve) * pages : j * pages;
    // An area past its reserve would share blocks with the next one.
    if (j * pages > r.limit) return NotEnough(s);
    j = r.limit / pages;
  }
  if (m_bootList.empty()) {
    m_bootRegionStart[s] = m_bootRegionEnd[s] = 0;
  } else {
    m_bootRegionEnd[s] = m_bootRemap[s][m_bootList.size() - 1].limit;
    // With one boot entry the region has no second start: its end stands in.
    m_bootRegionStart[s] = m_bootList.size() > 1 ? m_bootRemap[s][1].start : m_bootRegionEnd[s];
  }
  return true;
}

bool BBMgr_MTK_VQN_V310::MakeCodeRemapTable(int s) {
  const uint64_t pages = m_pages_per_blk;
  const uint32_t size = uint32_t(m_ctrlInfo.size());
  std::vector<uint32_t>& map = m_dwBlockMap[s];
  std::vector<uint32_t>& ctrl = m_dwCtrlIndex[s];
  const uint64_t i0 = m_bootRegionEnd[s] / pages;
  // Image entry 0 is the CBR area, also when the list has no code image (an
  // empty list reads as one zeroed entry).
  const TImage cbr = mImage.empty() ? TImage{0, 0, 0, 0} : mImage[0];
  if (cbr.reserve == 0 || cbr.count == 0) Fail(ERR_CONFIG, LM_HERE, "Invalid mImage[0] blocks");
  m_lastBootIdx[s] = uint32_t(i0 - 1);
  m_firstCodeIdx[s] = uint32_t(i0);
  m_lastCbrIdx[s] = uint32_t(i0 + cbr.reserve - 1);
  uint64_t j = i0;
  for (uint32_t c = 0; c < m_codeImageCnt; ++c) {
    const TImage& e = mImage[c];
    if (!BadBlockOverNum(s, e))
      return m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
    uint64_t a = j + 2ull * m_normalCBRBlockCount;
    for (uint32_t k = e.first; k < e.first + e.count; ++k) {
      if (c == 0) {
        if (j < size && !Flagged(s, uint32_t(j))) {
          map[k] = m_ctrlInfo[j];
        } else {
          while (a < size && Flagged(s, uint32_t(a))) ++a;
          if (a >= size) return NotEnough(s);
          map[k] = m_ctrlInfo[a];
          ++a;
        }
      } else {
        while (j < size && Flagged(s, uint32_t(j))) ++j;
        if (j >= size) return NotEnough(s);
        map[k] = m_ctrlInfo[j];
      }
      ctrl[k] = uint32_t(j);
      ++j;
    }
    if ((e.flags & kFlagTableLast) && e.count > 1)
      for (uint32_t k = e.first + 1; k < e.first + e.count; ++k) {
        std::swap(map[k], map[e.first]);
        std::swap(ctrl[k], ctrl[e.first]);
      }
    Remap& r = m_codeRemap[s][c];
    if (c == 0) {
      r.start = uint64_t(m_firstCodeIdx[s]) * pages;
      j = a;
    } else {
      r.start = m_codeRemap[s][c - 1].limit + 1;
    }
    r.last = j * pages - 1;
    r.limit = e.reserve != 0 ? r.start + uint64_t(e.reserve) * pages - 1 : j * pages - 1;
    // An area past its reserve (the CBR's replacements included) would
    // share blocks with the next one.
    if (r.last > r.limit) return NotEnough(s);
    j = (r.limit + 1) / pages;
  }
  return true;
}

void BBMgr_MTK_VQN_V310::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  const uint32_t active = ::ActiveDUTMaskGet();
  const int s = mtk::TranslateOrRefuse(
      phys, m_dev_blocks,
      [&](int s) { return logBlk < m_dwBlockMap[s].size() ? m_dwBlockMap[s][logBlk] : kNone; },
      [&](int) { ose::dbgprintf("unused %d blk has called\n", int(logBlk)); },
      // Programming it would put a second logical block on the last block.
      [&](int s) { return (active & (1u << s)) && m_flashapi_p->BlockEnableGet(1, logBlk); });
  if (s >= 0)
    Fail(ERR_CONFIG, LM_HERE, mtk::UnmappedBlockMessage(logBlk, SocketNumChange(uint32_t(s) + 1)).c_str());
}

// ---------------------------------------------------------------------------
// Pages

void BBMgr_MTK_VQN_V310::ConvertFormat(uint8_t* dst, const uint8_t* src) const {
  const uint32_t sectors = m_page_sz_bytes / kSector;
  for (uint32_t i = 0; i < sectors; ++i) {
    std::memcpy(dst + kSector * i, src + kSectorData * i, kSectorData);
    std::memcpy(dst + kSector * i + kSectorData, src + m_mainarea_sz_bytes + kSectorSpare * i, kSectorSpare);
  }
}

void BBMgr_MTK_VQN_V310::make_ecc_512_4bit_v31(uint8_t* sector) { ecc::mtk::Bch4Sector(sector); }

void BBMgr_MTK_VQN_V310::ParityPage(uint8_t* page) const {
  const bool wide = m_dev_word_size == 2;
  if (wide) mtk::SwapPairs(page, m_page_sz_bytes);
  for (uint32_t i = 0; i < m_page_sz_bytes / kSector; ++i) make_ecc_512_4bit_v31(page + kSector * i);
  if (wide) mtk::SwapPairs(page, m_page_sz_bytes);
}

void BBMgr_MTK_VQN_V310::BrlytPage(int s, uint8_t* main) const {
  PutLe32(main + 12, uint32_t(m_bootRegionStart[s]));
  PutLe32(main + 16, uint32_t(m_bootRegionEnd[s]));
  for (size_t i = 1; i < m_bootList.size(); ++i) {
    uint8_t* rec = main + 20 + 20 * (i - 1);
    PutLe32(rec + 8, uint32_t(m_bootRemap[s][i].start));
    PutLe32(rec + 12, uint32_t(m_bootRemap[s][i].limit));
  }
}

void BBMgr_MTK_VQN_V310::ListPage(int s, uint8_t* main) const {
  PutLe32(main + 20, m_lastBootIdx[s]);
  PutLe32(main + 24, m_firstCodeIdx[s]);
  PutLe32(main + 28, m_lastCbrIdx[s]);
  uint32_t n = m_codeImageCnt;
  if (n > 0 && (mImage[n - 1].flags & kFlagBImage)) --n;
  for (uint32_t c = 1; c < n; ++c) {
    if (mImage[c].flags & kFlagUImage) continue;
    PutLe32(main + 16 * c + 36, uint32_t(m_codeRemap[s][c].start));
    PutLe32(main + 16 * c + 40, uint32_t(m_codeRemap[s][c].limit));
  }
}

void BBMgr_MTK_VQN_V310::SpacePage(int s, uint8_t* main) const {
  const uint64_t pages = m_pages_per_blk;
  for (uint32_t c = 1; c <= 20 && c < m_codeImageCnt; ++c) {
    if (mImage[c].flags & (kFlagUImage | kFlagBImage)) continue;
    const Remap& r = m_codeRemap[s][c];
    uint8_t* rec = main + (c <= 10 ? 8 + 12 * (c - 1) : 144 + 12 * (c - 11));
    const uint32_t first = uint32_t(r.start / pages), last = uint32_t(r.last / pages);
    PutLe32(rec, first);
    PutLe32(rec + 4, last);
    PutLe32(rec + 8, mImage[c].reserve != 0 ? first + mImage[c].reserve - 1 : last);
  }
  auto ends = [&](uint32_t c, uint8_t* at) {
    const bool has = c > 0 && c < m_codeImageCnt;
    PutLe32(at, has ? uint32_t(m_codeRemap[s][c].start / pages) : kNone);
    PutLe32(at + 4, has ? uint32_t(m_codeRemap[s][c].last / pages) : kNone);
  };
  ends(m_uImageIdx, main + 128);
  const uint32_t lastCode = m_codeImageCnt - 1;
  ends(m_codeImageCnt > 1 && (mImage[lastCode].flags & kFlagBImage) ? lastCode : kNone, main + 136);
  uint32_t sum = 0;
  for (int w = 0; w < 67; ++w) sum += GetLe32(main + 4 * w);
  PutLe32(main + 268, sum);
}

bool BBMgr_MTK_VQN_V310::BlockTablePage(int s, const TImage& c, uint32_t page, uint8_t* main) const {
  if (c.flags & kFlagTableAtPage1) {
    if (page == 0) return false;
    --page;
  }
  // The table lists the image's blocks after its first one.
  const uint64_t entries = c.count > 0 ? c.count - 1 : 0, n = m_mainarea_sz_bytes / 4;
  const uint64_t from = n * page;
  if (from >= entries) return false;
  for (uint64_t t = from; t < std::min(entries, from + n); ++t)
    PutLe32(main + 4 * (t - from), m_dwCtrlIndex[s][c.first + 1 + t]);
  return true;
}

bool BBMgr_MTK_VQN_V310::RewritePage(int s, uint32_t blk, uint32_t page, uint8_t* main) {
  if (!m_bootList.empty() && m_bootList[0].count != 0 && blk == m_bootList[0].first) {
    if (page != 1) return false;
    BrlytPage(s, main);
    return true;
  }
  if (!mImage.empty() && m_codeImageCnt > 0 && mImage[0].count != 0 && blk == mImage[0].first) {
    switch (page) {
      case 0:
        PutLe32(main + 64, m_firstCodeIdx[s]);
        return true;
      case 2:
        ListPage(s, main);
        return true;
      case 3:
        SpacePage(s, main);
        return true;
      default:
        return false;
    }
  }
  for (uint32_t c = 1; c < m_codeImageCnt; ++c)
    if ((mImage[c].flags & (kFlagTable | kFlagTableLast)) && mImage[c].count != 0 && mImage[c].first == blk)
      return BlockTablePage(s, mImage[c], page, main);
  return false;
}

void BBMgr_MTK_VQN_V310::RemarkPage(uint32_t page, uint8_t* out) const {
  std::memset(out, 0xFF, m_page_sz_bytes);
  if (page != 0) return;
  std::memcpy(out, m_remarkPattern.data(), m_remarkPattern.size());
  out[BI_OFFSET] = uint8_t(m_goodBi);
  out[BI_OFFSET + 1] = uint8_t(m_goodBi >> 8);
  if (m_dev_word_size == 2) mtk::SwapPairs(out, m_page_sz_bytes);
}

const uint8_t* BBMgr_MTK_VQN_V310::MapTablePage(int s, uint32_t blk, uint32_t page) const {
  if (m_fsImageCnt == 0 || blk >= m_mapTblBytes[s].size()) return nullptr;
  const uint64_t main = m_mainarea_sz_bytes;
  if (page >= (m_mapTblBytes[s][blk] + main - 1) / main) return nullptr;
  for (uint32_t f = 0; f < m_fsImageCnt; ++f)
    for (uint32_t r = 0; r < m_regionCnt[f]; ++r) {
      const uint64_t e = uint64_t(m_regionFirst[f][r]) + m_regionHdr[f][r].HeaderBlkNum;
      if (blk < e || blk >= e + MapBlocks(m_regionHdr[f][r])) continue;
      const std::vector<uint8_t>& buf = m_mapTblBuf[s][f][r];
      const uint64_t at = ((blk - e) * m_pages_per_blk + page) * m_page_sz_bytes;
      if (at + m_page_sz_bytes <= buf.size()) return buf.data() + at;
      ose::dbgprintf("PageDataGet disk %d region %d\n", int(f), int(r));
      Fail(ERR_CONFIG, LM_HERE, "Algo logic error!.\n");
    }
  ose::dbgprintf("PageDataGet disk %d region %d\n", -1, -1);
  Fail(ERR_CONFIG, LM_HERE, "Algo logic error!.\n");
}

void BBMgr_MTK_VQN_V310::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                     ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  if (blk == 0) {
    RemarkPage(page, m_outPage.data());
    mode = DM_IMAGE_PAGE;
    for (int s = 0; s < 4; ++s) bufs[s] = m_outPage.data();
    return;
  }
  const uint8_t* image = bufs[0];
  if (image == nullptr) return;
  const bool wide = m_dev_word_size == 2;
  // The sockets whose page differs from the image's go out with fresh parity.
  uint8_t rewritten = 0;
  for (int s = 0; s < 4; ++s) {
    const uint8_t* src = MapTablePage(s, blk, page);
    if (src == nullptr) {
      std::memcpy(m_scratchPage.data(), image, m_page_sz_bytes);
      if (wide) mtk::SwapPairs(m_scratchPage.data(), m_page_sz_bytes);
      if (!RewritePage(s, blk, page, m_scratchPage.data())) continue;
      if (wide) mtk::SwapPairs(m_scratchPage.data(), m_page_sz_bytes);
      src = m_scratchPage.data();
    }
    ConvertFormat(m_page_buf[s].data(), src);
    ParityPage(m_page_buf[s].data());
    rewritten = uint8_t(rewritten | (1u << s));
  }
  if (rewritten != 0) {
    mode = DM_SOCKET_BUFFERS;
    for (int s = 0; s < 4; ++s) {
      if (!(rewritten & (1u << s))) ConvertFormat(m_page_buf[s].data(), image);
      bufs[s] = m_page_buf[s].data();
    }
    return;
  }
  ConvertFormat(m_outPage.data(), image);
  mode = DM_IMAGE_PAGE;
  for (int s = 0; s < 4; ++s) bufs[s] = m_outPage.data();
}

// ---------------------------------------------------------------------------
// Read-back of programmed devices

int BBMgr_MTK_VQN_V310::BB_MarkQueryPage(int i, int, int& page, uint16_t* values, uint16_t* masks) {
  page = i / 2;
  const uint16_t v = (i % 2) != 0 ? m_goodBi : kGoodBiErased;
  if (m_dev_width_bits == 8) {
    BBUnitSet(values, BI_OFFSET, uint16_t(v & 0xFF));
    BBUnitSet(values, BI_OFFSET + 1, uint16_t(v >> 8));
    BBUnitSet(masks, BI_OFFSET, 0xFF00);
    BBUnitSet(masks, BI_OFFSET + 1, 0xFF00);
  } else if (m_dev_width_bits == 16) {
    BBUnitSet(values, BI_OFFSET / 2, v);
    BBUnitSet(masks, BI_OFFSET / 2, 0);
  } else {
    Fail(ERR_CONFIG, LM_HERE, "Unsupported data width");
  }
  return 1;
}

int BBMgr_MTK_VQN_V310::BB_MarkAnalyzePageResult(int i, int blk, uint16_t* result) {
  if (blk < 0 || uint32_t(blk) >= m_dev_blocks || uint32_t(blk) >= m_biNotErased.size())
    Fail(ERR_CONFIG, LM_HERE, "Parament Error");
  uint8_t r = 0;
  if (m_dev_width_bits == 8)
    r = uint8_t(BBUnitGet(result, BI_OFFSET) & BBUnitGet(result, BI_OFFSET + 1));
  else if (m_dev_width_bits == 16)
    r = uint8_t(BBUnitGet(result, BI_OFFSET / 2));
  else
    Fail(ERR_CONFIG, LM_HERE, "Unsupported data width");
  ((i % 2) == 0 ? m_biNotErased : m_biNotRemark)[uint32_t(blk)] = r;
  return r;
}

// At power-down the devices are judged as at power-up: when that scan went
// by the factory marks, so does the re-scan.  (A fresh socket carries its
// remark block by then, and its factory bad blocks read erased at the BI
// word: the page check would take them as good.)
bool BBMgr_MTK_VQN_V310::BB_GetBadBlockInfo(uint8_t* info) {
  const bool powerUp = m_powerUpScan;
  m_powerUpScan = false;
  if (!powerUp && m_factoryMarksAtPowerUp) return false;
  uint8_t fresh = 0, reprogrammed = 0, failed = 0;
  for (int s = 0; s < 4; ++s) {
    if (m_flashapi_p->SocketStateGet(4 - s) != 1) {
      ose::dbgprintf("Socket %d is not active !\n", 4 - s);
      continue;
    }
    const uint8_t bit = uint8_t(1u << s);
    bool found = false;
    // The last block that reads either word tells the device's state.
    for (uint32_t b = m_dev_blocks; b-- > 0 && !found;) {
      if (!(m_biNotErased[b] & bit)) {
        fresh = uint8_t(fresh | bit);
        found = true;
      } else if (!(m_biNotRemark[b] & bit)) {
        m_biNotErased[b] = uint8_t(m_biNotErased[b] & ~bit);  // the remark block is good
        reprogrammed = uint8_t(reprogrammed | bit);
        found = true;
      }
    }
    if (!found) {
      EvtLogPostf("BBMgr_MTK_VQN_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket %d\n",
                  4 - s);
      failed = uint8_t(failed | bit);
    }
  }
  if (fresh != 0 && reprogrammed != 0) {
    EvtLogPostf("BYTE %d will to disable re-program ones\n", int(reprogrammed));
    m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_PROGRAM, reprogrammed, 0, 1);
  }
  if (powerUp) m_factoryMarksAtPowerUp = fresh != 0 || failed != 0;
  if (fresh != 0 || failed != 0) return false;
  std::memcpy(info, m_biNotErased.data(), m_dev_blocks);
  return true;
}
