// Scheme "MTK VQN/PX4/RM8 Style": the VQN layout (MtkVqn.h) with debug
// output.
#pragma once
#include "schemes/mtk/MtkVqn.h"

class BBMgr_MTK_VQN : public mtk::VqnCore {
 public:
  BBMgr_MTK_VQN(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_MTK_VQN() override;

  static constexpr mtk::VqnRules kRules = mtk::VqnRules();  // the template
};
