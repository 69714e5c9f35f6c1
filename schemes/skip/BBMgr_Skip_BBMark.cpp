#include "schemes/skip/BBMgr_Skip_BBMark.h"

#include <cstdio>

BB_SCHEME_CLASS("Skip with Specail Bad Block Mark", BBMgr_Skip_BBMark, 60)

BBMgr_Skip_BBMark::BBMgr_Skip_BBMark(BB_SCHEME_CTOR_PARAMS)
    : SkipVariant(BB_SCHEME_CTOR_ARGS), m_pSpecialBBmark(nullptr) {}

BBMgr_Skip_BBMark::~BBMgr_Skip_BBMark() {
  if (m_pSpecialBBmark) m_flashapi_p->MemFree(m_pSpecialBBmark);
  m_pSpecialBBmark = nullptr;
}

void BBMgr_Skip_BBMark::Initialize() {
  BadBlockMgr::Initialize();
  if (m_pSpecialBBmark) return;

  uint32_t offset = 0, masks = 0;
  SFValueGetPrivate("Bad Block Marker Offset", &offset, LM_HERE);
  if (!m_flashapi_p->SFValueGet("Bad Block Mark Masks", &masks)) masks = 0;
  // The offset indexes the table; the last entry is its end code.
  if (offset >= kMarkEntries) {
    char msg[100];
    std::snprintf(msg, sizeof msg, "Bad Block Marker Offset %u is outside the %u-entry mark table.",
                  unsigned(offset), unsigned(kMarkEntries));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }

  uint16_t* t = static_cast<uint16_t*>(HostAlloc(2 * kMarkEntries, LM_HERE));
  m_pSpecialBBmark = t;
  for (uint32_t i = 0; i < kMarkEntries; ++i) t[i] = SPECIAL_BBMARK_NONE;
  t[kMarkEntries - 1] = SPECIAL_BBMARK_END;

  if (m_dev_word_size == 1) {
    t[0] = SPECIAL_BBMARK_LOW_AND;
    t[5] = SPECIAL_BBMARK_LOW_AND;
    t[offset] = SPECIAL_BBMARK_LOW_AND;
  } else if (m_dev_word_size == 2) {
    const uint16_t code = masks == 0   ? SPECIAL_BBMARK_WORD_AND
                          : masks == 1 ? SPECIAL_BBMARK_LOW_AND
                          : masks == 2 ? SPECIAL_BBMARK_HIGH_AND
                                       : SPECIAL_BBMARK_NONE;
    if (code != SPECIAL_BBMARK_NONE) t[0] = t[5] = t[offset] = code;
    // Units 1 to 4 never carry a mark on a 16-bit device (an offset there
    // leaves none).
    for (uint32_t i = 1; i <= 4; ++i) t[i] = SPECIAL_BBMARK_NONE;
  } else {
    Fail(ERR_CONFIG, LM_HERE, skipvariant::kWidthError);
  }
  t[kMarkEntries - 1] = SPECIAL_BBMARK_END;
}
