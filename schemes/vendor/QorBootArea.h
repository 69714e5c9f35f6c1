// Boot-area replacement without a map on the device (schemes "QOR No Map
// style" and "QOR No Map Config style").  The boot area's size and its
// reserve come from the page geometry; the image goes to the used part
// (below the reserve) with its pages as they are, and a bad block there is
// replaced per socket by a good block counted down from the boot area's
// last block.
//
// Writing a member: a class on QorBootArea with a descriptor (QorRules
// below, handed to the constructor: which bad blocks count against the
// limit, and the event-log line of a socket over it) that starts as "QOR
// No Map style"'s and names only what the member changes, and, if it moves
// the limit, BadBlockLimit():
//
//   class BBMgr_Foo : public QorBootArea {
//    public:
//     static constexpr QorRules kRules = QorRules().BootAreaOnly().TooMany("Foo: SKT%d has %d bad blocks");
//     BBMgr_Foo(BB_SCHEME_CTOR_PARAMS) : QorBootArea(kRules, BB_SCHEME_CTOR_ARGS) {}
//     ~BBMgr_Foo() override;   // prints its dtor line
//    protected:
//     uint32_t BadBlockLimit() const override;
//   };
#pragma once
#include "bbm/BadBlockMgr.h"

// A member's descriptor; a default-made one is "QOR No Map style"'s.
struct QorRules {
  // The bad blocks that count against the limit.
  enum class Counted : uint8_t { kEveryBadBlock, kBootAreaOnly };
  struct Format {
    Counted counted = Counted::kEveryBadBlock;
  };
  struct Texts {
    // The event-log line of a socket over the limit: socket label, count.
    const char* too_many = "Too many bad blocks in SKT%d (%d bad blks)";
  };
  Format format;
  Texts texts;

  constexpr QorRules BootAreaOnly() const {
    QorRules r = *this;
    r.format.counted = Counted::kBootAreaOnly;
    return r;
  }
  constexpr QorRules TooMany(const char* fmt) const {
    QorRules r = *this;
    r.texts.too_many = fmt;
    return r;
  }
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
