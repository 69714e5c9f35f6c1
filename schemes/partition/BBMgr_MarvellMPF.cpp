#include "schemes/partition/BBMgr_MarvellMPF.h"

#include "platform/ose.h"

namespace qmp {
const char* const kMmpStartNames[16] = QMP_PARTITION_NAMES("MMP Partition", "Start");
const char* const kMmpEndNames[16] = QMP_PARTITION_NAMES("MMP Partition", "End");
const char* const kMmpLengthNames[16] = QMP_PARTITION_NAMES("MMP Partition", "Length");
}  // namespace qmp

// The class keeps its own name; its file is BBMgr_MarvellMPF.
BB_SCHEME_REGISTRATION("Marvell Multiple Partition style", "BBMgr_MarvellMPF", 283,
                       (&SchemeConstruct<MarvellMPF>))

MarvellMPF::~MarvellMPF() { ose::dbgprintf("MarvellMPF: dtor\n"); }
