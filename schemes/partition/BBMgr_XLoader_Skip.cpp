/*
 * Registers the scheme; its behaviour comes from the generic multiple-partition base.
 */
#include "schemes/partition/BBMgr_XLoader_Skip.h"

BB_SCHEME_CLASS("X-Loader Skip", BBMgr_XLoader_Skip, 114)

BBMgr_XLoader_Skip::~BBMgr_XLoader_Skip() {}
