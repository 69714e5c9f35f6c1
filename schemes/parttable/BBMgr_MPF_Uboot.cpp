#include "schemes/parttable/BBMgr_MPF_Uboot.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "bbm/codec/EccToolkit.h"
#include "bbm/codec/NfcSectorCode.h"
#include "platform/ose.h"
#include "schemes/parttable/FlashBBT.h"

BB_SCHEME_CLASS("Multiple Partition Uboot", BBMgr_MPF_Uboot, 184)

namespace {

const ecc::GaloisField& Field9() {
  static const ecc::GaloisField f(9, 0x211);
  return f;
}

}  // namespace

BBMgr_MPF_Uboot::BBMgr_MPF_Uboot(BB_SCHEME_CTOR_PARAMS) : BBMgr_GenericMPF(BB_SCHEME_CTOR_ARGS) {
  const uint32_t bytes = PageBytes();
  m_blank_page_p = new (std::nothrow) uint8_t[bytes];
  m_bbt_page_p = new (std::nothrow) uint8_t*[MAX_SOCKET_NUM]();
  if (m_blank_page_p) std::memset(m_blank_page_p, 0xFF, bytes);
  if (m_bbt_page_p)
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_bbt_page_p[s] = new (std::nothrow) uint8_t[bytes];
  m_mark_expected_p = new (std::nothrow) uint16_t[bytes];
  m_mark_mask_p = new (std::nothrow) uint16_t[bytes];
  m_mark_info_p = new (std::nothrow) uint8_t[m_dev_blocks]();
  bool pages = m_blank_page_p && m_bbt_page_p;
  for (int s = 0; pages && s < MAX_SOCKET_NUM; ++s) pages = m_bbt_page_p[s] != nullptr;
  if (!pages || !m_mark_expected_p || !m_mark_mask_p || !m_mark_info_p) {
    this->~BBMgr_MPF_Uboot();
    Fail(ERR_CONFIG, LM_HERE, "Not Enough Available memory.");
  }
  for (uint32_t k = 0; k < bytes; ++k) m_mark_expected_p[k] = m_mark_mask_p[k] = 0x00FF;
  for (uint32_t at : kCheckAt)
    if (at < bytes) m_mark_mask_p[at] = 0x0000;
}

BBMgr_MPF_Uboot::~BBMgr_MPF_Uboot() {
  if (m_bbt_page_p)
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) delete[] m_bbt_page_p[s];
  delete[] m_bbt_page_p;
  delete[] m_blank_page_p;
  delete[] m_mark_expected_p;
  delete[] m_mark_mask_p;
  delete[] m_mark_info_p;
  m_bbt_page_p = nullptr;
  m_blank_page_p = m_mark_info_p = nullptr;
  m_mark_expected_p = m_mark_mask_p = nullptr;
}

void BBMgr_MPF_Uboot::Initialize() {
  // The interleaving and the page check's positions are those of an 8-bit
  // bus with 2048 + 64-byte pages.
  if (m_dev_word_size != 1 || m_mainarea_sz_bytes != 2048 || m_spare_sz_bytes != 64) {
    char msg[160];
    std::snprintf(msg, sizeof msg,
                  "BBMgr_MPF_Uboot does not take %u + %u-byte pages on a %u-bit bus: its table page needs "
                  "2048 + 64-byte pages on an 8-bit bus.",
                  unsigned(m_mainarea_sz_bytes), unsigned(m_spare_sz_bytes), unsigned(8 * m_dev_word_size));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
  BBMgr_GenericMPF::Initialize();
  if (m_dev_blocks / 4 > m_page_size * m_dev_word_size)
    Fail(ERR_CONFIG, LM_HERE, "Bad block manager does not support creating tables larger than 1 page.");
  if (m_dev_blocks < 2) return;
  for (uint32_t blk : {m_dev_blocks - 2, m_dev_blocks - 1}) {
    m_flashapi_p->BlockEnableSet(1, blk, true);
    m_flashapi_p->BlockEnableCommit();
  }
}

void BBMgr_MPF_Uboot::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  if (logBlk + 2 >= m_dev_blocks && logBlk < m_dev_blocks) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = logBlk;
    return;
  }
  BBMgr_GenericMPF::BlockNumTranslate(logBlk, phys);
}

void BBMgr_MPF_Uboot::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                  ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  if (blk + 2 < m_dev_blocks) return;
  if (page != 0) {
    GetBlankPage(mode, bufs);
    return;
  }
  GetBBTable(m_dev_blocks - blk, mode, bufs);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) InsertECCInPage(bufs[s]);
}

void BBMgr_MPF_Uboot::GetBlankPage(DATA_MODE_E& mode, uint8_t* bufs[4]) {
  // One buffer per socket: a buffer outside the image window would not be
  // taken for every socket by every FPGA path.
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = m_blank_page_p;
}

void BBMgr_MPF_Uboot::GetBBTable(uint32_t kind, DATA_MODE_E& mode, uint8_t* bufs[4]) {
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    GenerateBBTable(kind, m_bbt_page_p[s], m_bad_blk_list[s], m_bad_blk_listed[s]);
    bufs[s] = m_bbt_page_p[s];
  }
}

void BBMgr_MPF_Uboot::GenerateBBTable(uint32_t kind, uint8_t* page, const BadBlkTable* list, uint32_t count) {
  std::memset(page, 0xFF, PageBytes());
  const uint32_t mainBytes = m_page_size * m_dev_word_size;
  if (kind == 1 || kind == 2) {
    fbbt::SignatureWrite(page, mainBytes, kind == 2, 2);
    page[mainBytes + 7] = 0x00;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t b = list[i].block;
    if (b / 4 < mainBytes) fbbt::PairMarkBad(page, fbbt::EntryLayout::Contiguous(), b);
  }
}

