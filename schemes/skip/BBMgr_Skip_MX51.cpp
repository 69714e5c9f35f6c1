#include "schemes/skip/BBMgr_Skip_MX51.h"

#include <cstring>

#include "bbm/BadBlockMarkTable.h"
#include "bbm/codec/ImxBch.h"

BB_SCHEME_CLASS("Skip_MX51", BBMgr_Skip_MX51, 177)

using imxskip::PutLe32;

BBMgr_Skip_MX51::BBMgr_Skip_MX51(BB_SCHEME_CTOR_PARAMS)
    : ImxHeaderSkip(BB_SCHEME_CTOR_ARGS),
      m_pSpecialBBmark(nullptr),
      m_dwBbtBlock(kNoBbtBlock),
      m_pPageBuf{nullptr, nullptr, nullptr, nullptr} {
  ose::dbgprintf("page pattern: %d + %d\n", int(m_dwMainAreaBytes), int(m_dwSpareAreaBytes));
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &v) && (v == 0 || v == 2 || v == 3)) {
    if (m_page_size != 4096) Fail(ERR_CONFIG, LM_HERE, "Invalid setting for \"BB Marker Offset\"");
    m_bb_mark_offset = v == 0 ? 0 : v == 2 ? 96 : 183;
  }
}

BBMgr_Skip_MX51::~BBMgr_Skip_MX51() {
  ose::dbgprintf("BBMgr_Skip_MX51: dtor\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_pPageBuf[s]) m_flashapi_p->MemFree(m_pPageBuf[s]);
    m_pPageBuf[s] = nullptr;
  }
  if (m_pSpecialBBmark) m_flashapi_p->MemFree(m_pSpecialBBmark);
  m_pSpecialBBmark = nullptr;
}

void BBMgr_Skip_MX51::CompareWordOutOfWorkspace(uint32_t value, uint32_t offset) {
  for (uint32_t i = 0; i < 4; ++i) {
    if (m_pWorkSpace[offset + i] == uint8_t(value >> (8 * i))) continue;
    m_flashapi_p->EvtLogPost("Wrong KTW Signature in data file");
    ose::dbgprintf("Wrong KTW Signature.\n");
    Fail(ERR_INDEX, LM_HERE, nullptr);
  }
}

void BBMgr_Skip_MX51::Initialize() {
  BadBlockMgr::Initialize();
  if (!PageSupported()) {
    ose::dbgprintf("BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n");
    Fail(ERR_INDEX, LM_HERE, nullptr);
  }
  MapsAlloc();
  // The reserve before the header blocks leaves the program list, the
  // header blocks above the first are enabled.
  for (uint32_t b = m_dev_blocks - m_blk_bad_max - kHeaderBlocks + 1; b < m_dev_blocks - kHeaderBlocks; ++b)
    m_flashapi_p->BlockEnableSet(1, b, false);
  for (uint32_t b = m_dev_blocks - kHeaderBlocks + 1; b < m_dev_blocks; ++b)
    m_flashapi_p->BlockEnableSet(1, b, true);
  m_flashapi_p->BlockEnableCommit();
  HeaderCopy();
  CompareWordOutOfWorkspace(0x400DB1B1u, 0);
  RecordsRead();
  // The last used record before the first empty one names the block.
  for (uint32_t q = 1; q < imxskip::kRecords; ++q)
    if (m_dwRecordBlock[q] == 0 && m_dwRecordBlock[q - 1] != 0) m_dwBbtBlock = m_dwRecordBlock[q - 1];
  MarkTableBuild();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_pPageBuf[s]) continue;
    m_pPageBuf[s] = static_cast<uint8_t*>(
        HostAlloc((m_page_size + m_spare_size) * m_dev_word_size, LM_HERE, "No Enough memory allocated\n"));
  }
}

