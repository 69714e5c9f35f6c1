#include "schemes/vendor/BBMgr_Kelv_MultiPartition.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Kelv MultiPartition", BBMgr_KelvMP, 93)

namespace {
struct Parameter {
  const char* name;
  const char* missing;
};
const Parameter kParameters[4] = {
    {"KMP: BootCode Parition MaxBB", "Missed Special Feature 'KMP: BootCode Parition MaxBB'"},
    {"KMP: Tokens Parition MaxBB", "Missed Special Feature 'KMP: Tokens Parition MaxBB'"},
    {"KMP: Tokens Parition Physical Block starts", "Missed KMP: Tokens Parition Physical Block starts'"},
    {"KMP: OS Image Parition Physical Block starts", "Missed KMP: OS Image Parition Physical Block starts'"},
};
}  // namespace

BBMgr_KelvMP::BBMgr_KelvMP(BB_SCHEME_CTOR_PARAMS) : BadBlockMgr(BB_SCHEME_CTOR_ARGS) {
  ose::dbgprintf("BBMgr_KelvMP: contruct\n");
}

BBMgr_KelvMP::~BBMgr_KelvMP() { ose::dbgprintf("BBMgr_KelvMP: dtor\n"); }

void BBMgr_KelvMP::Initialize() {
  BadBlockMgr::Initialize();
  uint32_t* const members[4] = {&m_dwBootCodeMaxBB, &m_dwTokensMaxBB, &m_dwTokensPhyStartBlock,
                                &m_dwOSImagePhyStartBlock};
  for (int i = 0; i < 4; ++i)
    if (!m_flashapi_p->SFValueGet(kParameters[i].name, members[i]))
      Fail(ERR_CONFIG, LM_HERE, kParameters[i].missing);
  const uint32_t T = m_dwTokensPhyStartBlock, O = m_dwOSImagePhyStartBlock;
  if (m_dwBootCodeMaxBB > T) Fail(ERR_CONFIG, LM_HERE, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock");
  // Signed: an OS image start at or below the tokens start leaves no room.
  if (int64_t(m_dwTokensMaxBB) >= int64_t(O) - int64_t(T))
    Fail(ERR_CONFIG, LM_HERE, "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock");
  if (O >= m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "ERROR: m_dwOSImagePhyStartBlock>=device blocks");
  // The reserves get no image data; the program list holds the image's blocks.
  for (uint32_t b = T - m_dwBootCodeMaxBB; b < T && b < m_img_blocks; ++b)
    m_flashapi_p->BlockEnableSet(1, b, false);
  for (uint32_t b = O - m_dwTokensMaxBB; b < O && b < m_img_blocks; ++b)
    m_flashapi_p->BlockEnableSet(1, b, false);
  m_flashapi_p->BlockEnableCommit();
  ose::dbgprintf("BBMgr_KelvMP::Initialize ()\n");
  ose::dbgprintf("BCPMAXBB=#%d, TPMAXBB=#%d,TPBS=#%d,OPBS=#%d\n", int(m_dwBootCodeMaxBB),
                 int(m_dwTokensMaxBB), int(T), int(O));
}

uint32_t BBMgr_KelvMP::OsReserve() const {
  const int64_t r = int64_t(m_blk_bad_max) - m_dwTokensMaxBB - m_dwBootCodeMaxBB;
  return r < 0 ? 0 : uint32_t(r);
}

uint32_t BBMgr_KelvMP::NumBlocksProgGet() {
  const uint32_t blocks = m_dev_blocks - OsReserve();
  return m_img_blocks < blocks ? m_img_blocks : blocks;
}

bool BBMgr_KelvMP::InReserve(uint32_t log) const {
  const uint32_t T = m_dwTokensPhyStartBlock, O = m_dwOSImagePhyStartBlock;
  return (log >= T - m_dwBootCodeMaxBB && log < T) || (log >= O - m_dwTokensMaxBB && log < O);
}

void BBMgr_KelvMP::BlockNumTranslate(uint32_t log, uint32_t phys[4]) {
  if (InReserve(log)) {
    // The highest block no socket lists bad.
    uint32_t top = m_dev_blocks;
    for (bool bad = true; bad && top > 0;) {
      --top;
      bad = false;
      for (int s = 0; s < MAX_SOCKET_NUM && !bad; ++s)
        for (uint32_t i = 0; i < m_bad_blk_listed[s] && !bad; ++i) bad = m_bad_blk_list[s][i].block == top;
    }
    if (top < NumBlocksProgGet())
      Fail(ERR_CONFIG, LM_HERE, "Too many BadBlocks ERROR: Please use another chip to load!");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = top;
    return;
  }
  const uint32_t T = m_dwTokensPhyStartBlock, O = m_dwOSImagePhyStartBlock;
  BlockNumTranslate_Skip(log, phys, log < T ? 0 : log < O ? T : O);
}

bool BBMgr_KelvMP::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  const uint32_t T = m_dwTokensPhyStartBlock, O = m_dwOSImagePhyStartBlock;
  bool stop = false;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t boot = 0, tokens = 0, os = 0;
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
      const uint32_t b = m_bad_blk_list[s][i].block;
      (b < T ? boot : b < O ? tokens : os) += 1;
    }
    if (boot > m_dwBootCodeMaxBB)
      EvtLogPostf("There are too many bad blocks#%d in bootcode partition on DUT%d \n", int(boot), s);
    else if (tokens > m_dwTokensMaxBB)
      EvtLogPostf("There are too many bad blocks#%d in tokens partition on DUT%d \n", int(tokens), s);
    else if (os > OsReserve())
      EvtLogPostf("There are too many bad blocks#%d in OS image partition on DUT%d \n", int(os), s);
    else
      continue;
    stop = !m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1) || stop;
  }
  return stop;
}
