/*
 * Registers scheme 260, whose behaviour is UbiPartitionMap run with kUbiRules.
 */
#include "schemes/partition/BBMgr_K7XX_UBIFS.h"

BB_SCHEME_CLASS("K7XX UBIFS Style", BBMgr_K7XX_UBIFS, 260)
