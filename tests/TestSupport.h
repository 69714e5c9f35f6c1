// Checks every test makes on the simulated host: the error an operation
// raised, the event-log lines, the socket failures.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sim/SimHost.h"

// A socket failure in test messages.
namespace sim {
inline std::ostream& operator<<(std::ostream& os, const SocketFailure& f) {
  return os << "{op " << int(f.op) << " mask 0x" << std::hex << int(f.mask) << " addr 0x" << f.address
            << " value 0x" << f.value << std::dec << "}";
}
}  // namespace sim

namespace testsupport {

// The error f raised through the host (code 0 when it raised none).
inline sim::HostException ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const sim::HostException& e) {
    return e;
  }
  return sim::HostException(0, 0, "", "");
}

// The event log joined, each entry followed by '\n'.
inline std::string EventLog(const sim::SimHost& host) {
  std::string s;
  for (const auto& l : host.event_log) s += l + "\n";
  return s;
}

// An event-log entry equal to `line`.
inline bool Logged(const sim::SimHost& host, const std::string& line) {
  for (const auto& l : host.event_log)
    if (l == line) return true;
  return false;
}

// An event-log entry containing `text`.
inline bool LogHas(const sim::SimHost& host, const std::string& text) {
  for (const auto& l : host.event_log)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// The socket failures reported for one operation, in order.
inline std::vector<sim::SocketFailure> FailuresOf(const sim::SimHost& host, AlgorithmTypes::DEV_OP_E op) {
  std::vector<sim::SocketFailure> out;
  for (const auto& f : host.failures)
    if (f.op == op) out.push_back(f);
  return out;
}

// One socket-failure report in `failures`, naming the DUTs of `mask` (DUT
// bits, socket 1 = 0x8): e.g. ASSERT_TRUE(OneFailureOn(f, 0x2)) before
// reading f[0].
inline ::testing::AssertionResult OneFailureOn(const std::vector<sim::SocketFailure>& failures,
                                               uint32_t mask) {
  if (failures.size() == 1 && failures[0].mask == mask) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "want one failure report on DUT mask 0x" << std::hex << mask << std::dec << ", got "
         << failures.size() << ": " << ::testing::PrintToString(failures);
}

// The same for the reports of one operation.
inline ::testing::AssertionResult OneFailureOn(const sim::SimHost& host, AlgorithmTypes::DEV_OP_E op,
                                               uint32_t mask) {
  return OneFailureOn(FailuresOf(host, op), mask);
}

// Blocks first..last.
inline std::set<uint32_t> Range(uint32_t first, uint32_t last) {
  std::set<uint32_t> r;
  for (uint32_t b = first; b <= last; ++b) r.insert(b);
  return r;
}

// n pseudo-random bytes, the same for the same seed on every machine.
inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng() >> 24);
  return v;
}
// The same from the low byte of each draw (another sequence for the seed).
inline std::vector<uint8_t> RandomLowBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

// n bytes in hexadecimal, "00 1F ...", for failure messages.
inline std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", p[i]);
    s += buf;
  }
  return s;
}

}  // namespace testsupport
