// Registration only: scheme "QMP v2.1 Enhance" is built as BBMgr_QualcommMPF_21 and announced under
// its own name.
#include "schemes/partition/BBMgr_QualcommMPF_21.h"

BB_SCHEME_ALIAS("QMP v2.1 Enhance", "BBMgr_QMP_v21_Enhance", 266, BBMgr_QualcommMPF_21)
