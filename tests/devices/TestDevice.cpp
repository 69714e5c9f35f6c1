/*
 * Swaps the module's creator for one that builds a device of another geometry. Use copies the
 * description into shared state and installs Create, which reads it only when it is called. Chips
 * gives the matching chip geometry, and UseBuildDevice puts the build's own creator back.
 */
#include "tests/devices/TestDevice.h"

#include <vector>

#include "algorithm/StdNand.h"
#include "devices/MTI_29F4G08ABADA_TSOP48_W7741.h"
#include "loadmodule/lm_alg.h"

namespace testdevice {

namespace {

Device g_device = kSmallPage;
DEVPARMS g_parms;
std::vector<DEVSECTORS> g_sects;
StdNandParamsPins g_params;

QuarnAlgorithm* Create() {
  const Device& d = g_device;
  g_parms = _parms;
  g_parms.sector_count = d.blocks;
  const uint32_t blockBytes = d.pages * (d.data_bytes + d.spare_bytes);
  g_sects.resize(d.blocks);
  for (uint32_t i = 0; i < d.blocks; ++i) g_sects[i] = {i * blockBytes, i * blockBytes + blockBytes - 1};
  g_params = alg_params;
  g_params.dev_blocks = g_params.img_blocks = d.blocks;
  g_params.pages_per_blk = d.pages;
  g_params.blk_bad_max = d.blk_bad_max;
  g_params.page_size = d.data_bytes;
  g_params.spare_size = d.spare_bytes;
  StdNand* a = StdNand::CreateObj(&g_parms, _pins, g_sects.data(), &g_params, 0, 0, 0, 0, 0, false);
  return a != nullptr ? a->QuarnView() : nullptr;
}

}  // namespace

sim::NandGeometry Chips(const Device& d) {
  sim::NandGeometry g;
  g.blocks = d.blocks;
  g.pages_per_block = d.pages;
  g.page_bytes = d.data_bytes;
  g.spare_bytes = d.spare_bytes;
  return g;
}

void Use(const Device& d) {
  // Stored first, because Create takes no arguments and reads the geometry from here.
  g_device = d;
  LmAlgSetCreator(Create);
}

void UseBuildDevice() { LmAlgSetCreator(AlgoCreate); }

}  // namespace testdevice
