// Registration only: scheme "MP with MX6 BCH ECC" is built as BBMgr_QualcommMPF and announced
// under its own name.
#include "schemes/partition/BBMgr_QualcommMPF.h"

BB_SCHEME_ALIAS("MP with MX6 BCH ECC", "BBMgr_MP_MX6_BCH_ECC", 296, BBMgr_QualcommMPF)
