#include "schemes/skip/BBMgr_SkipMPF.h"

BB_SCHEME_CLASS("Skip with Partition style", BBMgr_SkipMPF, 66)

BBMgr_SkipMPF::~BBMgr_SkipMPF() { ose::dbgprintf("BBMgr_SkipMPF: dtor\n"); }
