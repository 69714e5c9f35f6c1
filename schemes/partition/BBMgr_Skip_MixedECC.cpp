/*
 * Registers the scheme; its one override sits inline in the header.
 */
#include "schemes/partition/BBMgr_Skip_MixedECC.h"

BB_SCHEME_CLASS("Skip with mixed ECC", BBMgr_Skip_MixedECC, 259)
