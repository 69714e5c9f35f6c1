#include "schemes/skip/SocketPages.h"

#include <cstdio>

#include "schemes/skip/SkipVariant.h"

namespace socketpages {

void* Alloc(FlashProgAPI* host, uint32_t bytes, const char* what, const char* file, int line) {
  char msg[120];
  std::snprintf(msg, sizeof msg, "No host memory for the %s (%u bytes)", what, unsigned(bytes));
  return skipvariant::HostAlloc(host, bytes, file, line, msg);
}

}  // namespace socketpages
