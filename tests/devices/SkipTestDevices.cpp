/*
 * Builds an algorithm object for a chosen shape in two steps: CreatorOf stores the shape and
 * returns a parameterless function, which later copies the build's device records and overrides
 * their sizes.
 */
#include "tests/devices/SkipTestDevices.h"

#include "algorithm/StdNand.h"
#include "devices/MTI_29F4G08ABADA_TSOP48_W7741.h"

#include <vector>

namespace skipdevice {

namespace {
Shape g_shape = kSmall2K;
DEVPARMS g_parms;
std::vector<DEVSECTORS> g_sects;
StdNandParamsPins g_params;

QuarnAlgorithm* Create() {
  const Shape& s = g_shape;
  g_parms = _parms;
  g_parms.sector_count = s.blocks;
  const uint32_t blockBytes = s.pages * (s.data + s.spare);
  g_sects.resize(s.blocks);
  // Both ends are inclusive: with 16 pages of 2112 bytes, block 1 runs from 33792 to 67583.
  for (uint32_t i = 0; i < s.blocks; ++i) g_sects[i] = {i * blockBytes, i * blockBytes + blockBytes - 1};
  g_params = alg_params;
  g_params.dev_blocks = g_params.img_blocks = s.blocks;
  g_params.pages_per_blk = s.pages;
  g_params.blk_bad_max = s.blk_bad_max;
  g_parms.data_width = s.width;
  // A 16-bit bus halves the counts, so 2048 + 64 bytes become 1024 + 32 words.
  g_params.page_size = s.data / (s.width / 8u);  // in bus words
  g_params.spare_size = s.spare / (s.width / 8u);
  StdNand* a = StdNand::CreateObj(&g_parms, _pins, g_sects.data(), &g_params, 0, 0, 0, 0, 0, false);
  return a != nullptr ? a->QuarnView() : nullptr;
}
}  // namespace

sim::NandGeometry Chips(const Shape& s) {
  sim::NandGeometry g;
  g.blocks = s.blocks;
  g.pages_per_block = s.pages;
  g.page_bytes = s.data;
  g.spare_bytes = s.spare;
  g.bus_width = s.width;
  return g;
}

Creator CreatorOf(const Shape& s) {
  g_shape = s;
  return &Create;
}

}  // namespace skipdevice
