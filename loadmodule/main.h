#pragma once
#include "platform/ose.h"

// The module's one process, as the load module's start-up code creates it:
// "lm_alg_main", priority 13, a 4000-byte stack, entry lm_alg_main.
extern const ose::STATIC_PROCESS lm_static_process;
