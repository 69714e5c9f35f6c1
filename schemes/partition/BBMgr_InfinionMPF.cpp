/*
 * Registers scheme 136, whose behaviour is QmpPartitionMap driven by kMapRules.
 */
#include "schemes/partition/BBMgr_InfinionMPF.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Infinion Multiple Partitions style", BBMgr_InfinionMPF, 136)

BBMgr_InfinionMPF::~BBMgr_InfinionMPF() { ose::dbgprintf("BBMgr_InfinionMPF: dtor\n"); }
