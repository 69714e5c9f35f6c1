#include "schemes/skip/BBMgr_MTK_Android_NAND_6516.h"

#include "platform/ose.h"

BB_SCHEME_REGISTRATION("MTK Android Nand Writer 6516", "BBMgr_MTK_Android_NAND_6516", 238,
                       (&SchemeConstruct<BBMgr_MTK6516>))

BBMgr_MTK6516::~BBMgr_MTK6516() { ose::dbgprintf("BBMgr_MTK6516: dtor\n"); }
