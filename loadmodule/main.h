#pragma once
#include "sim/ose.h"

// Creates the module's one process ("lm_alg_main", priority 13, 4000-byte
// stack) and returns its id.
ose::PROCESS lm_start();
