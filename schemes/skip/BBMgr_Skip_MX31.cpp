#include "schemes/skip/BBMgr_Skip_MX31.h"

#include "bbm/codec/ImxNfcHamming.h"

BB_SCHEME_CLASS("Skip_MX31", BBMgr_Skip_MX31, 134)

using imxskip::PutLe32;

BBMgr_Skip_MX31::BBMgr_Skip_MX31(BB_SCHEME_CTOR_PARAMS) : ImxHeaderSkip(BB_SCHEME_CTOR_ARGS) {
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &v) && v == 1) {
    if (m_page_size == 2048)
      m_bb_mark_offset = 48;
    else
      Fail(ERR_CONFIG, LM_HERE, "Invalid setting for \"BB Marker Offset\"");
  }
}

BBMgr_Skip_MX31::~BBMgr_Skip_MX31() { ose::dbgprintf("BBMgr_Skip_MX31: dtor\n"); }

void BBMgr_Skip_MX31::Initialize() {
  BadBlockMgr::Initialize();
  if (!PageSupported()) Fail(ERR_CONFIG, LM_HERE, "Skip_MX31 supports pages of 2048 + 64 bytes only.");
  MapsAlloc();
  // The reserve between the body and the header blocks is not programmed.
  const uint32_t reserve = m_dev_blocks - m_blk_bad_max - kHeaderBlocks;
  for (uint32_t b = 0; b < m_dev_blocks; ++b)
    m_flashapi_p->BlockEnableSet(1, b, b < reserve || b >= m_dev_blocks - kHeaderBlocks);
  m_flashapi_p->BlockEnableCommit();
  HeaderCopy();
  for (int i = 0; i < 4; ++i)
    if (m_pWorkSpace[i] != imxskip::kHeaderSignature[i]) Fail(ERR_INDEX, LM_HERE, nullptr);
  RecordsRead();
}

bool BBMgr_Skip_MX31::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  MapsBuild(kHeaderBlocks);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* h = Area(s + 1);
    PutLe32(h + kBodyEndField, m_dwBlockMap[s][m_dev_blocks - m_blk_bad_max - kHeaderBlocks]);
    PutLe32(h + kCountField, m_bad_blk_listed[s]);
    RecordsTranslate(s, h);
    for (uint32_t c = 0; c < kCodedChunks; ++c) {
      uint8_t* chunk = h + c * (m_dwPageBytes / 4);
      const uint32_t x = make_ecc_512byte(chunk);
      chunk[kEcc512] = uint8_t(x);
      chunk[kEcc512 + 1] = uint8_t(x >> 8);
      chunk[kEcc512 + 2] = uint8_t(x >> 16);
      const uint32_t y = make_ecc_3byte(chunk + 512);
      chunk[kEcc3] = uint8_t(y);
      chunk[kEcc3 + 1] = uint8_t(y >> 8);
    }
  }
  return false;
}

void BBMgr_Skip_MX31::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                  ImagePageInfo& info) {
  if (HeaderPageGet(blk, page, mode, bufs)) return;
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  UnplacedLeftOut(blk, mode, bufs);
}

uint32_t BBMgr_Skip_MX31::make_ecc_512byte(const uint8_t* data) { return ecc::make_ecc_512byte(data); }
uint32_t BBMgr_Skip_MX31::make_ecc_3byte(const uint8_t* data) { return ecc::make_ecc_3byte(data); }