void BBMgr_Skip_MX51::MarkTableBuild() {
  if (m_pSpecialBBmark) return;
  uint32_t valid = 0, offset = 0;
  if (!m_flashapi_p->SFValueGet("Special BB Mark Valid", &valid)) valid = 0;
  if (!m_flashapi_p->SFValueGet("Bad Block Marker Offset", &offset)) offset = 0;
  if (m_dev_word_size != 1 && m_dev_word_size != 2)
    Fail(ERR_CONFIG, LM_HERE, "device data width specified neither 16 nor 8!?");
  // The offset indexes the table; its last entry is the end code.
  if (valid && offset >= kMarkEntries - 1) {
    char msg[100];
    std::snprintf(msg, sizeof msg, "Bad Block Marker Offset %u is outside the %u-entry mark table.",
                  unsigned(offset), unsigned(kMarkEntries));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
  m_pSpecialBBmark =
      static_cast<uint16_t*>(HostAlloc(2 * kMarkEntries, LM_HERE, "No Enough memory allocated\n"));
  uint16_t* t = m_pSpecialBBmark;
  for (uint32_t i = 0; i < kMarkEntries; ++i) t[i] = SPECIAL_BBMARK_NONE;
  t[kMarkEntries - 1] = SPECIAL_BBMARK_END;
  const bool narrow = m_dev_word_size == 1;
  const uint16_t code = narrow ? SPECIAL_BBMARK_LOW_AND : SPECIAL_BBMARK_WORD_AND;
  t[0] = code;
  if (m_page_size == (narrow ? 512u : 256u)) t[5] = code;
  if (valid) t[offset] = code;
}

bool BBMgr_Skip_MX51::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  MapsBuild(kHeaderBlocks);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* h = Area(s + 1);
    const uint8_t version[4] = {0x02, 0x00, 0x00, 0xCB};
    std::memcpy(h + kVersionField, version, 4);
    PutLe32(h + kBodyEndField, m_dwBlockMap[s][m_dev_blocks - m_blk_bad_max - kHeaderBlocks]);
    for (uint32_t f : kOneFields) PutLe32(h + f, 1);
    PutLe32(h + kCountField, m_bad_blk_listed[s]);
    RecordsTranslate(s, h);
    for (uint32_t u : kUnits) ECC_Skip_MX51_14BYTE(h + u, h + u + kUnitBytes);
  }
  return false;
}

bool BBMgr_Skip_MX51::BbtPageBuild(int s, const uint8_t* image, uint8_t* page) {
  std::memcpy(page, image, m_dwPageBytes);
  const uint32_t listed = m_bad_blk_listed[s];
  if (listed == 0) return true;
  for (int i = 0; i < 4; ++i) {
    if (page[i] == kBbtSignature[i]) continue;
    char line[64];
    std::snprintf(line, sizeof line, "BBT Signature is not correct in SKT%d",
                  int(SocketNumChange(uint32_t(s) + 1)));
    m_flashapi_p->EvtLogPost(line);
    if (!m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1)) return false;
  }
  PutLe32(page + kBbtCount, listed);
  for (uint32_t i = 0; i < listed && kBbtList + 4 * (i + 1) <= kUnitBytes; ++i)
    PutLe32(page + kBbtList + 4 * i, m_bad_blk_list[s][i].block);
  ECC_Skip_MX51_14BYTE(page, page + kUnitBytes);
  return true;
}

void BBMgr_Skip_MX51::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                  ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  if (HeaderPageGet(blk, page, mode, bufs)) return;
  UnplacedLeftOut(blk, mode, bufs);
  if (blk != m_dwBbtBlock || page != 0) return;
  const uint8_t* image = bufs[0];
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (bufs[s] == nullptr) continue;  // no place for the block on this socket
    if (m_bad_blk_listed[s] == 0) {
      bufs[s] = const_cast<uint8_t*>(image);
      continue;
    }
    if (!BbtPageBuild(s, image, m_pPageBuf[s])) {
      // The host cannot go on: nothing more is handed out.
      for (int r = s; r < MAX_SOCKET_NUM; ++r) bufs[r] = nullptr;
      return;
    }
    bufs[s] = m_pPageBuf[s];
  }
}

void BBMgr_Skip_MX51::ECC_Skip_MX51_14BYTE(const uint8_t* unit, uint8_t* code) {
  ecc::ImxBch14().Encode(unit, code);
}
