/*
 * Runs simulated OS processes as threads that exchange signal buffers, and keeps their debug text
 * and the simulated clock. A buffer from alloc moves by pointer into the receiver's queue in send
 * and leaves it in receive, whose caller then frees it or sends it on. One mutex guards the
 * process table, the queues and the debug text. Stopping another process only sets a flag and
 * wakes it; the exception is thrown in its own thread when it next receives.
 */
#include "sim/SimOS.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "sim/SimFastBus.h"

namespace {

struct SigHeader {
  ose::PROCESS sender;
  ose::PROCESS owner;
  uint32_t size;
  uint32_t magic;
};
constexpr uint32_t kSigMagic = 0x5161A11Cu;
// Keep the signal body aligned for any object.
constexpr size_t kHdr = (sizeof(SigHeader) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                        alignof(std::max_align_t);

SigHeader* header_of(ose::SIGNAL* s) {
  return reinterpret_cast<SigHeader*>(reinterpret_cast<unsigned char*>(s) - kHdr);
}

// An entry outlives its thread until shutdown clears the table, so its name can still be read and
// signals sent to it still queue. For an attached thread the thread member stays empty, so
// shutdown does not join it.
struct Process {
  std::string name;
  std::deque<ose::SIGNAL*> queue;
  std::condition_variable cv;
  std::thread thread;
  bool killed = false;
  bool running = false;
};

struct State {
  std::mutex mu;
  std::map<ose::PROCESS, std::unique_ptr<Process>> procs;
  // Starts above 0 because t_self uses 0 for a thread with no process yet.
  ose::PROCESS next_pid = 0x10001;
  std::string debug;
  bool echo = false;
  std::atomic<int> live{0};
};

State& st() {
  static State* s = new State;  // lives for the whole program
  return *s;
}

thread_local ose::PROCESS t_self = 0;

// The caller must hold mu. A thread that create_process did not start is entered in the table at
// its first call.
Process* self_locked() {
  auto& s = st();
  if (t_self == 0) {
    ose::PROCESS pid = s.next_pid++;
    auto p = std::make_unique<Process>();
    p->name = "anonymous";
    p->running = true;
    s.procs[pid] = std::move(p);
    t_self = pid;
  }
  return s.procs.at(t_self).get();
}

// sel[0] counts the numbers that follow: {2, 7, 9} takes 7 or 9, while null or a count of 0 takes
// any signal.
bool selected(const ose::SIGSELECT* sel, ose::SIGSELECT no) {
  if (sel == nullptr || sel[0] == 0) return true;
  for (uint32_t i = 1; i <= sel[0]; ++i)
    if (sel[i] == no) return true;
  return false;
}

// Takes the oldest matching signal and leaves the others in order: with 5, 3, 4 queued and sel {1,
// 3} it returns 3 and leaves 5, 4. The queue is searched before any wait, so a signal already
// there is returned even with a time-out of 0. A negative time-out waits without limit.
ose::SIGNAL* take_locked(std::unique_lock<std::mutex>& lk, Process* p, const ose::SIGSELECT* sel,
                         int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Tested after each wake-up and before the queue, so a killed process gets no more signals
    // even if some are waiting.
    if (p->killed) throw sim::ProcessKilled{};
    for (auto it = p->queue.begin(); it != p->queue.end(); ++it) {
      if (selected(sel, (*it)->sig_no)) {
        ose::SIGNAL* s = *it;
        p->queue.erase(it);
        header_of(s)->owner = t_self;
        return s;
      }
    }
    if (timeout_ms < 0) {
      p->cv.wait(lk);
    } else if (p->cv.wait_until(lk, deadline) == std::cv_status::timeout) {
      return nullptr;
    }
  }
}

}  // namespace

