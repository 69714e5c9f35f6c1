// Scheme "Talvorine2" (51): three sets of regions and a tail region at the
// device end (set 0 at the device size less 1524 blocks).
#pragma once
#include "schemes/skip/Talvorine2Mgmt.h"

class BBMgr_Talvorine2 : public Talvorine2Core {
 public:
  explicit BBMgr_Talvorine2(BB_SCHEME_CTOR_PARAMS);

  static constexpr talvorine::Talvorine2Layout kLayout = {
      26,
      {talvorine::FirstGood(1),      talvorine::Fixed(65),          talvorine::Region(0),
       talvorine::Region(0, 2),      talvorine::Region(1),          talvorine::Region(1, 2),
       talvorine::Region(2),         talvorine::Region(2, 2),       talvorine::Region(3),
       talvorine::Region(3, 2),      talvorine::Region(4),          talvorine::Region(4, 2),
       talvorine::Region(5),         talvorine::Region(5, 2),       talvorine::Region(6),
       talvorine::Region(6, 2),      talvorine::Region(7),          talvorine::Region(7, 3),
       talvorine::Region(7, 3),      talvorine::Fixed(193),         talvorine::FirstGood(193),
       talvorine::Fixed(449),        talvorine::FirstGood(449),     talvorine::Fixed(513),
       talvorine::DeviceLess(330),   talvorine::DeviceLess(0)},
      8,
      {2, 2, 2, 2, 2, 2, 2, 3},  // a0..a6 two blocks, a7 three (logical 65..81)
      192,                       // logical 82..192
      {{193, 448}, {449, 512}, {513, talvorine::kToSets}},
      1524,                      // S0 = D - 1524; the sets end at D - 330
      1,
      {{79, 80, 7, 2, 90}},      // block 79's addresses into a7 + 2, codes in 80
      false,
      0,
  };

  // Per socket the first blocks of the dynamic regions a0..a7.
  uint32_t m_dwRegionStart[MAX_SOCKET_NUM][8];
  // Per socket and set the first blocks a'j and b'j of the two head pairs.
  uint32_t m_dwSetHead[MAX_SOCKET_NUM][5][2];

 protected:
  uint32_t SetCount() const override { return 3; }
};