void BBMgr_MPF_Uboot::InsertECCInPage(uint8_t* page) {
  const uint32_t mainBytes = m_page_size * m_dev_word_size;
  for (uint32_t i = 0; i < mainBytes / kSectorData; ++i) {
    uint8_t sector[kCovered];
    uint8_t ecc[kSectorSpare];
    PopulateSubPageBuffer(i, page, sector);
    calc_ecc(sector, ecc);
    CopyECCToPageBuffer(i, page, ecc);
  }
  RearrangePageBuffer(page);
}

void BBMgr_MPF_Uboot::PopulateSubPageBuffer(uint32_t i, const uint8_t* page, uint8_t* sector) {
  const uint32_t mainBytes = m_page_size * m_dev_word_size;
  std::memcpy(sector, page + kSectorData * i, kSectorData);
  std::memcpy(sector + kSectorData, page + mainBytes + kSectorSpare * i, kCovered - kSectorData);
}

void BBMgr_MPF_Uboot::CopyECCToPageBuffer(uint32_t i, uint8_t* page, const uint8_t* ecc) {
  const uint32_t mainBytes = m_page_size * m_dev_word_size;
  std::memcpy(page + mainBytes + kSectorSpare * i + 7, ecc + 7, ecc::kNfcCheckBytes);
}

void BBMgr_MPF_Uboot::RearrangePageBuffer(uint8_t* page) {
  const uint32_t mainBytes = m_page_size * m_dev_word_size;
  const uint32_t sectors = mainBytes / kSectorData;
  uint8_t spare[4 * kSectorSpare];
  std::memcpy(spare, page + mainBytes, sizeof spare);
  // From the last sector down: each sector's data moves up by the spare
  // bytes of the sectors before it, then its spare bytes follow it.
  for (uint32_t i = sectors; i-- > 0;) {
    uint8_t* to = page + (kSectorData + kSectorSpare) * i;
    std::memmove(to, page + kSectorData * i, kSectorData);
    std::memcpy(to + kSectorData, spare + kSectorSpare * i, kSectorSpare);
  }
}

int BBMgr_MPF_Uboot::calc_ecc(const uint8_t* sector, uint8_t* out) {
  uint8_t work[ecc::kNfcSectorBytes];
  std::memcpy(work, sector, kCovered);
  uint16_t p[ecc::kNfcCheckSymbols];
  ecc::nfc_rs9_parity(work, p);
  unsigned int sym[ecc::kNfcCheckSymbols];
  for (int j = 0; j < ecc::kNfcCheckSymbols; ++j) sym[j] = p[j];
  calc_spare(0, ecc::kNfcCheckSymbols / 2, sym, work);
  std::memcpy(out + 7, work + kCovered, ecc::kNfcCheckBytes);
  return 0;
}

int BBMgr_MPF_Uboot::calc_spare(int, int n, unsigned int* p, uint8_t* sector) {
  return ecc::nfc_rs9_calc_spare(n, p, sector);
}

int BBMgr_MPF_Uboot::gf2dec(int i) {
  if (i < 0 || i > 511) return 0;
  return i == 511 ? 1 : int(Field9().exp(i));
}

int BBMgr_MPF_Uboot::dec2gf(int v) {
  if (v <= 0 || v > 511) return 0;
  return v == 1 ? 511 : Field9().log(uint32_t(v));
}

bool BBMgr_MPF_Uboot::BadBlocksReadNotify() {
  const bool stop = BBMgr_GenericMPF::BadBlocksReadNotify();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
      const uint32_t b = m_bad_blk_list[s][i].block;
      if (b + 4 < m_dev_blocks) continue;
      char line[100];
      std::snprintf(line, sizeof line, "Device failed due to bad block in table area: skt:%d blkNum:%d", s,
                    int(b));
      m_flashapi_p->EvtLogPost(line);
      m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_BBSCAN, uint8_t(1u << s), 0, 0);
      break;
    }
  }
  return stop;
}

int BBMgr_MPF_Uboot::BB_InitialHandleBBMark() {
  std::memset(m_mark_info_p, 0, m_dev_blocks);
  return 1;
}

int BBMgr_MPF_Uboot::BB_MarkQueryPage(int i, int, int& page, uint16_t* expected, uint16_t* mask) {
  page = i;
  for (uint32_t k = 0; k < m_page_size + m_spare_size; ++k) {
    BBUnitSet(expected, k, m_mark_expected_p[k]);
    BBUnitSet(mask, k, m_mark_mask_p[k]);
  }
  return 1;
}

int BBMgr_MPF_Uboot::BB_MarkAnalyzePageResult(int, int blk, uint16_t* result) {
  const uint16_t v = uint16_t(BBUnitGet(result, kCheckAt[0]) & BBUnitGet(result, kCheckAt[1]) &
                              BBUnitGet(result, kCheckAt[2]));
  if (v != 0 && blk >= 0 && uint32_t(blk) < m_dev_blocks) m_mark_info_p[blk] = uint8_t(v);
  return 0;
}

bool BBMgr_MPF_Uboot::BB_GetBadBlockInfo(uint8_t* map) {
  if (map == nullptr) return false;
  std::memcpy(map, m_mark_info_p, m_dev_blocks);
  return true;
}
