/*
 * Translates image blocks to device blocks for a code partition and an EFS area, stepping over bad
 * blocks separately on each socket. Initialize fixes the region limits and allocates the maps;
 * EfsBadBlocksReadNotify then tests the sockets' bad-block lists and, unless the job is stopped,
 * has MapBlocks fill the maps that BlockNumTranslate reads. Until then the entries are unmapped,
 * so the lists must have been read before a translation is of use.
 */
#include "schemes/partition/QualcommEfsMap.h"

#include "schemes/partition/QmpPartitionMap.h"

#include <algorithm>
#include <cstdio>
#include <vector>

QualcommEfsMap::~QualcommEfsMap() {
  for (uint32_t*& map : m_dwBlockMap) {
    if (map) m_flashapi_p->MemFree(map);
    map = nullptr;
  }
}

void QualcommEfsMap::Initialize() {
  BBMgr_Qualcomm::Initialize();
  FlashProgAPI* host = m_flashapi_p;
  uint32_t v = 0;
  if (host->SFValueGet("EFS: Device Start block", &v)) m_dwDeviceFSStart = v;
  if (host->SFValueGet("EFS: Image Start block", &v)) m_dwImageFSStart = v;
  if (host->SFValueGet("EFS: Boot/Code Partition Size", &v)) m_dwCodePartitionSize = v;
  if (m_dwImageFSStart > m_dwDeviceFSStart)
    Fail(ERR_CONFIG, LM_HERE, "Device FS start is less than the Image FS start.");
  // The walks and the padding need both regions to start inside the device.
  char msg[120];
  if (m_dwDeviceFSStart >= m_dev_blocks) {
    std::snprintf(msg, sizeof msg, "EFS: Device Start block %u is beyond the device (%u blocks).",
                  unsigned(m_dwDeviceFSStart), unsigned(m_dev_blocks));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
  // Keeps the padding subtraction below from wrapping. With the default values 1023 and 900 the
  // padding is 123 blocks.
  if (m_dwCodePartitionSize > m_dwDeviceFSStart) {
    std::snprintf(msg, sizeof msg, "EFS: Boot/Code Partition Size %u exceeds the EFS: Device Start block %u.",
                  unsigned(m_dwCodePartitionSize), unsigned(m_dwDeviceFSStart));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
  m_dwPaddingBlocks = m_dwDeviceFSStart - m_dwCodePartitionSize;

  for (uint32_t*& map : m_dwBlockMap) {
    if (map) continue;
    map = static_cast<uint32_t*>(HostAlloc(4 * m_dev_blocks, LM_HERE));
    std::fill(map, map + m_dev_blocks, efs::kUnmapped);
  }
  // The image blocks between the code partition and the EFS data; the
  // host's list takes edits at the commit.
  for (uint32_t b = m_dwCodePartitionSize; b < m_dwImageFSStart; ++b) host->BlockEnableSet(1, b, false);
  host->BlockEnableCommit();
}

void QualcommEfsMap::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  // Initialize allocates the four maps together, so testing socket 0's pointer covers them all.
  // The fallback index below stays inside the map because Initialize holds the image FS start at
  // or below the device FS start, which is itself below m_dev_blocks.
  if (logBlk >= m_dev_blocks || !m_dwBlockMap[0]) Fail(ERR_INDEX, LM_HERE, "");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    phys[s] = m_dwBlockMap[s][logBlk];
    // Only the gap falls back, and only onto an entry that exists.
    if (phys[s] == efs::kUnmapped && logBlk < m_dwImageFSStart && m_dwImageFSStart > 0)
      phys[s] = m_dwBlockMap[s][m_dwImageFSStart - 1];
  }
}

bool QualcommEfsMap::SocketFailed(int s, const char* line) {
  m_flashapi_p->EvtLogPost(line);
  // The host's answer is inverted: its true means the job goes on, ours that it stops.
  return !m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
}