namespace ose {

SIGNAL* alloc(OSBUFSIZE size, SIGSELECT sig_no) {
  if (size < sizeof(SIGSELECT)) size = sizeof(SIGSELECT);
  auto* raw = static_cast<unsigned char*>(std::calloc(1, kHdr + size));
  if (raw == nullptr) std::abort();
  auto* h = reinterpret_cast<SigHeader*>(raw);
  {
    std::lock_guard<std::mutex> lk(st().mu);
    self_locked();
  }
  h->sender = t_self;
  h->owner = t_self;
  h->size = size;
  h->magic = kSigMagic;
  auto* s = reinterpret_cast<SIGNAL*>(raw + kHdr);
  s->sig_no = sig_no;
  st().live++;
  return s;
}

void send(SIGNAL** sig, PROCESS to) {
  auto& s = st();
  std::lock_guard<std::mutex> lk(s.mu);
  self_locked();
  SigHeader* h = header_of(*sig);
  // Set again here, so a buffer that is passed on names the process that sent it last.
  h->sender = t_self;
  auto it = s.procs.find(to);
  if (it == s.procs.end()) {
    // Sending to a process that does not exist drops the signal.
    std::free(h);
    s.live--;
  } else {
    it->second->queue.push_back(*sig);
    it->second->cv.notify_all();
  }
  *sig = nullptr;
}

SIGNAL* receive(const SIGSELECT* sel) {
  auto& s = st();
  std::unique_lock<std::mutex> lk(s.mu);
  Process* p = self_locked();
  return take_locked(lk, p, sel, -1);
}

PROCESS sender(SIGNAL** sig) { return header_of(*sig)->sender; }

void free_buf(SIGNAL** sig) {
  if (sig == nullptr || *sig == nullptr) return;
  SigHeader* h = header_of(*sig);
  h->magic = 0;
  std::free(h);
  st().live--;
  *sig = nullptr;
}

void delay(uint32_t ms) { sim::os::advance_us(uint64_t(ms) * 1000); }

void stop(PROCESS pid) {
  auto& s = st();
  {
    std::lock_guard<std::mutex> lk(s.mu);
    auto it = s.procs.find(pid);
    if (it != s.procs.end()) {
      it->second->killed = true;
      it->second->cv.notify_all();
    }
  }
  if (pid == t_self) throw sim::ProcessKilled{};
}

PROCESS current_process() {
  std::lock_guard<std::mutex> lk(st().mu);
  self_locked();
  return t_self;
}

uint32_t clock() { return uint32_t(sim::os::detail::clock_us.load()); }

void dbgwrite(const char* text, size_t len) {
  auto& s = st();
  std::lock_guard<std::mutex> lk(s.mu);
  s.debug.append(text, len);
  if (s.echo) std::fwrite(text, 1, len, stderr);
}

void dbgprintf(const char* fmt, ...) {
  char buf[2048];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  // vsnprintf returns the length of the full text: for 3000 characters buf holds 2047, and those
  // are written.
  dbgwrite(buf, std::min<size_t>(size_t(n), sizeof buf - 1));
}

}  // namespace ose

namespace sim {
namespace os {

namespace detail {
std::atomic<uint64_t> clock_us{0};
}  // namespace detail

ose::PROCESS create_process(const std::string& name, std::function<void()> fn) {
  auto& s = st();
  // Held until the entry owns its thread, so shutdown cannot find the entry without the thread it
  // must join.
  std::lock_guard<std::mutex> lk(s.mu);
  ose::PROCESS pid = s.next_pid++;
  auto p = std::make_unique<Process>();
  p->name = name;
  p->running = true;
  Process* raw = p.get();
  s.procs[pid] = std::move(p);
  raw->thread = std::thread([pid, raw, fn]() {
    t_self = pid;
    try {
      fn();
    } catch (const ProcessKilled&) {
    }
    std::lock_guard<std::mutex> lk2(st().mu);
    raw->running = false;
  });
  return pid;
}

ose::PROCESS attach_current(const std::string& name) {
  std::lock_guard<std::mutex> lk(st().mu);
  Process* p = self_locked();
  p->name = name;
  return t_self;
}

void shutdown() {
  auto& s = st();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lk(s.mu);
    for (auto& kv : s.procs) {
      kv.second->killed = true;
      kv.second->cv.notify_all();
      if (kv.second->thread.joinable()) threads.push_back(std::move(kv.second->thread));
    }
  }
  // Joined without mu: an ending thread needs it to leave receive and to clear running, so holding
  // it here would deadlock. The caller must not be a started process, which would join itself.
  for (auto& t : threads) t.join();
  std::lock_guard<std::mutex> lk(s.mu);
  for (auto& kv : s.procs)
    for (ose::SIGNAL* sig : kv.second->queue) {
      std::free(header_of(sig));
      s.live--;
    }
  s.procs.clear();
  t_self = 0;
}

bool process_running(ose::PROCESS pid) {
  std::lock_guard<std::mutex> lk(st().mu);
  auto it = st().procs.find(pid);
  return it != st().procs.end() && it->second->running;
}

std::string process_name(ose::PROCESS pid) {
  std::lock_guard<std::mutex> lk(st().mu);
  auto it = st().procs.find(pid);
  return it == st().procs.end() ? std::string() : it->second->name;
}

ose::SIGNAL* receive_for(const ose::SIGSELECT* sel, int timeout_ms) {
  auto& s = st();
  std::unique_lock<std::mutex> lk(s.mu);
  Process* p = self_locked();
  return take_locked(lk, p, sel, timeout_ms);
}

void advance_us(uint64_t us) {
  // A fast-path run holds time that is not yet in clock_us, so it is ended before us is added.
  if (fastbus::g.run.us_per_cycle != 0) fast_run_end();
  detail::clock_us += us;
}
void set_clock_us(uint64_t us) {
  detail::clock_us = us;
  epoch_advance();  // busy devices may be ready, or busy again
}

std::string debug_output() {
  std::lock_guard<std::mutex> lk(st().mu);
  return st().debug;
}
void clear_debug_output() {
  std::lock_guard<std::mutex> lk(st().mu);
  st().debug.clear();
}
void echo_debug(bool on) { st().echo = on; }
int live_signals() { return st().live.load(); }

}  // namespace os
}  // namespace sim
