#include "schemes/skip/SocketPages.h"

#include <cstdio>

#include "schemes/skip/SkipVariant.h"

namespace socketpages {

void* Alloc(const BadBlockMgr& scheme, uint32_t bytes, const char* what, int line, const char* file) {
  char msg[120];
  std::snprintf(msg, sizeof msg, "No host memory for the %s (%u bytes)", what, unsigned(bytes));
  return scheme.HostAlloc(bytes, line, file, msg);
}

}  // namespace socketpages
