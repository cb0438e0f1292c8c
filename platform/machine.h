#pragma once
// The machine's sense of time and its one place to wait.
//
// Every loop of the program polls (keyboard status, tick count, line
// status). A poll that finds nothing calls idle(); idle() returns at once
// when the program has made progress since the previous idle() (a key or a
// received byte taken, a code sent, a byte printed or written), otherwise it
// blocks until the next event: a key, a received byte, the next clock tick
// or a deadline set with wake_at(). The Linux backend blocks in poll(); the
// simulated one advances a virtual clock instead, so waits cost no real time.
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

namespace zt {

class Machine {
 public:
  virtual ~Machine() = default;

  // Returns the local civil time in microseconds since 1970-01-01 00:00
  // local time (the time zone offset is already added; none under utc()).
  virtual int64_t now_us() const = 0;

  // Blocks until something may have changed, unless progress was made
  // since the last call. Returns after at most one clock tick.
  virtual void idle() = 0;

  // Ends the current or the next idle() early. Safe from any thread.
  virtual void wake() = 0;

  // Asks idle() to return no later than the given time (one-shot; the
  // earliest of several requests wins until it has passed).
  virtual void wake_at(int64_t local_us) = 0;

  // Marks that the program consumed or produced something.
  void progress() { m_progress.store(true, std::memory_order_relaxed); }

  // The program's way out when it is asked to end from outside (the Linux
  // backend: SIGTERM, SIGHUP, SIGINT, SIGQUIT): idle() runs the handler
  // once, on the program's thread and with the signal's number, and the
  // handler ends the program its own way (it does not return). An empty
  // handler takes it away.
  virtual void set_quit_handler(std::function<void(int)> handler) { m_on_quit = std::move(handler); }
  // Asks for the quit handler to run for the signal (the first request
  // counts). Safe from any thread.
  void request_quit(int sig) {
    int none = 0;
    if (m_quit_signal.compare_exchange_strong(none, sig)) wake();
  }
  // The signal the program was asked to end for, 0 when none.
  int quit_signal() const { return m_quit_signal.load(); }

  // Whether the machine's civil time is UTC rather than the host's local
  // time (the host setting time = utc): a backend that reads a real clock
  // adds no zone offset then, and the clock's texts name the zone "UTC".
  // Set before the program runs.
  bool utc() const { return m_utc; }
  void set_utc(bool utc) { m_utc = utc; }

 protected:
  // Returns whether progress was marked, and clears the mark.
  bool take_progress() { return m_progress.exchange(false, std::memory_order_relaxed); }
  // Runs the quit handler, once, when an end was asked for and a handler is
  // set. idle() calls it first, holding no lock of its own.
  void take_quit() {
    int sig = m_quit_signal.load();
    if (!sig || !m_on_quit) return;
    std::function<void(int)> handler = std::move(m_on_quit);
    m_on_quit = nullptr;
    handler(sig);
  }

 private:
  std::atomic<bool> m_progress{true};
  std::atomic<int> m_quit_signal{0};
  std::function<void(int)> m_on_quit;
  bool m_utc = false;
};

// 18.2 Hz BIOS tick arithmetic: 1,193,182 / 65,536 ticks a second.
constexpr int64_t kPitHz = 1193182;
constexpr int64_t kUsPerDay = 86400LL * 1000000LL;

// Returns the tick count since midnight for a local time.
constexpr uint32_t ticks_since_midnight(int64_t local_us) {
  int64_t in_day = local_us % kUsPerDay;
  if (in_day < 0) in_day += kUsPerDay;
  return static_cast<uint32_t>((in_day * kPitHz) / (65536LL * 1000000LL));
}

// Returns the local time at which the given tick of the day containing
// local_us begins (rounded up to the microsecond).
constexpr int64_t tick_start_us(int64_t local_us, uint32_t tick) {
  int64_t day0 = local_us - (local_us % kUsPerDay + kUsPerDay) % kUsPerDay;
  int64_t num = static_cast<int64_t>(tick) * 65536LL * 1000000LL;
  return day0 + (num + kPitHz - 1) / kPitHz;
}

}  // namespace zt
