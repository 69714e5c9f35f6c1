// Start-up of the load module: the main process named by the configuration
// creates the algorithm process.
#include "loadmodule/main.h"

#include "loadmodule/lm_alg.h"
#include "sim/SimOS.h"

ose::PROCESS lm_start() { return sim::os::create_process("lm_alg_main", lm_alg_main); }
