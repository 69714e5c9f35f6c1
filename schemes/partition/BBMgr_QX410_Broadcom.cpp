#include "schemes/partition/BBMgr_QX410_Broadcom.h"

#include <algorithm>
#include <cstdio>

#include "platform/ose.h"

BB_SCHEME_CLASS("BroadCom XOR Remapping", BBMgr_QX410_Broadcom, 86)

BBMgr_QX410_Broadcom::~BBMgr_QX410_Broadcom() {
  for (uint32_t*& list : m_dwRemappedBadBlocks) {
    if (list) m_flashapi_p->MemFree(list);
    list = nullptr;
  }
}

void BBMgr_QX410_Broadcom::StartOffsetSet() {
  const uint64_t deviceBytes = BlockBytes() * m_dev_blocks;
  m_dwStartOffset = deviceBytes <= 0x08000000u ? 0x18000000u : deviceBytes <= 0x10000000u ? 0x10000000u : 0;
}

uint32_t BBMgr_QX410_Broadcom::DeviceToWindow(uint32_t blk) const {
  const uint64_t b = BlockBytes();
  return uint32_t((((blk * b) ^ kXorMask) - m_dwStartOffset) / b);
}

uint32_t BBMgr_QX410_Broadcom::WindowToDevice(uint32_t blk) const {
  const uint64_t b = BlockBytes();
  return uint32_t(((blk * b + m_dwStartOffset) ^ kXorMask) / b);
}

void BBMgr_QX410_Broadcom::Initialize() {
  BBMgr_Qualcomm::Initialize();
  PartitionSetup();
  StartOffsetSet();
  ose::dbgprintf("m_dev_blocks = %d, m_dwStartOffset = 0x%4X\n", int(m_dev_blocks),
                 unsigned(m_dwStartOffset));
  // The XOR must leave the bytes inside a block alone, and the window's
  // blocks must be the device's.
  const uint64_t b = BlockBytes();
  if (b == 0 || (b & (b - 1)) != 0 || b > 0x400000u)
    Fail(ERR_CONFIG, LM_HERE, "BroadCom XOR Remapping needs a block size of a power of two up to 4 MiB.");
  for (uint32_t w = 0; w < m_dev_blocks && w * b < kConvertedSpace; ++w) {
    if (WindowToDevice(w) >= m_dev_blocks) {
      char msg[120];
      std::snprintf(msg, sizeof msg,
                    "BroadCom XOR Remapping: window block %u is outside the device (%u blocks).", unsigned(w),
                    unsigned(m_dev_blocks));
      Fail(ERR_CONFIG, LM_HERE, msg);
    }
  }
  for (uint32_t*& list : m_dwRemappedBadBlocks)
    if (!list) list = static_cast<uint32_t*>(HostAlloc(4 * (m_blk_bad_max ? m_blk_bad_max : 1), LM_HERE));
}

bool BBMgr_QX410_Broadcom::BadBlocksReadNotify() {
  const bool stop = BBMgr_Qualcomm::BadBlocksReadNotify();
  if (stop) return stop;
  StartOffsetSet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t n = std::min(m_bad_blk_listed[s], m_blk_bad_max);
    for (uint32_t k = 0; k < n; ++k) m_dwRemappedBadBlocks[s][k] = DeviceToWindow(m_bad_blk_list[s][k].block);
    std::sort(m_dwRemappedBadBlocks[s], m_dwRemappedBadBlocks[s] + n);
  }
  MapBlocks();
  return false;
}

void BBMgr_QX410_Broadcom::MapBlocks() {
  const uint32_t dev = m_dev_blocks;
  const uint64_t b = BlockBytes();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    std::fill(map, map + dev, qmp::kUnmapped);
    const uint32_t n = std::min(m_bad_blk_listed[s], m_blk_bad_max);
    const uint32_t* converted = m_dwRemappedBadBlocks[s];
    std::vector<uint32_t> listed(n);
    for (uint32_t k = 0; k < n; ++k) listed[k] = m_bad_blk_list[s][k].block;
    std::sort(listed.begin(), listed.end());
    for (unsigned p = 0; p < kPartitions; ++p) {
      m_dwPartitionBadBlocks[s][p] = 0;
      if (!IsPartitionUsed(p)) continue;
      const uint32_t start = m_dwDevicePartitionStartBlock[p], end = m_dwDevicePartitionEndBlock[p];
      const uint32_t inside = qmp::BadBlocksInside(converted, n, start, end);
      m_dwPartitionBadBlocks[s][p] = inside;
      if (inside > m_dwDevicePartitionSize[p] - m_dwDevicePartitionLength[p]) {
        char line[100];
        std::snprintf(line, sizeof line, kMapRules.texts.failure, int(p),
                      int(SocketNumChange(uint32_t(s) + 1)));
        m_flashapi_p->EvtLogPost(line);
        m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
      }
      if (end >= dev) AssertFail(LM_HERE, "assert failed: endPart<m_dev_blocks");
      if (int32_t(start) < 0) AssertFail(LM_HERE, "assert failed: logBlock>=0");
      if (int32_t(start) > int32_t(end)) continue;
      if (start * b < kConvertedSpace) {
        qmp::PartitionWalk(map, dev, converted, n, start, end, true);
        for (uint32_t l = start; l <= end; ++l)
          if (map[l] != qmp::kUnmapped) map[l] = map[l] < dev ? WindowToDevice(map[l]) : qmp::kUnmapped;
      } else {
        qmp::PartitionWalk(map, dev, listed.data(), n, start, end, true);
      }
    }
  }
}
