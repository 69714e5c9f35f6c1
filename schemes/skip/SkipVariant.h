// The skip variants: schemes that lay the image out as "Skip Bad Blocks"
// does (logical block n on the n-th good block of each socket) and add one
// check, mark or restriction.
//
// What a variant declares:
// - built on BadBlockMgr itself: derive from SkipVariant<Derived>, which
//   carries the skip operations of BBMgr_Skip (the skip rule for the block
//   counts, the two- and three-argument translation); built on BBMgr_Skip:
//   derive from it directly.
// - a required-good area that refuses bad blocks at report time: derive from
//   RequiredGoodSkip<Derived> and give a descriptor `kRules` (RequiredGoodRules
//   below): the area's source, the special-mark entries, the debug lines.
//   It starts as "Skip with Required Good Blocks" and names only what the
//   member changes:
//
//     class BBMgr_Foo : public RequiredGoodSkip<BBMgr_Foo> {
//      public:
//       static constexpr RequiredGoodRules kRules =
//           RequiredGoodRules()
//               .RequiredArea(RequiredGoodRules::Area::Fixed(0, 4))
//               .Lines("BBMgr_Foo", "BBMgr_Foo::ReportBadBlock() badblk#%d in #%d~#%d\n");
//       using RequiredGoodSkip::RequiredGoodSkip;
//     };
// - block 0 used in place: derive from SkipBlock0Pinned.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/ose.h"

#include "bbm/BBMgr_Skip.h"
#include "bbm/BadBlockMarkTable.h"
#include "bbm/BadBlockMgr.h"

namespace skipvariant {

// The error every width check of these schemes reports.
constexpr const char* kWidthError = "device data width specified niether 16 nor 8!?";
// The spare-size check of the large-page-only variants.
constexpr const char* kLargePageOnly = "Only Large page devices supportted by this BBM now";

}  // namespace skipvariant

// BBMgr_Skip's operations for a variant derived from BadBlockMgr.
template <class Derived>
class SkipVariant : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override { BlockNumTranslate(logBlk, phys, 0); }
  // min(image blocks, device blocks - maximum bad blocks), unsigned.
  uint32_t NumBlocksProgGet() override {
    const uint32_t usable = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < usable ? m_img_blocks : usable;
  }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  // Added operation, as BBMgr_Skip's: the skip walk from startBlk.
  virtual void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4], uint32_t startBlk) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      phys[s] = SkipWalkSocket(s, logBlk, startBlk);
      if (phys[s] >= m_dev_blocks) this->Fail(ERR_INDEX, LM_HERE, nullptr);
    }
  }
};

// How a required-good variant differs; a default-made descriptor is
// "Skip with Required Good Blocks" (BBMgr_Skip_RGB): the area from the
// job, 0x03 at entry 5 of an 8-bit device's table.  `format` is what the
// scheme checks and hands the algorithm, `texts` its debug wording.
struct RequiredGoodRules {
  // The blocks that must be good.
  struct Area {
    // From "Required good block area: Start block" / "...: Number of
    // blocks" (true), else start .. start + count - 1.
    bool from_job = true;
    uint32_t start = 0, count = 0;

    static constexpr Area FromJob() { return Area(); }
    static constexpr Area Fixed(uint32_t first, uint32_t blocks) {
      Area a;
      a.from_job = false;
      a.start = first;
      a.count = blocks;
      return a;
    }
  };
  // The special-mark table of an 8-bit device: entries at[0 .. count - 1]
  // get `code`.
  struct NarrowMarks {
    static constexpr uint32_t kMaxEntries = 4;
    uint16_t code = SPECIAL_BBMARK_LOW_AND;
    uint32_t at[kMaxEntries] = {5, 0, 0, 0};
    uint32_t count = 1;
  };
  struct Format {
    Area area;
    NarrowMarks narrow;
  };
  struct Texts {
    const char* class_name = "BBMgr_Skip_RGB";  // in the debug line of Initialize
    // The debug line of a refused bad block (block, area's first and last).
    const char* refused_fmt =
        "BBMgr_Skip_RGB::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d is not "
        "allowed\n";
  };
  Format format;
  Texts texts;

  constexpr RequiredGoodRules RequiredArea(Area a) const {
    RequiredGoodRules r = *this;
    r.format.area = a;
    return r;
  }
  template <size_t N>
  constexpr RequiredGoodRules Narrow(uint16_t code, const uint32_t (&at)[N]) const {
    static_assert(N <= NarrowMarks::kMaxEntries, "at most four narrow entries");
    RequiredGoodRules r = *this;
    r.format.narrow.code = code;
    for (uint32_t i = 0; i < NarrowMarks::kMaxEntries; ++i) r.format.narrow.at[i] = i < N ? at[i] : 0;
    r.format.narrow.count = N;
    return r;
  }
  constexpr RequiredGoodRules Lines(const char* className, const char* refusedFmt) const {
    RequiredGoodRules r = *this;
    r.texts.class_name = className;
    r.texts.refused_fmt = refusedFmt;
    return r;
  }
};

