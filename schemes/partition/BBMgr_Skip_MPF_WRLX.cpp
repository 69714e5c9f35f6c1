#include "schemes/partition/BBMgr_Skip_MPF_WRLX.h"

#include <cstdio>
#include <cstring>

#include "bbm/codec/SectorCodes.h"
#include "platform/ose.h"

// The class is registered under its source file's name.
BB_SCHEME_REGISTRATION("Skip MPF WRLX", "BBMgr_Skip_MPF_WRLX", 237, (&SchemeConstruct<BBMgr_MPF_WLRX>))

namespace {

constexpr uint8_t kListMagic[4] = {0xBA, 0xDD, 0xB1, 0x0C};
constexpr uint8_t kStatMagic[4] = {'S', 'T', 'A', 'T'};

}  // namespace

BBMgr_MPF_WLRX::BBMgr_MPF_WLRX(BB_SCHEME_CTOR_PARAMS)
    : QmpPartitionMap(BB_SCHEME_CTOR_ARGS),
      m_dwMainAreaBytes(m_page_size * m_dev_word_size),
      m_dwSpareAreaBytes(m_spare_size * m_dev_word_size),
      m_dwPageBytes(m_dwMainAreaBytes + m_dwSpareAreaBytes) {}

BBMgr_MPF_WLRX::~BBMgr_MPF_WLRX() { ose::dbgprintf("BBMgr_MPF_WLRX: dtor\n"); }

void BBMgr_MPF_WLRX::PartitionReadMore(unsigned p) {
  m_pszPartitionAttributeName[p] = qmp::kAttributeNames[p];
  SFValueGetPrivate(qmp::kAttributeNames[p], &m_dwDevicePartitionAttribute[p], LM_HERE);
}

void BBMgr_MPF_WLRX::Initialize() {
  BBMgr_Qualcomm::Initialize();
  PartitionTableRead();
  PartitionTableCheck();
  // Only block 0 and the partitions' data are programmed.
  DataBlocksEnableOnly();
  m_flashapi_p->BlockEnableSet(1, 0, true);
  m_flashapi_p->BlockEnableCommit();
  // The header pages' layout: four 512-byte sectors, the STAT page's CRC at
  // main byte 2020, the codes up to spare byte 58.
  if (m_dwMainAreaBytes < 2048 || m_dwSpareAreaBytes < 64)
    Fail(ERR_CONFIG, LM_HERE, "Skip MPF WRLX needs pages of at least 2048 + 64 bytes.");
  void* ws = nullptr;
  m_dwWorkSpaceSize = m_flashapi_p->WorkSpaceGet(&ws);
  m_pWorkSpace = static_cast<uint8_t*>(ws);
  if (m_pWorkSpace == nullptr || m_dwWorkSpaceSize < kPageImages * m_dwPageBytes)
    Fail(ERR_WORKSPACE, LM_HERE, "Work Space not large enough, check Database !!!");
  BlockMapsAlloc();
}

bool BBMgr_MPF_WLRX::BadBlocksReadNotify() {
  const bool stop = BBMgr_Qualcomm::BadBlocksReadNotify();
  if (!stop) MapBlocks();
  HeaderPagesBuild();
  return stop;
}

void BBMgr_MPF_WLRX::SetWorkSpace_FF() { std::memset(m_pWorkSpace, 0xFF, m_dwWorkSpaceSize); }

void BBMgr_MPF_WLRX::PutWordIntoWorkspace(uint16_t value, uint32_t offset) {
  m_pWorkSpace[offset] = uint8_t(value >> 8);
  m_pWorkSpace[offset + 1] = uint8_t(value & 0xFF);
}

uint16_t BBMgr_MPF_WLRX::CalcCRC(const uint8_t* data, uint32_t len) {
  const uint16_t crc = ecc::sector::Crc16Header(data, len);
  return uint16_t((crc << 8) | (crc >> 8));
}

void BBMgr_MPF_WLRX::Compute512_ECC_TYPE_18(const uint8_t* data, uint8_t* ecc) {
  ecc::sector::Bch8M13(data, ecc);
}

void BBMgr_MPF_WLRX::CalcECC(const uint8_t* main, uint8_t* spare) {
  for (uint32_t i = 0; i < kSectors; ++i)
    Compute512_ECC_TYPE_18(main + 512 * i, spare + kEccFirst + kEccStride * i);
}

void BBMgr_MPF_WLRX::HeaderPagesBuild() {
  SetWorkSpace_FF();
  const uint32_t capacity = (m_dwMainAreaBytes - 8) / 2;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t c = m_bad_blk_listed[s];
    if (c > capacity) {
      // The list would run past its page: nothing is written for the socket.
      char line[120];
      std::snprintf(line, sizeof line,
                    "Bad block list of %d blocks exceeds the %d a list page holds on DUT%d \n", int(c),
                    int(capacity), int(SocketNumChange(uint32_t(s) + 1)));
      m_flashapi_p->EvtLogPost(line);
      m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
      continue;
    }
    const uint32_t a = uint32_t(ListPage(s) - m_pWorkSpace), b = a + m_dwPageBytes;
    std::memcpy(m_pWorkSpace + a, kListMagic, 4);
    PutWordIntoWorkspace(uint16_t(c), a + 4);
    for (uint32_t i = 0; i < c; ++i)
      PutWordIntoWorkspace(uint16_t(m_bad_blk_list[s][i].block & 0xFFFF), a + 6 + 2 * i);
    PutWordIntoWorkspace(CalcCRC(m_pWorkSpace + a, 6 + 2 * c), a + 6 + 2 * c);

    uint8_t* stat = m_pWorkSpace + b;
    std::memcpy(stat, kStatMagic, 4);
    PutWordIntoWorkspace(uint16_t(c), b + 4);
    PutWordIntoWorkspace(1, b + 6);
    PutWordIntoWorkspace(1, b + 8);
    std::memset(stat + 10, 0x00, 6);
    std::memset(stat + 1266, 0x00, 4);
    PutWordIntoWorkspace(CalcCRC(stat, kStatCrcAt), b + kStatCrcAt);

    CalcECC(m_pWorkSpace + a, m_pWorkSpace + a + m_dwMainAreaBytes);
    CalcECC(stat, stat + m_dwMainAreaBytes);
  }
}

void BBMgr_MPF_WLRX::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                 ImagePageInfo& info) {
  if (blk != 0 || page > 3) {
    BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
    return;
  }
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = page < 3 ? ListPage(s) : StatPage(s);
}
