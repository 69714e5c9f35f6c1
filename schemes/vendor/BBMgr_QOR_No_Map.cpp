#include "schemes/vendor/BBMgr_QOR_No_Map.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("QOR No Map style", BBMgrQOR_No_Map, 127)

BBMgrQOR_No_Map::~BBMgrQOR_No_Map() { ose::dbgprintf("BBMgrQOR_No_Map: dtor\n"); }
