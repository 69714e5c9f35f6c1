#include "schemes/skip/BBMgr_Skip_VBD.h"

#include <cstring>

#include "bbm/codec/SkipListCodes.h"
#include "platform/ose.h"
#include "schemes/skip/SkipVariant.h"

BB_SCHEME_CLASS("Skip VBD", BBMgr_Skip_VBD, 269)

namespace {
const char* const kStartNames[BBMgr_Skip_VBD::kAreas] = {
    "VBD Partition 1 Start", "VBD Partition 2 Start", "VBD Partition 3 Start", "VBD Partition 4 Start",
    "VBD Partition 5 Start", "VBD Partition 6 Start", "VBD Partition 7 Start", "VBD Partition 8 Start"};
const char* const kSizeNames[BBMgr_Skip_VBD::kAreas] = {
    "VBD Partition 1 Size", "VBD Partition 2 Size", "VBD Partition 3 Size", "VBD Partition 4 Size",
    "VBD Partition 5 Size", "VBD Partition 6 Size", "VBD Partition 7 Size", "VBD Partition 8 Size"};
}  // namespace

BBMgr_Skip_VBD::BBMgr_Skip_VBD(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS),
      m_pPageBuf(nullptr),
      m_pBlankPage(nullptr),
      m_pszPartitionStartName{},
      m_pszPartitionSizeName{},
      m_dwAreaStart{},
      m_dwAreaSize{} {
  for (SnUpdateInfo& a : m_SnUpdateInfo) a = {kUnused, kUnused, kUnused, kUnused};
}

BBMgr_Skip_VBD::~BBMgr_Skip_VBD() {
  ose::dbgprintf("BBMgr_Skip: dtor\n");
  for (uint8_t** p : {&m_pPageBuf, &m_pBlankPage}) {
    if (*p) m_flashapi_p->MemFree(*p);
    *p = nullptr;
  }
}

void BBMgr_Skip_VBD::AreaSet(uint32_t i) {
  SnUpdateInfo& a = m_SnUpdateInfo[i];
  const uint32_t start = m_dwAreaStart[i], size = m_dwAreaSize[i];
  a = {kUnused, kUnused, kUnused, kUnused};
  // An area is at most one page long, so it ends in its start block or the next.
  if (start == kUnused || size > m_page_size) return;
  const uint32_t w = m_page_size * m_pages_per_blk;  // words per block
  a.StartBlock = start / w;
  a.StartPage = (start - a.StartBlock * w) / m_page_size;
  a.EndBlock = a.StartBlock + size / w;
  a.EndPage = a.StartPage + (size - (size / w) * w) / m_page_size;
  while (a.EndPage >= m_pages_per_blk) {
    a.EndPage -= m_pages_per_blk;
    a.EndBlock += 1;
  }
}

void BBMgr_Skip_VBD::Initialize() {
  BadBlockMgr::Initialize();
  for (uint32_t i = 0; i < kAreas; ++i) {
    m_pszPartitionStartName[i] = kStartNames[i];
    m_pszPartitionSizeName[i] = kSizeNames[i];
  }
  for (uint32_t i = 0; i < kAreas; ++i) {
    SFValueGetPrivate(m_pszPartitionStartName[i], &m_dwAreaStart[i], LM_HERE);
    SFValueGetPrivate(m_pszPartitionSizeName[i], &m_dwAreaSize[i], LM_HERE);
    AreaSet(i);
    const SnUpdateInfo& a = m_SnUpdateInfo[i];
    ose::dbgprintf("SnUpdateinfo[%d].StartBlock = %X\n", int(i), unsigned(a.StartBlock));
    ose::dbgprintf("SnUpdateinfo[%d].EndBlock = %X\n", int(i), unsigned(a.EndBlock));
    ose::dbgprintf("SnUpdateinfo[%d].StartPage = %X\n", int(i), unsigned(a.StartPage));
    ose::dbgprintf("SnUpdateinfo[%d].EndPage = %X\n", int(i), unsigned(a.EndPage));
    if (a.StartBlock == kUnused) continue;
    for (uint32_t b = a.StartBlock; b <= a.EndBlock; ++b)
      ose::dbgprintf("PROGRAM_SECTOR_OP = %x\n", unsigned(PROGRAM_SECTOR_OP));
  }
  m_flashapi_p->BlockEnableCommit();

  // The sectors are cut from the page itself: they must all fit in it.
  if (Sectors() * kSector > m_page_sz_bytes)
    Fail(ERR_CONFIG, LM_HERE, "Skip VBD: the page does not hold its sectors of 1024 + 32 bytes.");
  for (uint8_t** p : {&m_pPageBuf, &m_pBlankPage}) {
    if (*p == nullptr)
      *p = static_cast<uint8_t*>(HostAlloc(m_page_sz_bytes, LM_HERE, "Malloc is not successful."));
    std::memset(*p, 0xFF, m_page_sz_bytes);
  }
}

bool BBMgr_Skip_VBD::InArea(const SnUpdateInfo& a, uint32_t blk, uint32_t page) const {
  if (a.StartBlock == kUnused) return false;
  if (a.StartBlock == a.EndBlock) return blk == a.StartBlock && page >= a.StartPage && page <= a.EndPage;
  return (blk == a.StartBlock && page >= a.StartPage) || (blk == a.EndBlock && page <= a.EndPage) ||
         (blk > a.StartBlock && blk < a.EndBlock);
}

void BBMgr_Skip_VBD::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                 ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  for (const SnUpdateInfo& a : m_SnUpdateInfo) {
    if (!InArea(a, blk, page)) continue;
    if (std::memcmp(bufs[0], m_pBlankPage, m_page_sz_bytes) == 0) {
      if (a.StartBlock == a.EndBlock)
        ose::dbgprintf("SN Data is blank : block = %d, page = %d\n", int(blk), int(page));
      return;
    }
    ose::dbgprintf("update ECC : block = %d, page = %d\n", int(blk), int(page));
    std::memset(m_pPageBuf, 0xFF, m_page_sz_bytes);
    std::memcpy(m_pPageBuf, bufs[0], m_page_sz_bytes);
    SetSpareAreaValues(m_pPageBuf);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = m_pPageBuf;
    return;  // a page is updated once, however many areas hold it
  }
}

void BBMgr_Skip_VBD::SetSpareAreaValues(uint8_t* page) {
  for (uint32_t k = 0; k < Sectors(); ++k) {
    uint8_t* sector = page + k * kSector;
    std::memset(sector + kSectorData, 0xFF, kSectorSpare);
    iGenBch(sector, sector + kSectorData);
  }
}

void BBMgr_Skip_VBD::iGenBch(const uint8_t* data, uint8_t* spare) {
  uint8_t message[ecc::sector::kBch12M14MessageBytes];
  std::memcpy(message, data, kSectorData);
  std::memcpy(message + kSectorData, spare, kCodeAt);
  ecc::sector::Bch12M14Lsb(message, spare + kCodeAt);
}