bool QualcommEfsMap::EfsBadBlocksReadNotify(const efs::EfsRules& rules) {
  bool stop = BBMgr_Qualcomm::BadBlocksReadNotify();
  if (stop) return stop;
  char line[160];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const int label = int(SocketNumChange(uint32_t(s) + 1));
    const uint32_t listed = m_bad_blk_listed[s];
    const BadBlkTable* list = m_bad_blk_list[s];
    line[0] = 0;
    if (rules.checks == efs::Checks::kReservedArray) {
      if (listed > m_blk_bad_max || listed > m_dwPaddingBlocks)
        std::snprintf(line, sizeof line, "Reserved block array too small, need:%d blocks on DUT%d \n",
                      int(listed), label);
    } else {
      uint32_t beforeStart = 0;
      bool startBad = false;
      for (uint32_t i = 0; i < listed; ++i) {
        // The FS start block itself counts too. With a start of 1023 and 123 padding blocks, 123
        // bad blocks up to 1023 pass this count and a 124th fails the socket.
        if (list[i].block <= m_dwDeviceFSStart) ++beforeStart;
        if (list[i].block == m_dwDeviceFSStart) startBad = true;
      }
      if (listed > m_blk_bad_max)
        std::snprintf(line, sizeof line, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                      int(listed), label, int(m_blk_bad_max));
      else if (startBad && rules.checks == efs::Checks::kPaddingTests)
        std::snprintf(line, sizeof line, "Device FS Start block is bad on DUT %d.", label);
      else if (beforeStart > m_dwPaddingBlocks)
        std::snprintf(line, sizeof line,
                      "There are too many bad blocks before the FS start on the device need:%d blocks "
                      "of padding on DUT%d \n",
                      int(m_dwPaddingBlocks), label);
    }
    // SocketFailed stands first so that it also runs when stop is already true; otherwise later
    // sockets would go unreported.
    if (line[0] != 0) stop = SocketFailed(s, line) || stop;
  }
  if (!stop) stop = MapBlocks(rules);
  return stop;
}

bool QualcommEfsMap::MapBlocks(const efs::EfsRules& rules) {
  bool stop = false;
  bool eraseEdited = false;
  const uint32_t dev = m_dev_blocks;
  const uint32_t progBlocks = std::min(NumBlocksProgGet(), dev);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    std::vector<uint32_t> bad(m_bad_blk_listed[s]);
    for (uint32_t i = 0; i < bad.size(); ++i) bad[i] = m_bad_blk_list[s][i].block;
    std::sort(bad.begin(), bad.end());
    std::fill(map, map + dev, efs::kUnmapped);
    bool pastEnd = false;

    // Code partition, from device block 0.
    uint32_t cursor = 0;
    uint64_t phys = 0;
    const uint32_t codeEnd = std::min(m_dwCodePartitionSize, progBlocks);
    // A bad block moves just the device side on. With block 2 bad, image blocks 0, 1, 2, 3 take
    // device blocks 0, 1, 3, 4.
    for (uint32_t l = 0; l < codeEnd; ++l, ++phys) {
      phys = qmp::NextGoodBlock(bad.data(), uint32_t(bad.size()), cursor, phys);
      if (phys >= dev) {
        pastEnd = true;
        break;
      }
      map[l] = uint32_t(phys);
    }
    // The gap between the code partition and the EFS data.
    for (uint32_t l = m_dwCodePartitionSize; l < m_dwImageFSStart && l < dev; ++l) {
      if (rules.gap != efs::Gap::kCodeWalk || pastEnd) continue;
      // phys and cursor still stand where the code walk ended, so the gap takes the next good
      // padding blocks.
      phys = qmp::NextGoodBlock(bad.data(), uint32_t(bad.size()), cursor, phys);
      // phys is not advanced here, so the remaining gap blocks take this branch as well. The call
      // names no socket: a block dropped because of one socket leaves the list for all of them.
      if (phys >= m_dwDeviceFSStart) {
        m_flashapi_p->BlockEnableSet(0, l, false);
        eraseEdited = true;
        continue;
      }
      map[l] = uint32_t(phys++);
    }
    // EFS area, from the device FS start block.
    cursor = 0;
    // Starting afresh at a fixed device block keeps bad blocks in the code partition from shifting
    // the EFS data.
    phys = m_dwDeviceFSStart;
    // The larger limit keeps this walk from overwriting the entries of a code partition that
    // reaches past the image FS start.
    for (uint32_t l = std::max(m_dwCodePartitionSize, m_dwImageFSStart); l < progBlocks && !pastEnd;
         ++l, ++phys) {
      phys = qmp::NextGoodBlock(bad.data(), uint32_t(bad.size()), cursor, phys);
      if (phys >= dev) {
        pastEnd = true;
        break;
      }
      map[l] = uint32_t(phys);
    }
    if (pastEnd) {
      char line[80];
      std::snprintf(line, sizeof line, "EFS area runs past the device end on DUT%d \n",
                    int(SocketNumChange(uint32_t(s) + 1)));
      stop = SocketFailed(s, line) || stop;
    }
  }
  if (eraseEdited) m_flashapi_p->BlockEnableCommit();
  return stop;
}
