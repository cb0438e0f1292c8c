#pragma once
// Helpers for the serial host tests and benchmarks: a pseudo-terminal pair,
// a real-time machine that counts its wakes, so a test can wait for the
// reader or pacer thread without spinning, and a UART set up the way the
// program sets it up.
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/uart.h"

namespace zt::testing_serial {

// A pseudo-terminal pair; path is the slave's name (empty when none could
// be opened).
struct Pty {
  int master = -1, slave = -1;
  std::string path;
  Pty() {
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
  }
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  // Reads up to n bytes that arrive within the time-out.
  std::string read_master(size_t n, int timeout_ms = 3000) {
    std::string out;
    while (out.size() < n) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, timeout_ms) <= 0) break;
      char buf[64];
      ssize_t r = ::read(master, buf, std::min(sizeof buf, n - out.size()));
      if (r <= 0) break;
      out.append(buf, static_cast<size_t>(r));
    }
    return out;
  }
};

class WakeMachine : public Machine {
 public:
  int64_t now_us() const override {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void idle() override {
    std::unique_lock g(m_lock);
    uint64_t seen = m_wakes;
    m_cv.wait_for(g, std::chrono::milliseconds(55), [&] { return m_wakes != seen; });
  }
  void wake() override {
    std::lock_guard g(m_lock);
    ++m_wakes;
    m_cv.notify_all();
  }
  void wake_at(int64_t) override {}

  // Waits until pred() holds, re-checking it at every wake. Returns false
  // after the time-out. State that pred() reads must be changed before the
  // wake that announces it.
  bool wait_for(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock g(m_lock);
    while (!pred()) {
      uint64_t seen = m_wakes;
      if (!m_cv.wait_until(g, deadline, [&] { return m_wakes != seen; })) return pred();
    }
    return true;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_cv;
  uint64_t m_wakes = 0;
};

// Programs divisor and line control as the program's set-up does, with
// the received-data interrupt on, OUT2 on and the line unmasked.
inline void setup_uart(Uart8250& u, uint16_t divisor, uint8_t lcr) {
  u.out(kUartLcr, kLcrDlab);
  u.out(kUartRbr, divisor & 0xFF);
  u.out(kUartIer, divisor >> 8);
  u.out(kUartLcr, lcr);
  u.out(kUartMcr, kMcrOut2);
  u.out(kUartIer, kIerRxData);
  u.in(kUartRbr);
  u.set_irq_masked(false);
}

// The program's receive handler, reduced: reads IIR and RBR and keeps
// every byte.
struct Received {
  std::mutex lock;
  std::vector<uint8_t> bytes;
  void install(Uart8250& u) {
    u.set_interrupt_handler([this, &u] {
      if (u.in(kUartIir) & kIirRxData) {
        uint8_t b = u.in(kUartRbr);
        std::lock_guard g(lock);
        bytes.push_back(b);
      }
    });
  }
  std::vector<uint8_t> get() {
    std::lock_guard g(lock);
    return bytes;
  }
  size_t size() {
    std::lock_guard g(lock);
    return bytes.size();
  }
};

}  // namespace zt::testing_serial
