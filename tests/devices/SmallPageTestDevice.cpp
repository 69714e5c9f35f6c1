/*
 * Describes the same small-page device twice, as simulated chip geometry and as an algorithm
 * object built from altered copies of the build's records; both take their sizes from the header's
 * constants, so they stay in agreement.
 */
#include "tests/devices/SmallPageTestDevice.h"

#include "algorithm/StdNand.h"
#include "devices/MTI_29F4G08ABADA_TSOP48_W7741.h"

namespace testdevice {

namespace {
DEVPARMS g_parms;
DEVSECTORS g_sects[kSmallBlocks];
StdNandParamsPins g_params;
}  // namespace

sim::NandGeometry SmallPageGeometry() {
  sim::NandGeometry g;
  g.blocks = kSmallBlocks;
  g.pages_per_block = kSmallPages;
  g.page_bytes = kSmallData;
  g.spare_bytes = kSmallSpare;
  return g;
}

QuarnAlgorithm* CreateSmallPageDevice() {
  g_parms = _parms;
  g_parms.sector_count = kSmallBlocks;
  const uint32_t blockBytes = kSmallPages * (kSmallData + kSmallSpare);
  // Ends are inclusive: a block is 32 * 528 = 16896 bytes, so block 1 spans 16896 to 33791.
  for (uint32_t i = 0; i < kSmallBlocks; ++i) g_sects[i] = {i * blockBytes, i * blockBytes + blockBytes - 1};
  g_params = alg_params;
  g_params.dev_blocks = g_params.img_blocks = kSmallBlocks;
  g_params.pages_per_blk = kSmallPages;
  g_params.blk_bad_max = 8;
  g_params.page_size = kSmallData;
  g_params.spare_size = kSmallSpare;
  StdNand* a = StdNand::CreateObj(&g_parms, _pins, g_sects, &g_params, 0, 0, 0, 0, 0, false);
  return a != nullptr ? a->QuarnView() : nullptr;
}

}  // namespace testdevice
