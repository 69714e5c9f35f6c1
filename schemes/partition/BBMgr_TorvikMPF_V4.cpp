// Registration only: scheme "Torvik Multiple Partition v4" is built as BBMgr_QualcommMPF and announced
// under its own name.
#include "schemes/partition/BBMgr_QualcommMPF.h"

BB_SCHEME_ALIAS("Torvik Multiple Partition v4", "BBMgr_TorvikMPF_V4", 292, BBMgr_QualcommMPF)
