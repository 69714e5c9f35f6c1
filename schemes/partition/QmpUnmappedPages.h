// Page delivery for partition maps that leave logical blocks without a
// physical block on some sockets (map entry kUnmapped).
#pragma once
#include <cstdint>

#include "schemes/partition/QmpPartitionMap.h"

namespace qmp {

// After the image page is in bufs: each socket whose map has no physical
// block for `blk` gets no buffer (so that socket's page is left out rather
// than addressed outside the device).  Returns the sockets left out (bit s
// = socket s).
inline uint8_t UnmappedSocketsLeftOut(uint32_t* const maps[MAX_SOCKET_NUM], uint32_t blk,
                                      BadBlockMgr::DATA_MODE_E& mode, uint8_t* bufs[4]) {
  uint8_t left = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (maps[s] == nullptr || maps[s][blk] != kUnmapped) continue;
    mode = BadBlockMgr::DM_SOCKET_BUFFERS;
    bufs[s] = nullptr;
    left = uint8_t(left | (1u << s));
  }
  return left;
}

}  // namespace qmp
