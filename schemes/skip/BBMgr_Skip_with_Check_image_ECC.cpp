#include "schemes/skip/BBMgr_Skip_with_Check_image_ECC.h"

BB_SCHEME_CLASS("Skip with Check image ECC", BBMgr_Skip_with_Check_image_ECC, 254)

bool BBMgr_Skip_with_Check_image_ECC::BadBlocksReadNotify() { return BadBlockChecks(true); }
