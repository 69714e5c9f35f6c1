/*
 * Registers the scheme; the destructor logs, then the base releases the maps.
 */
#include "schemes/partition/BBMgr_ZoltaPVQMPF.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Zolta Multiple Partition style", BBMgr_ZoltaPVQMPF, 154)

BBMgr_ZoltaPVQMPF::~BBMgr_ZoltaPVQMPF() { ose::dbgprintf("BBMgr_ZoltaPVQMPF: dtor\n"); }
