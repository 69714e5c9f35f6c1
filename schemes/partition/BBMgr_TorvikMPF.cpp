/*
 * Registers the scheme and defines a destructor that just logs.
 */
#include "schemes/partition/BBMgr_TorvikMPF.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Torvik Multiple Partition style", BBMgr_TorvikMPF, 190)

BBMgr_TorvikMPF::~BBMgr_TorvikMPF() { ose::dbgprintf("BBMgr_TorvikMPF: dtor\n"); }
