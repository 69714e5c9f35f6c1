/*
 * Registers the scheme under number 116 and sets it up: base Initialize, a log line with this
 * file's compile time, then the partitions.
 */
#include "schemes/partition/BBMgr_GenericMPF.h"

#include <cstdio>

#include "platform/ose.h"

BB_SCHEME_CLASS("Generic Multiple Partition", BBMgr_GenericMPF, 116)

BBMgr_GenericMPF::~BBMgr_GenericMPF() { ose::dbgprintf("BBMgr_GenericMPF: dtor\n"); }

void BBMgr_GenericMPF::Initialize() {
  BBMgr_Qualcomm::Initialize();
  char line[100];
  std::snprintf(line, sizeof line, "Generic Multiple Partition was built on %s %s", __DATE__, __TIME__);
  m_flashapi_p->EvtLogPost(line);
  PartitionSetup();
}
