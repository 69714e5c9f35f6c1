// Registration only: scheme "QMP with Partial OOB Region" is built as BBMgr_QualcommMPF_21 and
// announced under its own name.
#include "schemes/partition/BBMgr_QualcommMPF_21.h"

BB_SCHEME_ALIAS("QMP with Partial OOB Region", "BBMgr_QMP_PartialOOB", 293, BBMgr_QualcommMPF_21)
