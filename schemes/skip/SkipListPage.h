// Shared by the skip schemes that write a socket's bad-block list into a
// page of their own (the re-mark block's list page, the Brelvanic table
// page, the Sturine list page): a list the page cannot hold fails its
// socket at power-up, with a line naming the count, instead of running past
// the page.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace skiplist {

// For every active socket listing more than `capacity` bad blocks: the
// event-log line "<what> of Skt%d cannot hold its %d bad blocks (room for
// %d)" and SocketFailNotify(DEV_OP_ACCESS, socket bit, 0, 1).  True when
// the host answers that the job cannot go on.
bool FailLongLists(BadBlockMgr& scheme, uint32_t capacity, const char* what);

// The socket's list entries the page holds: min(listed, capacity).
inline uint32_t ListedFitting(const BadBlockMgr& scheme, int s, uint32_t capacity) {
  const uint32_t n = scheme.m_bad_blk_listed[s];
  return n < capacity ? n : capacity;
}

}  // namespace skiplist