// A skip variant whose block range m_dwRequiredGoodStart ..
// + m_dwRequiredGoodCount - 1 must be free of bad blocks on every socket: a
// bad block there is reported as a socket failure and never listed.
template <class Derived>
class RequiredGoodSkip : public SkipVariant<Derived> {
 public:
  using B = SkipVariant<Derived>;
  using B::m_dev_word_size, B::m_flashapi_p, B::m_initialized, B::m_spare_size,
      B::m_spec_func_needed_good_blk_size, B::m_spec_func_needed_good_blk_start;
  RequiredGoodSkip(BB_SCHEME_CTOR_PARAMS) : SkipVariant<Derived>(BB_SCHEME_CTOR_ARGS) {
    const RequiredGoodRules::Area& a = Derived::kRules.format.area;
    m_dwRequiredGoodStart = a.from_job ? 0 : a.start;
    m_dwRequiredGoodCount = a.from_job ? 0 : a.count;
    m_pSpecialBBmark = nullptr;
  }
  ~RequiredGoodSkip() override {
    if (m_pSpecialBBmark) m_flashapi_p->MemFree(m_pSpecialBBmark);
    m_pSpecialBBmark = nullptr;
  }

  void Initialize() override;
  int ReportBadBlock(uint16_t socketMask, uint32_t blk) override;
  // The table is built and handed out on request, but not offered: the
  // algorithm never consults it.
  bool HasSpecialBBmark() override { return false; }
  uint16_t* GetSpecialBBmark() override { return m_pSpecialBBmark; }

  uint32_t m_dwRequiredGoodStart;
  uint32_t m_dwRequiredGoodCount;
  uint16_t* m_pSpecialBBmark;

 private:
  bool InArea(uint32_t blk) const {
    return blk >= m_dwRequiredGoodStart && blk - m_dwRequiredGoodStart < m_dwRequiredGoodCount;
  }
  void SpecialMarkTableBuild();
};

// A skip scheme on BBMgr_Skip whose logical block 0 is physical block 0 on
// every socket, bad or not; every other block is the skip walk.
class SkipBlock0Pinned : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4], uint32_t startBlk) override;
};

// ---------------------------------------------------------------------------

template <class Derived>
void RequiredGoodSkip<Derived>::Initialize() {
  const RequiredGoodRules& r = Derived::kRules;
  ose::dbgprintf("%s::Initialize()\n", r.texts.class_name);
  BadBlockMgr::Initialize();
  if (m_spare_size != 64) this->Fail(ERR_CONFIG, LM_HERE, skipvariant::kLargePageOnly);
  if (r.format.area.from_job) {
    uint32_t v = 0;
    if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_start, &v))
      this->Fail(ERR_CONFIG, LM_HERE, "Missed Special Feature 'Required good block area: Start block'");
    m_dwRequiredGoodStart = v;
    v = 0;
    if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_size, &v))
      this->Fail(ERR_CONFIG, LM_HERE, "Missed Special Feature 'Required good block area: Number of blocks'");
    m_dwRequiredGoodCount = v;
    ose::dbgprintf("RequiredGood Block start=#%d, Number of Required good block=#%d\n",
                   int(m_dwRequiredGoodStart), int(m_dwRequiredGoodCount));
  } else {
    m_dwRequiredGoodStart = r.format.area.start;
    m_dwRequiredGoodCount = r.format.area.count;
  }
  SpecialMarkTableBuild();
}

template <class Derived>
void RequiredGoodSkip<Derived>::SpecialMarkTableBuild() {
  const RequiredGoodRules& r = Derived::kRules;
  if (m_pSpecialBBmark) return;
  if (m_dev_word_size != 1 && m_dev_word_size != 2) this->Fail(ERR_CONFIG, LM_HERE, skipvariant::kWidthError);
  const uint32_t n = m_spare_size;  // 64, checked above
  m_pSpecialBBmark = static_cast<uint16_t*>(this->HostAlloc(2 * n, LM_HERE));
  for (uint32_t i = 0; i < n; ++i) m_pSpecialBBmark[i] = SPECIAL_BBMARK_NONE;
  if (m_dev_word_size == 1) {
    const RequiredGoodRules::NarrowMarks& m = r.format.narrow;
    for (uint32_t i = 0; i < m.count; ++i) m_pSpecialBBmark[m.at[i]] = m.code;
  } else {
    m_pSpecialBBmark[0] = SPECIAL_BBMARK_WORD_AND;
  }
  m_pSpecialBBmark[n - 1] = SPECIAL_BBMARK_END;
}

template <class Derived>
int RequiredGoodSkip<Derived>::ReportBadBlock(uint16_t socketMask, uint32_t blk) {
  if (!m_initialized) this->Fail(ERR_ASSERT, LM_HERE, "not intialized");
  int result = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint16_t bit = uint16_t(1u << s);
    if (!(socketMask & bit)) continue;
    if (InArea(blk)) {
      ose::dbgprintf(Derived::kRules.texts.refused_fmt, int(blk), int(m_dwRequiredGoodStart),
                     int(m_dwRequiredGoodStart + m_dwRequiredGoodCount - 1));
      if (!m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(bit), blk * 4096 + 2048, 0))
        result = 1;
      continue;
    }
    BadBlockMgr::ReportBadBlock(bit, blk);
  }
  return result;
}
