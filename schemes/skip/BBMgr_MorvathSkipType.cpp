#include "schemes/skip/BBMgr_MorvathSkipType.h"

#include <algorithm>
#include <cstdio>

#include "platform/ose.h"
#include "schemes/skip/SkipPartitionMap.h"

BB_SCHEME_CLASS("Mixed style Multiple Partition", BBMgr_MorvathSkipType, 203)

BBMgr_MorvathSkipType::BBMgr_MorvathSkipType(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS),
      m_dwDevicePartitionStartBlock{0, 8},
      m_dwDevicePartitionEndBlock{7, dev_blocks - 1},
      m_dwDevicePartitionLength{kBootImageBlocks, dev_blocks - blk_bad_max - 8},
      m_dwPartitionMaxBadBlocks{4, blk_bad_max},
      m_dwPartitionBadBlocks{},
      m_dwBlockMap{nullptr, nullptr, nullptr, nullptr} {
  ose::dbgprintf("BBMgr_MorvathSkipType: construct\n");
}

BBMgr_MorvathSkipType::~BBMgr_MorvathSkipType() {
  ose::dbgprintf("BBMgr_MorvathSkipType: dtor\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_dwBlockMap[s]) m_flashapi_p->MemFree(m_dwBlockMap[s]);
    m_dwBlockMap[s] = nullptr;
  }
}

void BBMgr_MorvathSkipType::Initialize() {
  ose::dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
  BadBlockMgr::Initialize();
  m_dwDevicePartitionStartBlock[0] = 0;
  m_dwDevicePartitionStartBlock[1] = 8;
  m_dwDevicePartitionEndBlock[0] = 7;
  m_dwDevicePartitionEndBlock[1] = m_dev_blocks - 1;
  m_dwDevicePartitionLength[0] = kBootImageBlocks;
  m_dwDevicePartitionLength[1] = m_dev_blocks - m_blk_bad_max - 8;
  m_dwPartitionMaxBadBlocks[0] = 4;
  m_dwPartitionMaxBadBlocks[1] = m_blk_bad_max;
  // The file system's blocks (from 8 to the device end) must hold the data
  // and the boot partition must exist.
  if (m_dev_blocks <= 8) Fail(ERR_CONFIG, LM_HERE, "Device too small for the boot partition.");
  uint32_t length = 0;
  if (m_flashapi_p->SFValueGet("Morvath FileSystem Partition Length", &length))
    m_dwDevicePartitionLength[1] = length;
  length = m_dwDevicePartitionLength[1];
  const uint32_t size = m_dwDevicePartitionEndBlock[1] - m_dwDevicePartitionStartBlock[1] + 1;
  if (length > size) {
    char msg[120];
    std::snprintf(msg, sizeof msg,
                  "Morvath FileSystem Partition Length %u exceeds the file-system partition (%u blocks).",
                  unsigned(length), unsigned(size));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
  const uint32_t spare = size - length;
  if (spare < 20) m_dwPartitionMaxBadBlocks[1] = spare;

  // Logical blocks 0 .. length + 3 carry data: the boot blocks and the file
  // system's.
  const uint32_t lastData = 8 + length - 5;
  for (uint32_t b = 0; b <= lastData; ++b) m_flashapi_p->BlockEnableSet(1, b, true);
  for (uint32_t b = lastData + 1; b < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(1, b, false);
  m_flashapi_p->BlockEnableCommit();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_dwBlockMap[s]) continue;
    m_dwBlockMap[s] = static_cast<uint32_t*>(HostAlloc(4 * m_dev_blocks, LM_HERE));
    for (uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = skipmpf::kUnmapped;
  }
  if (m_dev_word_size == 2)
    m_flashapi_p->EvtLogPost(
        "Warning: Mixed style for 16bit device has not been implemented yet. Only support "
        "remapping function under 16bit mode.\n");
}

bool BBMgr_MorvathSkipType::BadBlocksReadNotify() {
  const bool stop = BadBlockMgr::BadBlocksReadNotify();
  if (stop) return stop;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = skipmpf::kUnmapped;
    const uint32_t listed = m_bad_blk_listed[s];
    uint32_t* bad = new uint32_t[listed ? listed : 1];
    for (uint32_t i = 0; i < listed; ++i) bad[i] = m_bad_blk_list[s][i].block;
    std::sort(bad, bad + listed);
    for (int p = 0; p < 2; ++p) {
      const uint32_t start = m_dwDevicePartitionStartBlock[p], end = m_dwDevicePartitionEndBlock[p];
      const uint32_t inside = skipmpf::BadInside(bad, listed, start, end);
      m_dwPartitionBadBlocks[s][p] = inside;
      if (inside > m_dwPartitionMaxBadBlocks[p]) {
        char line[100];
        std::snprintf(line, sizeof line, "Not enough blocks in partition %d on skt %d \n", p,
                      int(SocketNumChange(uint32_t(s) + 1)));
        m_flashapi_p->EvtLogPost(line);
        m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
      }
      // The file system's logical blocks start 4 below its first block, so
      // they follow the boot partition's four.
      const uint32_t logStart = p == 0 ? start : start - (8 - kBootImageBlocks);
      skipmpf::MapRun(map, m_dev_blocks, bad, listed, logStart, end, start);
    }
    delete[] bad;
  }
  return stop;
}

void BBMgr_MorvathSkipType::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  if (logBlk >= m_dev_blocks || m_dwBlockMap[0] == nullptr) Fail(ERR_INDEX, LM_HERE, nullptr);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_dwBlockMap[s][logBlk];
}

uint32_t BBMgr_MorvathSkipType::NumBlocksProgGet() {
  return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
}

void BBMgr_MorvathSkipType::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                        ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  const uint32_t end =
      blk < kBootImageBlocks ? m_dwDevicePartitionEndBlock[0] : m_dwDevicePartitionEndBlock[1];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t phys = m_dwBlockMap[s] ? m_dwBlockMap[s][blk] : skipmpf::kUnmapped;
    if (phys < m_dev_blocks && phys <= end) continue;
    mode = DM_SOCKET_BUFFERS;
    bufs[s] = nullptr;
  }
}
