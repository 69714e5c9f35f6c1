// Registration only: scheme "Torvik Multiple Partition V2.1" is built as BBMgr_QualcommMPF and announced
// under its own name.
#include "schemes/partition/BBMgr_QualcommMPF.h"

BB_SCHEME_ALIAS("Torvik Multiple Partition V2.1", "BBMgr_TorvikMPF_V21", 167, BBMgr_QualcommMPF)
