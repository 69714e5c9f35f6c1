// The simulated board's bus counters and the hook of the FPGA's fast data
// path.  Every bus access is counted here; the FPGA serves its data ports
// and RAMs without the board's address decoding while nothing else
// intervenes (sim/SimFpga.h).  The commonest runs (gang reads compared
// with the same bytes on every device, status polls of devices showing the
// same status, single-socket reads, gang writes of 8-bit data,
// compare-data writes, polls of the sequencer's control register while a
// transfer runs) are served by the bus functions themselves from `run`.
// The simulated time a run's polls take is added to the clock when the run
// ends; until then the clock counts it in (os::now_us).
#pragma once
#include <cstdint>

namespace sim {

class SimFpga;

namespace fastbus {
// A run of data cycles served straight from the devices' page registers.
struct Run {
  uint32_t read_addr;     // the data port a read run serves (0: none)
  uint32_t write_addr;    // the data port a write run serves (0: none)
  uint32_t read32_addr;   // the 32-bit register a poll run serves (0: none)
  uint32_t value32;       // ... and the value each poll shows
  uint32_t cmp_addr;      // the compare-data register (0: writes go the ordinary way)
  uint32_t pos, end;      // cycles served, cycles the page registers hold
  uint32_t quiet;         // gang read: below this cycle every byte matches the compare data
  const uint8_t* src;     // read: the bytes every device shows
  uint8_t* dst;           // write: the first device's page register
  uint32_t* cmp;          // the compare-data register's storage
  uint16_t care;          // gang read: bits compared (~compare mask)
  uint16_t all;           // gang read: the DUTs that differ when the byte differs
  bool compare;           // gang read (a mismatch mask) or single-socket read (the byte)
  uint32_t us_per_cycle;  // simulated time each cycle takes (status polls of busy devices)
};
struct State {
  uint64_t accesses;    // bus accesses of the module and the host, but the run's
  uint64_t epoch;       // moves whenever simulation state outside the bus changes
  SimFpga* fpga;        // the FPGA whose ports have a fast path (null: none)
  bool tracing;         // the board keeps a digest of every access
  bool cycle_by_cycle;  // no fast path: every cycle one by one (the reference)
  Run run;
};
extern State g;
}  // namespace fastbus

// Pins, supplies, socket states, injected faults and the clock changed
// outside the bus: what the FPGA derived from them is derived again, and a
// data transfer in progress on the fast path is handed back to the devices.
void epoch_advance();
// The reference simulation: no fast-path runs, and the sequencer moves a
// page one chip cycle at a time and polls busy devices poll by poll.  It
// gives the same bus accesses, values and device time as the fast paths
// (a test compares the two).
void set_cycle_by_cycle(bool on);
// Ends the FPGA's fast-path run, if one is in progress.
void fast_run_end();
inline uint64_t epoch() { return fastbus::g.epoch; }

}  // namespace sim
