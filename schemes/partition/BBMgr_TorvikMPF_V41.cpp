// Registration only: scheme "Torvik Multiple Partition v4.1" is built as BBMgr_QualcommMPF and announced
// under its own name.
#include "schemes/partition/BBMgr_QualcommMPF.h"

BB_SCHEME_ALIAS("Torvik Multiple Partition v4.1", "BBMgr_TorvikMPF_V41", 294, BBMgr_QualcommMPF)
