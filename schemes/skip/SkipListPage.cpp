#include "schemes/skip/SkipListPage.h"

#include <cstdio>

namespace skiplist {

bool FailLongLists(BadBlockMgr& scheme, uint32_t capacity, const char* what) {
  bool stop = false;
  const uint32_t active = ::ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s)) || scheme.m_bad_blk_listed[s] <= capacity) continue;
    char msg[120];
    std::snprintf(msg, sizeof msg, "%s of Skt%d cannot hold its %d bad blocks (room for %d)", what,
                  int(BadBlockMgr::SocketNumChange(uint32_t(s) + 1)), int(scheme.m_bad_blk_listed[s]),
                  int(capacity));
    scheme.m_flashapi_p->EvtLogPost(msg);
    if (!scheme.m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1))
      stop = true;
  }
  return stop;
}

}  // namespace skiplist
