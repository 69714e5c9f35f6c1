#include "schemes/vendor/ZoneSkip.h"

#include "platform/ose.h"

namespace zoneskip {

void ZoneSkipCore::Initialize() {
  m_wZones = ZonesOfDevice();
  if (m_wZones == 0)
    Fail(ERR_CONFIG, LM_HERE, "Device does not contain the correct number of blocks for this method");
  BadBlockMgr::Initialize();
}

uint32_t ZoneSkipCore::NumBlocksProgGet() {
  const uint32_t logical = m_dev_blocks - (kZoneSpare * m_wZones - m_rules.format.Zone0Extra());
  return m_img_blocks < logical ? m_img_blocks : logical;
}

void ZoneSkipCore::BlockNumTranslate(uint32_t log, uint32_t phys[4]) {
  const uint32_t x = m_rules.format.Zone0Extra();
  const uint32_t z = log < x ? 0 : (log - x) / kZoneLogical;
  const uint32_t first = z == 0 ? log : log + kZoneSpare * z - x;
  BlockNumTranslate_Skip(first, phys, kZoneBlocks * z);
}

bool ZoneSkipCore::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint32_t z = 0; z < m_wZones; ++z) {
      uint32_t count = 0;
      for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
        count += m_bad_blk_list[s][i].block / kZoneBlocks == z;
      if (count <= m_rules.format.max_bad) continue;
      EvtLogPostf("Too many bad blocks in DUT%d (Zone %d: %d blks)", s + 1, int(z), int(count));
      stop = !m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1) || stop;
      break;
    }
  return stop;
}

}  // namespace zoneskip
