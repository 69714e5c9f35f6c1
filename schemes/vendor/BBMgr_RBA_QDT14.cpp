#include "schemes/vendor/BBMgr_RBA_QDT14.h"

#include <cstdio>

#include "bbm/codec/ReserveAreaCodes.h"
#include "platform/ose.h"

BB_SCHEME_CLASS("RBAQDT14", BBMgrRBAQDT14, 277)

namespace {
constexpr uint32_t kRbaStart = 960;
}

void BBMgrRBAQDT14::Calculate_ECC(const uint8_t* sector, uint8_t* spare) {
  ecc::rba::Rs10Sector(sector, spare + 6);
}

void BBMgrRBAQDT14::Initialize() {
  m_usRBAStart = kRbaStart;
  m_usRBASize = m_dev_blocks > kRbaStart ? m_dev_blocks - kRbaStart : 0;
  m_usUBAStart = 1;
  m_last_user_blk = kRbaStart - 1;
  m_bbt_blk[0] = m_bbt_blk[1] = 0;
  PostTotals();
  if (m_img_blocks > m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "Image blks exceed device blks");
  if (m_usUBAStart >= m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "UBA area exceeds device size.");
  if (m_dev_blocks < kRbaStart) Fail(ERR_CONFIG, LM_HERE, "RBA area exceeds device size.");
  if (m_dev_width_bits != 8 && m_dev_width_bits != 16)
    Fail(ERR_CONFIG, LM_HERE, "device data width specified niether 16 nor 8!?");
  m_walk_top = m_dev_blocks - 1;
  m_walk_lowest = kRbaStart + 1;  // 960 takes image block 959
  m_replace_below = kRbaStart;
  m_table_below = kRbaStart;
  m_count_below = kRbaStart;
  m_num_prog = m_last_user_blk + 1;
  Setup();
  m_flashapi_p->BlockEnableSet(1, 0, true);
  ose::dbgprintf("%d devices set enabled for BBT program", 0);
  m_flashapi_p->BlockEnableCommit();
  for (uint32_t b = kRbaStart; b < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(1, b, false);
  m_flashapi_p->BlockEnableCommit();
}

bool BBMgrRBAQDT14::ListChecks() {
  bool stop = false;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const int label = int(SocketNumChange(uint32_t(s) + 1));
    char line[100];
    line[0] = 0;
    if (m_bad_blk_listed[s] > m_blk_bad_max) {
      std::snprintf(line, sizeof line, "To many bad blocks on Skt%d, need:%d blocks", label,
                    int(m_bad_blk_listed[s] + 1));
      m_bad_blk_listed[s] = m_blk_bad_max;
    } else {
      for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
        const uint32_t b = m_bad_blk_list[s][i].block;
        if (b != 0 && b >= m_needed_good_blk_start &&
            uint64_t(b) < uint64_t(m_needed_good_blk_start) + m_needed_good_blk_size) {
          std::snprintf(line, sizeof line, "Bad block in Required good block area on Skt%d", label);
          break;
        }
      }
    }
    if (line[0] != 0) stop = Refuse(s, line) || stop;
    // Image block 959 has no replacement: its block must be good.
    if (Listed(s, kRbaStart)) {
      std::snprintf(line, sizeof line, "Block %d for image block %d is bad on DUT%d \n", int(kRbaStart),
                    int(kRbaStart - 1), label);
      stop = Refuse(s, line) || stop;
    }
  }
  return stop;
}
