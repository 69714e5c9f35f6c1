// The real-time OS as the module uses it: the static process the load module
// declares, signals with selective receive, delays, a microsecond clock and
// the debug output.  The OS (on the programmer, the simulated one) implements
// these calls; the module only declares and calls them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ose {

using PROCESS = uint32_t;
using SIGSELECT = uint32_t;
using OSBUFSIZE = uint32_t;
using OSPRIORITY = uint32_t;
using OSADDRESS = uint32_t;

// A static process of the load module: the OS's start-up code of the module
// creates it, as a prioritized process, before any signal reaches the module.
struct STATIC_PROCESS {
  const char* name;
  OSPRIORITY priority;
  OSADDRESS stack_size;  // bytes
  void (*entry)();
};

// A signal buffer; its first word is the signal number.
union SIGNAL {
  SIGSELECT sig_no;
};

SIGNAL* alloc(OSBUFSIZE size, SIGSELECT sig_no);
void send(SIGNAL** sig, PROCESS to);
// sel[0] = number of signal numbers that follow; 0 = any signal.
SIGNAL* receive(const SIGSELECT* sel);
PROCESS sender(SIGNAL** sig);
void free_buf(SIGNAL** sig);
void delay(uint32_t ms);
void stop(PROCESS pid);
PROCESS current_process();
// Microseconds, 32 bits, wrapping.
uint32_t clock();
void dbgprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void dbgwrite(const char* text, size_t len);

}  // namespace ose
