#include "schemes/vendor/BBMgr_RBA_QDT22.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("RBAQDT22", BBMgrRBAQDT22, 280)

void BBMgrRBAQDT22::Initialize() { Layout(3952, 3968); }

BBMgrRBAQDT22::~BBMgrRBAQDT22() { ose::dbgprintf("BBMgrRBAQDT22: dtor\n"); }
