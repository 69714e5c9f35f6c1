// The skip schemes with one logical block past the image's skip blocks
// (NumBlocksProgGet is the skip count plus one): "MTK Android Nand Writer
// 6516", where that block is the re-mark block, always the device's last
// block and written by the scheme, and its reduced variant "Skip With
// ReedSolomonECC", where it is an ordinary skipped block.
//
// The re-mark block, P pages: pages 0, 1, P - 2 and P - 4 hold MARK at byte
// 0 and a 0x00 mark at byte 2 * (main bytes / 2 + "BB: mark position") on
// 0xFF (the first 42 bytes exchanged in pairs on a 16-bit device); page
// P - 1, once a scan's bad blocks are in, the socket's list as 32-bit
// big-endian block numbers on 0x00; every other page 0xFF.  The pages are
// the scheme's own buffers.  A job is refused (error 553) when the image's
// windows end before the re-mark block, or when a socket's last image block
// would land on the device's last block.
//
// Writing a member
// ----------------
// A member is a class shell and a descriptor.  The header:
//
//   class BBMgr_Foo : public ExtraBlockSkip {
//    public:
//     static constexpr ExtraBlockRules kRules =
//         ExtraBlockRules().AllOnesMarkPos(8).InitLine("BBMgr_Foo::Initialize\n");
//     BBMgr_Foo(BB_SCHEME_CTOR_PARAMS) : ExtraBlockSkip(kRules, BB_SCHEME_CTOR_ARGS) {}
//     ~BBMgr_Foo() override;   // prints its dtor line
//   };
//
// and BBMgr_Foo.cpp registers it (BB_SCHEME_CLASS) and prints that line.
// The descriptor starts as scheme 6516's (a default-made ExtraBlockRules:
// the re-mark block) and names only what the member changes: `format` is
// what lands on the device, `texts` the member's debug wording.
#pragma once
#include <cstdint>

#include "bbm/BBMgr_Skip.h"

struct ExtraBlockRules {
  // What the logical block past the skip blocks is.
  enum class Extra : uint8_t {
    // The re-mark block: on the device's last block, written by the
    // scheme, "BB: mark position" required, forced into the host's program
    // list, erased block by block through the scheme.
    kRemarkBlock,
    // One more block, skipped like every other ("BB: mark position"
    // optional and unused).
    kSkippedBlock,
  };
  struct Format {
    Extra extra = Extra::kRemarkBlock;
    uint32_t all_ones_mark_pos = 24;  // what "BB: mark position" 0x0FFFFFFF stands for
  };
  struct Texts {
    const char* init_line = "BBMgr_MTK6516::Initialize\n";  // debug line at the end of Initialize
  };
  Format format;
  Texts texts;

  constexpr ExtraBlockRules SkippedExtraBlock() const {
    ExtraBlockRules r = *this;
    r.format.extra = Extra::kSkippedBlock;
    return r;
  }
  constexpr ExtraBlockRules AllOnesMarkPos(uint32_t pos) const {
    ExtraBlockRules r = *this;
    r.format.all_ones_mark_pos = pos;
    return r;
  }
  constexpr ExtraBlockRules InitLine(const char* line) const {
    ExtraBlockRules r = *this;
    r.texts.init_line = line;
    return r;
  }
  constexpr bool Remark() const { return format.extra == Extra::kRemarkBlock; }
};

class ExtraBlockSkip : public BBMgr_Skip {
 public:
  static constexpr char MARK[41] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
  static constexpr uint32_t kMarkBytes = sizeof MARK;  // the text and its zero byte
  static constexpr uint32_t kAllOnes = 0x0FFFFFFFu;    // "BB: mark position" for the default place

  ExtraBlockSkip(const ExtraBlockRules& rules, BB_SCHEME_CTOR_PARAMS);
  ~ExtraBlockSkip() override;

  void Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  // The skip count plus the extra block.
  uint32_t NumBlocksProgGet() override { return BBMgr_Skip::NumBlocksProgGet() + 1; }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  bool NeedBBMStyleErase() override { return m_rules.Remark(); }
  // The re-mark block on the device's last block of every socket; the skip
  // walk for every other block.
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4], uint32_t startBlk) override;
  // Exchanges buf[i] and buf[i + 1] for i = 0, 2, 4, ... below len.
  virtual void SwapBuff(uint8_t* buf, uint32_t len);

  uint16_t m_wLastBlock;  // logical number of the extra block, kept in 16 bits
  uint8_t m_bSetBBTable;  // 1 once a scan's bad blocks are in (the list page may go out)
  uint32_t m_dwBBMarkPos;
  uint8_t* m_pBBListPage[MAX_SOCKET_NUM];  // per socket one page, host memory, owned
  uint8_t* m_pMarkPage;                    // the re-mark page, host memory, owned
  uint8_t* m_pBlankPage;                   // a page of 0xFF, host memory, owned

 protected:
  const ExtraBlockRules& m_rules;

 private:
  bool RemarkPage(uint32_t page) const {
    const uint32_t P = m_pages_per_blk;
    return page == 0 || page == 1 || page + 2 == P || page + 4 == P;
  }
  void RemarkPagesBuild();
  void ListPageBuild(int s);
};
