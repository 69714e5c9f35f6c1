// Control side of the simulated OS: processes as threads, the simulated
// clock and the captured debug output.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ose.h"
#include "sim/SimFastBus.h"

namespace sim {

// Thrown inside a simulated process when the simulation shuts it down, so
// that a process blocked in receive unwinds.
struct ProcessKilled {};

namespace os {

// Starts a process (a thread) running fn; returns its id.
ose::PROCESS create_process(const std::string& name, std::function<void()> fn);
// Gives the calling thread a process identity (for the test or the host).
ose::PROCESS attach_current(const std::string& name);
// Ends every started process and waits for it; resets the process table.
void shutdown();
bool process_running(ose::PROCESS pid);
std::string process_name(ose::PROCESS pid);
// Receive with a time-out in wall milliseconds (for tests); null on time-out.
ose::SIGNAL* receive_for(const ose::SIGSELECT* sel, int timeout_ms);

namespace detail {
extern std::atomic<uint64_t> clock_us;
}  // namespace detail
// Simulated time, microseconds since start, 64-bit; ose::clock() is its low
// 32 bits.  Read on every device cycle, so inline; a fast-path run of status
// polls adds its time when it ends.
inline uint64_t now_us() {
  const fastbus::Run& r = fastbus::g.run;
  return detail::clock_us.load() + uint64_t(r.pos) * r.us_per_cycle;
}
void advance_us(uint64_t us);
void set_clock_us(uint64_t us);

// Debug output written through dbgprintf/dbgwrite.
std::string debug_output();
void clear_debug_output();
void echo_debug(bool on);

// Live signal buffers (a test can see leaks).
int live_signals();

}  // namespace os
}  // namespace sim
