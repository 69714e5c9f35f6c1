#include "schemes/skip/SocketPages.h"

#include <cstdio>

namespace socketpages {

void* Alloc(FlashProgAPI* host, uint32_t bytes, const char* what, const char* file, int line) {
  void* p = host->MemAlloc(bytes);
  if (p == nullptr) {
    char msg[120];
    std::snprintf(msg, sizeof msg, "No host memory for the %s (%u bytes)", what, unsigned(bytes));
    host->ExceptionThrow(ERR_CONFIG, uint16_t(line), file, msg);
  }
  return p;
}

}  // namespace socketpages
