/*
 * Builds the factory-mark table after the framework's set-up and, once the framework has checked
 * the bad block lists, fails each socket whose list names block 0 or 1. The table lives from the
 * first Initialize to the destructor.
 */
#include "schemes/vendor/BBMgr_VYR_SDKM4D.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("VYR File System for SDKM4D", BBMgr_VYR_SDKM4D, 146)

BBMgr_VYR_SDKM4D::BBMgr_VYR_SDKM4D(BB_SCHEME_CTOR_PARAMS)
    : VendorSkipBase(BB_SCHEME_CTOR_ARGS), m_pSpecialBBmark(nullptr) {}

BBMgr_VYR_SDKM4D::~BBMgr_VYR_SDKM4D() {
  ose::dbgprintf("BBMgr_VYR_SDKM4D:\tdtor\n");
  MarkTableFree(m_pSpecialBBmark);
}

void BBMgr_VYR_SDKM4D::Initialize() {
  BadBlockMgr::Initialize();
  if (m_pSpecialBBmark) return;
  if (m_dev_word_size != 1 && m_dev_word_size != 2)
    Fail(ERR_CONFIG, LM_HERE, "device\tdata width specified niether 16\tnor\t8!?");
  uint16_t* t = MarkTableAlloc(kMarkEntries, LM_HERE);
  // Spare units 0, 1 and 5, low byte, combined by AND; 2 to 4 not examined.
  static const uint16_t kCodes[7] = {SPECIAL_BBMARK_LOW_AND, SPECIAL_BBMARK_LOW_AND, SPECIAL_BBMARK_NONE,
                                     SPECIAL_BBMARK_NONE,    SPECIAL_BBMARK_NONE,    SPECIAL_BBMARK_LOW_AND,
                                     SPECIAL_BBMARK_END};
  // The index is the spare unit: entry 5 is examined, entries 2 to 4 carry the code for none, and
  // entry 6 ends the table.
  for (int i = 0; i < 7; ++i) t[i] = kCodes[i];
  m_pSpecialBBmark = t;
}

bool BBMgr_VYR_SDKM4D::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_list[s];
    const uint32_t n = list ? m_bad_blk_listed[s] : 0;
    for (uint32_t i = 0; i < n; ++i) {
      const char* fmt = list[i].block == 0   ? "\tMBBS block of DUT%d\tis bad\n"
                        : list[i].block == 1 ? "\tIFBS block of DUT%d\tis bad\n"
                                             : nullptr;
      if (!fmt) continue;
      EvtLogPostf(fmt, s + 1);
      // A false answer is kept in stop and the loop goes on, so the remaining sockets are still
      // examined and logged.
      if (!m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 0)) stop = true;
    }
  }
  return stop;
}
