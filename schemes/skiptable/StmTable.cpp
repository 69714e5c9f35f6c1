#include "schemes/skiptable/StmTable.h"

namespace stm {

void SignaturePageBuild(uint8_t* page, uint32_t bytes, bool mirror) {
  std::memset(page, 0xFF, bytes);
  std::memcpy(page, mirror ? fbbt::kMirrorPattern : fbbt::kMainPattern, 4);
  page[4] = fbbt::kVersion;
  std::memset(page + 5, 0x00, 3);
  std::memset(page + 8, 0x10, 8);
  std::memset(page + 16, 0x20, 4);
  std::memset(page + 20, 0x00, 64);  // the tool's name and its two 00s, then 40 bytes of 00
  std::memcpy(page + 20, kStmTool, sizeof kStmTool - 1);
}

}  // namespace stm
