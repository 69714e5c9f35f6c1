// Registration only: scheme "Torvik Multiple Partition V3 Fenla" is built as BBMgr_QualcommMPF and announced
// under its own name.
#include "schemes/partition/BBMgr_QualcommMPF.h"

BB_SCHEME_ALIAS("Torvik Multiple Partition V3 Fenla", "BBMgr_TorvikMPF_V3_Fenla", 256, BBMgr_QualcommMPF)
