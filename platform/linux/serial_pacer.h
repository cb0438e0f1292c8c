#pragma once
// Paces the codes of a host line one at a time, as a UART's shift register
// would: each code is handed to the line, held for one character time at
// the set speed (and, where the device can tell, until its transmitter is
// really empty), then reported to the UART as gone, and the machine woken.
//
// Deadlines follow each other: a code that follows its predecessor without
// a gap (the program took the transmitter-empty bit promptly) is timed from
// the previous deadline, not from when the program noticed, so over a long
// transmission the character rate is the line rate. A code after a pause
// is timed from its own start.
//
// Construct with the UART and the machine; start() with the two device
// hooks; stop() (or the destructor) ends the thread. All of it runs in one
// helper thread; send() and set_char_time_us() may come from any thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/machine.h"
#include "platform/uart.h"

namespace zt {

class SerialPacer {
 public:
  using Clock = std::chrono::steady_clock;

  SerialPacer(Uart8250& uart, Machine& machine) : m_uart(uart), m_machine(machine) {}
  ~SerialPacer() { stop(); }
  SerialPacer(const SerialPacer&) = delete;
  SerialPacer& operator=(const SerialPacer&) = delete;

  // emit puts a code on the line (called in the pacer thread). drain, when
  // given, blocks after the character time until the device's transmitter
  // is empty (it may return at once).
  void start(std::function<void(uint8_t)> emit, std::function<void()> drain = {});
  // Ends the thread; codes not yet gone are reported gone (dropped).
  void stop();

  void set_char_time_us(int64_t us);
  // A code from the UART.
  void send(uint8_t code);

  // Returns the most codes that were ever waiting or on the line at once.
  int max_queued() const;
  // Returns the start times of the codes emitted so far (for measurements;
  // kept only after keep_times(true)).
  void keep_times(bool on);
  std::vector<Clock::time_point> emit_times() const;

 private:
  void run();

  Uart8250& m_uart;
  Machine& m_machine;
  std::function<void(uint8_t)> m_emit;
  std::function<void()> m_drain;
  mutable std::mutex m_lock;
  std::condition_variable m_cv;
  std::deque<uint8_t> m_queue;
  int64_t m_char_us = 0;
  int m_max_queued = 0;
  bool m_keep_times = false;
  std::vector<Clock::time_point> m_times;
  bool m_stop = false;
  bool m_running = false;
  std::thread m_thread;
};

}  // namespace zt
