// Boot-area replacement without a map on the device (schemes "QOR No Map
// style" and "QOR No Map Config style").  The boot area's size and its
// reserve come from the page geometry; the image goes to the used part
// (below the reserve) with its pages as they are, and a bad block there is
// replaced per socket by a good block counted down from the boot area's
// last block.
//
// A member declares its QorRules (which bad blocks count against which
// limit, and the event-log line of a socket over it) and, if it moves the
// limit, BadBlockLimit().
#pragma once
#include "bbm/BadBlockMgr.h"

struct QorRules {
  bool boot_area_only;     // count only bad blocks below the boot area's end
  const char* too_many;    // event-log format: socket label, count
};

class QorBootArea : public BadBlockMgr {
 public:
  // One row per geometry: main-area words, pages per block, boot-area
  // blocks, reserve blocks at its end.
  struct BootAreaRow {
    uint32_t page_size, pages_per_blk, boot_blocks, reserve_blocks;
  };
  static const BootAreaRow findNumBootBlocks[3];

  QorBootArea(const QorRules& rules, BB_SCHEME_CTOR_PARAMS);
  ~QorBootArea() override;

  // The framework's, then every block from the used part's end on left out
  // of the program list.
  void Initialize() override;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  // min(image blocks, used part of the boot area).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  // The framework's checks, the limit of each socket, each socket's map.
  bool BadBlocksReadNotify() override;

  uint32_t m_boot_blocks;
  uint32_t m_reserve_blocks;

 protected:
  virtual uint32_t BadBlockLimit() const { return m_reserve_blocks; }
  uint32_t UsedBlocks() const { return m_boot_blocks - m_reserve_blocks; }

  uint32_t* m_boot_map[MAX_SOCKET_NUM];  // logical -> physical, m_boot_blocks each

 private:
  void MapBuild(int s);
  const QorRules& m_rules;
};
