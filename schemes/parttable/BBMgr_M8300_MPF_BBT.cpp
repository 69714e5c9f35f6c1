#include "schemes/parttable/BBMgr_M8300_MPF_BBT.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "bbm/codec/TableCodes.h"
#include "platform/ose.h"
#include "schemes/parttable/FlashBBT.h"

BB_SCHEME_CLASS("M8300 Multiple Partition style", BBMgr_M8300_MPF_BBT, 117)

namespace {

constexpr uint8_t kSignature[4] = {0xBB, 0xBB, 0xAC, 0xAC};
constexpr uint32_t kSignatureDataAt = 28;  // signature page: data bytes 28 .. 31
constexpr uint32_t kZeroDataAt = 3;        // signature page: data byte 3 = 0x00
constexpr uint8_t kBadEntry = 0x3F;        // second entry byte of a bad block

}  // namespace

BBMgr_M8300_MPF_BBT::~BBMgr_M8300_MPF_BBT() {
  ose::dbgprintf("BBMgr_M8300_MPF_BBT: dtor\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    delete[] m_bbt_page_p[s];
    m_bbt_page_p[s] = nullptr;
  }
  delete[] m_sig_page_p;
  m_sig_page_p = nullptr;
}

void BBMgr_M8300_MPF_BBT::CalculateECC(uint8_t* ecc, const uint8_t* data, uint32_t len) {
  ecc::table::Bch4Code7(data, len, ecc);
}

void BBMgr_M8300_MPF_BBT::SwapEndianBuff(uint8_t* p, uint32_t len) { fbbt::SwapEndianBuff(p, len); }

void BBMgr_M8300_MPF_BBT::MakeSpare(uint8_t* page) {
  for (uint32_t k = 0; k < 4; ++k)
    CalculateECC(page + kSectorBytes * k + kSectorData, page + kSectorBytes * k, kSectorData);
  CalculateECC(page + kFreeSpareCheckAt, page + kFreeSpareAt, kFreeSpareBytes);
}

uint8_t* BBMgr_M8300_MPF_BBT::PageAlloc() {
  uint8_t* p = new (std::nothrow) uint8_t[m_page_sz_bytes];
  if (p == nullptr) Fail(ERR_CONFIG, LM_HERE, "Not Enough Available memory.");
  return p;
}

void BBMgr_M8300_MPF_BBT::BbtPageReset(uint8_t* page) {
  std::memset(page, 0xFF, m_page_sz_bytes);
  std::memcpy(page + kFreeSpareAt + kSpareSignatureAt, kSignature, sizeof kSignature);
  CalculateECC(page + kFreeSpareCheckAt, page + kFreeSpareAt, kFreeSpareBytes);
}

// The sector layout fills a page of 2048 + 64 bytes exactly.
void BBMgr_M8300_MPF_BBT::GeometryCheck() {
  if (m_mainarea_sz_bytes == 2048 && m_spare_sz_bytes == 64) return;
  char msg[200];
  std::snprintf(
      msg, sizeof msg,
      "BBMgr_M8300_MPF_BBT does not take %u + %u-byte pages: its table pages need pages of 2048 + 64 "
      "bytes.",
      unsigned(m_mainarea_sz_bytes), unsigned(m_spare_sz_bytes));
  Fail(ERR_CONFIG, LM_HERE, msg);
}

void BBMgr_M8300_MPF_BBT::Initialize() {
  BBMgr_Qualcomm::Initialize();
  GeometryCheck();
  if (!m_sig_page_p) {
    m_sig_page_p = PageAlloc();
    std::memset(m_sig_page_p, 0xFF, m_page_sz_bytes);
    m_sig_page_p[DataAt(kZeroDataAt)] = 0x00;
    std::memcpy(m_sig_page_p + DataAt(kSignatureDataAt), kSignature, sizeof kSignature);
    MakeSpare(m_sig_page_p);
    if (m_dev_word_size == 2) SwapEndianBuff(m_sig_page_p, m_page_sz_bytes);
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!m_bbt_page_p[s]) {
      m_bbt_page_p[s] = PageAlloc();
      BbtPageReset(m_bbt_page_p[s]);
    }
  PartitionTableRead();
  PartitionTableCheck();
  ProgramListSet();
  m_flashapi_p->BlockEnableSet(1, m_dev_blocks - 1, true);
  m_flashapi_p->BlockEnableCommit();
  BlockMapsAlloc();
  SpecialMarkTableSet();
  ImageMustReach(m_dev_blocks - 1, "The table block", LM_HERE);
}

bool BBMgr_M8300_MPF_BBT::BadBlocksReadNotify() {
  bool stop = BadBlockMgr::BadBlocksReadNotify();
  if (stop) return stop;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const std::vector<uint32_t> bad = qmp::SortedBadBlocks(*this, s);
    uint32_t run = 1;
    for (size_t i = 1; i < bad.size(); ++i) {
      run = bad[i] == bad[i - 1] + 1 ? run + 1 : 1;
      if (run < 4) continue;
      char line[80];
      std::snprintf(line, sizeof line, "There are 4 bad blocks straight on SKT %d \n",
                    int(SocketNumChange(uint32_t(s) + 1)));
      m_flashapi_p->EvtLogPost(line);
      if (!m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1)) stop = true;
      break;
    }
  }
  if (!stop) MapBlocks();
  return stop;
}

void BBMgr_M8300_MPF_BBT::MapBlocks() {
  const uint32_t dev = m_dev_blocks;
  QmpPartitionMap::MapBlocks();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const std::vector<uint32_t> bad = qmp::SortedBadBlocks(*this, s);
    uint8_t* page = m_bbt_page_p[s];
    BbtPageReset(page);
    for (uint32_t b : bad)
      if (b < kListedBlocks) page[DataAt(2 * b + 1)] = kBadEntry;
    MakeSpare(page);
    if (m_dev_word_size == 2) SwapEndianBuff(page, m_page_sz_bytes);
    // The table block: the highest block not in the list.
    uint32_t c = dev - 1;
    for (size_t i = bad.size(); i-- > 0 && bad[i] == c && c > 0;) {
      --c;
      if (c + 4 >= dev) continue;
      char line[80];
      std::snprintf(line, sizeof line, "There is no block for the bad block table on SKT %d. \n",
                    int(SocketNumChange(uint32_t(s) + 1)));
      m_flashapi_p->EvtLogPost(line);
      m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
    }
    m_dwBlockMap[s][dev - 1] = c;
    const uint32_t tables[1] = {c};
    fbbt::TableCollisionReport(m_flashapi_p, m_dwDevicePartitionStartBlock, m_dwDevicePartitionLength, 16,
                               m_dwBlockMap[s], dev - 1, tables, 1, s);
  }
}

void BBMgr_M8300_MPF_BBT::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                      ImagePageInfo& info) {
  mode = DM_IMAGE_PAGE;
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  if (blk != m_dev_blocks - 1 || page > 1) return;
  if (page == 0) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = m_sig_page_p;
    return;
  }
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = m_bbt_page_p[s];
}
