#include "schemes/ftl/BBMgr_Datalight_v3.h"

#include "bbm/codec/HammingCodes.h"

BB_SCHEME_CLASS("Datalight FlashFX Pro 3.0", BBMgrDatalight_v3, 76)

BBMgrDatalight_v3::~BBMgrDatalight_v3() {}

uint32_t BBMgrDatalight_v3::DclEccGenerate(const uint8_t* data, uint32_t count) {
  return ecc::hamming::DclEccGenerate(data, count);
}

void BBMgrDatalight_v3::Initialize() {
  InitializeFixedArea();
  PostUserDataSize();
}

uint32_t BBMgrDatalight_v3::BlockMapGenerate(int skt, uint32_t* map, bool fromTop) {
  const uint32_t N = m_dev_blocks, R = m_RBABlkCount, E = MapEntries();
  for (uint32_t i = 0; i < E; ++i) map[i] = ffx3::kFree;
  const BadBlkTable* list = m_bad_blk_list[skt];
  // Bad reserve blocks, from the list's end down.
  for (uint32_t j = m_bad_blk_listed[skt]; j-- > 0 && list[j].block >= N - R;) {
    const uint32_t index = N - 1 - list[j].block;
    map[index] = ffx3::kBadReserve;
    EvtLogPostf("RBA area bad blocks - Skt:%X Index:%X", unsigned(skt), unsigned(index));
  }
  // The BMP pair: the first two adjacent free entries.
  uint32_t upper = N - 1;
  for (uint32_t i = 0; i + 3 <= R; ++i)
    if (map[i] == ffx3::kFree && map[i + 1] == ffx3::kFree) {
      map[i] = map[i + 1] = ffx3::kBmpCopy;
      upper = N - 1 - i;
      break;
    }
  // Replacements, counting down past the used entries.
  int64_t p = fromTop ? int64_t(N) - 1 : int64_t(upper) - 2;
  for (uint32_t j = 0; j < m_bad_blk_listed[skt]; ++j) {
    if (list[j].block >= N - R) continue;
    while (p >= int64_t(N - R) && map[N - 1 - uint32_t(p)] != ffx3::kFree) --p;
    if (p < int64_t(N - R)) Fail(553, LM_HERE, "BlockMapGenerate found too many blocks!\n");
    m_bad_blk_list[skt][j].second = uint32_t(p);
    map[N - 1 - uint32_t(p)] = ffx3::kReplacement + list[j].block;
    --p;
  }
  return upper;
}

bool BBMgrDatalight_v3::BMPBufferGenerate() {
  const uint32_t E = MapEntries();
  ffx3::HostBuffer buf(*this, E * 4, LM_HERE);
  uint32_t* map = static_cast<uint32_t*>(buf.p);
  bool stop = false;
  for (int s = 0; s < 4; ++s) {
    ResetSocket(s);
    for (uint32_t i = 0; i < E; ++i) map[i] = ffx3::kFree;
    // A socket the checks fail gets no map this power-up.
    const int failed = SocketChecks(s);
    stop = stop || failed == 2;
    if (failed) continue;
    m_BMPBlk[s] = BlockMapGenerate(s, map, true) - 1;
    for (int c = 0; c < 2; ++c) WriteBmpPage(s, c, DeviceHeader(), map);
  }
  return stop;
}
