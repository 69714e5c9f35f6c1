// Scheme "Kelv MultiPartition": three partitions at fixed physical starts,
// boot code from block 0, tokens from T ("KMP: Tokens Parition Physical
// Block starts"), the OS image from O ("KMP: OS Image Parition Physical
// Block starts") to the device's end.  Each partition takes its image
// blocks in order on its good blocks (the skip walk from the partition's
// start); the last "KMP: BootCode Parition MaxBB" blocks below T and "KMP:
// Tokens Parition MaxBB" blocks below O get no image data, and the OS image
// keeps what is left of "BB: max allowed" at the device's end.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_KelvMP : public BadBlockMgr {
 public:
  BBMgr_KelvMP(BB_SCHEME_CTOR_PARAMS);
  void Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  bool BadBlocksReadNotify() override;
  ~BBMgr_KelvMP() override;

  uint32_t m_dwBootCodeMaxBB = 0;
  uint32_t m_dwTokensMaxBB = 0;
  uint32_t m_dwTokensPhyStartBlock = 0;
  uint32_t m_dwOSImagePhyStartBlock = 0;

 private:
  bool InReserve(uint32_t log) const;
  // Reserve blocks of the OS image partition: what "BB: max allowed" leaves.
  uint32_t OsReserve() const;
};
