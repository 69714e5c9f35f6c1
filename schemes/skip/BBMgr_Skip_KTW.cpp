#include "schemes/skip/BBMgr_Skip_KTW.h"

#include <cstring>

#include "bbm/ByteOrder.h"
#include "bbm/codec/Hamming256Word.h"

BB_SCHEME_CLASS("Skip with KTW", BBMgr_Skip_KTW, 84)

namespace {

using byteorder::GetLe32;
using byteorder::PutLe32;

}  // namespace

BBMgr_Skip_KTW::BBMgr_Skip_KTW(BB_SCHEME_CTOR_PARAMS)
    : SkipVariant(BB_SCHEME_CTOR_ARGS),
      m_pPageBuf{nullptr, nullptr, nullptr, nullptr},
      m_pSpecialBBmark(nullptr) {}

BBMgr_Skip_KTW::~BBMgr_Skip_KTW() {
  ose::dbgprintf("BBMgr_Skip_KTW: dtor\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_pPageBuf[s]) m_flashapi_p->MemFree(m_pPageBuf[s]);
    m_pPageBuf[s] = nullptr;
  }
  if (m_pSpecialBBmark) m_flashapi_p->MemFree(m_pSpecialBBmark);
  m_pSpecialBBmark = nullptr;
}

void BBMgr_Skip_KTW::Initialize() {
  BadBlockMgr::Initialize();
  if (m_pSpecialBBmark == nullptr) {
    if (m_dev_word_size != 1) Fail(ERR_CONFIG, LM_HERE, skipvariant::kWidthError);
    m_pSpecialBBmark =
        static_cast<uint16_t*>(HostAlloc(2 * kMarkEntries, LM_HERE, "Allocation of KTW Failed."));
    for (uint32_t i = 0; i < kMarkEntries; ++i) m_pSpecialBBmark[i] = SPECIAL_BBMARK_NONE;
    m_pSpecialBBmark[0] = SPECIAL_BBMARK_LOW_AND;
    m_pSpecialBBmark[53] = SPECIAL_BBMARK_LOW_AND;
    m_pSpecialBBmark[54] = SPECIAL_BBMARK_END;
  }
  // The header page is four 528-byte chunks: it needs a whole page of them.
  if (m_page_sz_bytes < kChunks * kChunk)
    Fail(ERR_CONFIG, LM_HERE, "KTW header pages need pages of 2048 + 64 bytes.");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if (m_pPageBuf[s] == nullptr)
      m_pPageBuf[s] = static_cast<uint8_t*>(
          HostAlloc((m_page_size + m_spare_size) * m_dev_word_size, LM_HERE, "Allocation of KTW Failed."));
}

uint32_t BBMgr_Skip_KTW::NumBlocksReadGet() { return HeaderStart(); }

void BBMgr_Skip_KTW::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4], uint32_t startBlk) {
  const uint32_t n = NumBlocksProgGet();
  if (logBlk < HeaderStart()) {
    SkipVariant::BlockNumTranslate(logBlk, phys, startBlk);
    return;
  }
  // Beyond the image's last block there is no header block.
  if (logBlk >= n) Fail(ERR_INDEX, LM_HERE, nullptr);
  const uint32_t d = n - logBlk;  // 1..4
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t p = m_dev_blocks - d;
    for (uint32_t i = m_bad_blk_listed[s]; i-- > 0 && m_bad_blk_list[s][i].block >= p;) {
      if (p == 0) Fail(ERR_INDEX, LM_HERE, nullptr);
      --p;
    }
    phys[s] = p;
  }
}

uint32_t BBMgr_Skip_KTW::make_ecc_256word(const uint16_t* words) {
  uint8_t bytes[512];
  for (int m = 0; m < 256; ++m) {
    bytes[2 * m] = uint8_t(words[m]);
    bytes[2 * m + 1] = uint8_t(words[m] >> 8);
  }
  return ecc::hamming::Ecc256Words(bytes);
}

void BBMgr_Skip_KTW::HeaderRewrite(int s, uint8_t* page) {
  const BadBlkTable* list = m_bad_blk_list[s];
  const uint32_t listed = m_bad_blk_listed[s];
  uint32_t v = GetLe32(page + kBlockField);
  for (uint32_t i = 0; i < listed && list[i].block <= v; ++i) ++v;
  PutLe32(page + kBlockField, v);
  PutLe32(page + kCountField, listed);

  uint32_t V[16];
  for (uint32_t j = 0; j < 16; ++j) V[j] = GetLe32(page + VOffset(j));
  uint32_t r = 14;
  for (uint32_t j = 1; j <= 14; ++j)
    if (V[j] <= V[j - 1]) {
      r = j;
      break;
    }
  for (uint32_t i = 0; i < listed; ++i)
    for (uint32_t n = 0; n < r; ++n)
      if (list[i].block <= V[n]) ++V[n];
  for (uint32_t i = listed; i-- > 0;)
    if (list[i].block >= V[15]) --V[15];
  for (uint32_t j = 0; j < r; ++j) PutLe32(page + VOffset(j), V[j]);
  PutLe32(page + VOffset(15), V[15]);

  for (uint32_t c = 0; c < kChunks; ++c) {
    uint8_t* chunk = page + c * kChunk;
    const uint32_t x = ecc::hamming::Ecc256Words(chunk);
    chunk[kEccOffset] = uint8_t(x);
    chunk[kEccOffset + 1] = uint8_t(x >> 8);
    chunk[kEccOffset + 2] = uint8_t(x >> 16);
  }
}

void BBMgr_Skip_KTW::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                 ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  if (blk < HeaderStart() || page != 0) return;
  const uint8_t* image = bufs[0];
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    std::memcpy(m_pPageBuf[s], image, m_page_sz_bytes);
    HeaderRewrite(s, m_pPageBuf[s]);
    bufs[s] = m_pPageBuf[s];
  }
}
