// Scheme "Talvorine2" (65): 4 or 5 sets of regions ending at the device end,
// chosen by "Talvorine2 - language cnt", and its own low regions.
#pragma once
#include "schemes/skip/Talvorine2Mgmt.h"

class BBMgr_Talvorine2_1 : public Talvorine2Core {
 public:
  explicit BBMgr_Talvorine2_1(BB_SCHEME_CTOR_PARAMS);

  // Reads the set count, then the shared Initialize.
  void Initialize() override;

  // Scheme 51's layout with its own low entries, ten regions (a0 one
  // block, a1..a7 two, a8 and a9 four: logical 65..87) collapsing to 128,
  // the sets ending at the device end (S0 = D - 398 N), and two pairs:
  // block 80's addresses into a8 + 2 (codes in 81), 84's into a9 + 2 (85).
  static constexpr talvorine::Talvorine2Layout kLayout =
      talvorine::Talvorine2Layout()
          .Entries({talvorine::FirstGood(1), talvorine::Fixed(65),      talvorine::Region(0),
                    talvorine::Region(1),    talvorine::Region(1, 2),   talvorine::Region(2),
                    talvorine::Region(2, 2), talvorine::Region(3),      talvorine::Region(3, 2),
                    talvorine::Region(4),    talvorine::Region(4, 2),   talvorine::Region(5),
                    talvorine::Region(5, 2), talvorine::Region(6),      talvorine::Region(6, 2),
                    talvorine::Region(7),    talvorine::Region(7, 2),   talvorine::Region(8),
                    talvorine::Region(8, 4), talvorine::Region(9),      talvorine::Region(9, 4),
                    talvorine::Region(9, 4), talvorine::Fixed(129),     talvorine::FirstGood(129),
                    talvorine::Fixed(385),   talvorine::FirstGood(385), talvorine::Fixed(449)})
          .Regions({1, 2, 2, 2, 2, 2, 2, 2, 4, 4})
          .CollapseTo(128)
          .Walks(talvorine::Walk::From(129, 384), talvorine::Walk::From(385, 448),
                 talvorine::Walk::From(449, talvorine::kToSets))
          .SetsBelowEnd(0)
          .Pairs({talvorine::Pair::Of(80, 81).Into(8, 2).Slot(0),
                  talvorine::Pair::Of(84, 85).Into(9, 2).Slot(10)})
          .Slots(true, 20);

  static constexpr const char* kLanguageCnt = "Talvorine2 - language cnt";

  // Per socket the first blocks of the dynamic regions a0..a9.
  uint32_t m_dwRegionStart[MAX_SOCKET_NUM][10];
  // Per socket and set the first blocks a'j and b'j of the two head pairs.
  uint32_t m_dwSetHead[MAX_SOCKET_NUM][6][2];
  // Number of sets N (4 or 5).
  uint32_t m_dwLanguageCnt;

 protected:
  uint32_t SetCount() const override { return m_dwLanguageCnt; }
};
