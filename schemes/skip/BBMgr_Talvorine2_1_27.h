// Scheme "Talvorine2" (65): 4 or 5 sets of regions ending at the device end,
// chosen by "Talvorine2 - language cnt", and its own low regions.
#pragma once
#include "schemes/skip/Talvorine2Mgmt.h"

class BBMgr_Talvorine2_1 : public Talvorine2Core {
 public:
  explicit BBMgr_Talvorine2_1(BB_SCHEME_CTOR_PARAMS);

  // Reads the set count, then the shared Initialize.
  void Initialize() override;

  static constexpr talvorine::Talvorine2Layout kLayout = {
      27,
      {talvorine::FirstGood(1),  talvorine::Fixed(65),      talvorine::Region(0),
       talvorine::Region(1),     talvorine::Region(1, 2),   talvorine::Region(2),
       talvorine::Region(2, 2),  talvorine::Region(3),      talvorine::Region(3, 2),
       talvorine::Region(4),     talvorine::Region(4, 2),   talvorine::Region(5),
       talvorine::Region(5, 2),  talvorine::Region(6),      talvorine::Region(6, 2),
       talvorine::Region(7),     talvorine::Region(7, 2),   talvorine::Region(8),
       talvorine::Region(8, 4),  talvorine::Region(9),      talvorine::Region(9, 4),
       talvorine::Region(9, 4),  talvorine::Fixed(129),     talvorine::FirstGood(129),
       talvorine::Fixed(385),    talvorine::FirstGood(385), talvorine::Fixed(449)},
      10,
      {1, 2, 2, 2, 2, 2, 2, 2, 4, 4},  // a0 one block, a1..a7 two, a8 and a9 four (logical 65..87)
      128,                             // logical 88..128
      {{129, 384}, {385, 448}, {449, talvorine::kToSets}},
      0,                               // S0 = D - 398 N: the sets end at the device end
      2,
      {{80, 81, 8, 2, 0}, {84, 85, 9, 2, 10}},  // 80 into a8 + 2 (codes in 81), 84 into a9 + 2 (85)
      true,
      20,
  };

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
