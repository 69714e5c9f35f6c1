/*
 * Registers scheme number 23 and logs destruction; placement is entirely the base's.
 */
#include "schemes/vendor/BBMgr_Mirdon_Nav_Skip.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Mirdon Navigation Skip", BBMgr_Mirdon_Nav_Skip, 23)

BBMgr_Mirdon_Nav_Skip::~BBMgr_Mirdon_Nav_Skip() { ose::dbgprintf("BBMgr_Mirdon_Nav_Skip: dtor\n"); }
