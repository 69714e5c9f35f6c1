// Scheme "Talvorine2" (51): three sets of regions and a tail region at the
// device end (set 0 at the device size less 1524 blocks).
#pragma once
#include "schemes/skip/Talvorine2Mgmt.h"

class BBMgr_Talvorine2 : public Talvorine2Core {
 public:
  explicit BBMgr_Talvorine2(BB_SCHEME_CTOR_PARAMS);

  static constexpr talvorine::Talvorine2Layout kLayout = talvorine::Talvorine2Layout();  // the template

  // Per socket the first blocks of the dynamic regions a0..a7.
  uint32_t m_dwRegionStart[MAX_SOCKET_NUM][8];
  // Per socket and set the first blocks a'j and b'j of the two head pairs.
  uint32_t m_dwSetHead[MAX_SOCKET_NUM][5][2];

 protected:
  uint32_t SetCount() const override { return 3; }
};
