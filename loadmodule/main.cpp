// Start-up of the load module: the main process named by the configuration
// creates the algorithm process declared here.
#include "loadmodule/main.h"

#include "loadmodule/lm_alg.h"

const ose::STATIC_PROCESS lm_static_process = {"lm_alg_main", 13, 4000, lm_alg_main};
