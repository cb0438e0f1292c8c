// The tty backend on a pseudo-terminal: the character rate of a long
// transmission against the line rate (start + data + stop bits at the set
// speed), measured where the far end reads the codes, and the latency from
// a byte written on the far end to the receive handler running.
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/linux/serial_device.h"
#include "tests/serial_test_util.h"

namespace zt {
namespace {

using Clock = std::chrono::steady_clock;
using testing_serial::Pty;
using testing_serial::setup_uart;
using testing_serial::WakeMachine;

// Sends `count` Baudot codes back to back, the program's way (wait for LSR
// A UART on COM2 with a serial device on a pty pair, set up for Baudot at
// a divisor.
struct PtyLine {
  Pty pty;
  WakeMachine machine;
  Uart8250 uart{0x2F8};
  SerialDevice dev{pty.path, uart, machine};
  // Returns false (and marks the benchmark skipped) when the pty won't open.
  bool open(benchmark::State& state, uint16_t divisor) {
    if (!dev.open().empty()) {
      state.SkipWithError("cannot open the pty");
      return false;
    }
    uart.attach(&dev);
    setup_uart(uart, divisor, 0x04);
    return true;
  }
};

// bit 6, write THR), and times their arrival on the master side.
void BM_TransmitRate(benchmark::State& state) {
  const uint16_t divisor = static_cast<uint16_t>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  for (auto _ : state) {
    PtyLine line;
    if (!line.open(state, divisor)) return;
    Pty& pty = line.pty;
    Uart8250& uart = line.uart;
    WakeMachine& machine = line.machine;
    SerialDevice& dev = line.dev;
    std::vector<Clock::time_point> arrivals;
    std::thread reader([&] {
      while (static_cast<int>(arrivals.size()) < count) {
        pollfd p{pty.master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) return;
        char buf[64];
        ssize_t n = read(pty.master, buf, sizeof buf);
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i) arrivals.push_back(Clock::now());
      }
    });
    for (int i = 0; i < count; ++i) {
      machine.wait_for([&] { return uart.in(kUartLsr) & kLsrTxEmpty; });
      uart.out(kUartRbr, static_cast<uint8_t>(i & 0x1F));
    }
    reader.join();
    if (static_cast<int>(arrivals.size()) < count) {
      state.SkipWithError("codes missing");
      return;
    }
    double seconds = std::chrono::duration<double>(arrivals.back() - arrivals.front()).count();
    double rate = (count - 1) / seconds;
    double line_rate = 1e6 / uart.line().char_time_us();
    state.counters["baud"] = uart.line().baud;
    state.counters["chars_per_s"] = rate;
    state.counters["line_chars_per_s"] = line_rate;
    state.counters["error_pct"] = 100.0 * (rate - line_rate) / line_rate;
    state.counters["max_queued"] = dev.pacer().max_queued();
  }
}
// 45 baud (divisor 2,560) and 75 baud (1,536): about 10 s of codes each.
BENCHMARK(BM_TransmitRate)->Args({2560, 60})->Args({1536, 100})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Latency from a byte written on the master to the handler running.
void BM_ReceiveLatency(benchmark::State& state) {
  PtyLine line;
  if (!line.open(state, 2560)) return;
  Pty& pty = line.pty;
  Uart8250& uart = line.uart;
  WakeMachine& machine = line.machine;
  std::atomic<int64_t> handled_ns{0};
  std::atomic<int> handled{0};
  uart.set_interrupt_handler([&] {
    if (uart.in(kUartIir) & kIirRxData) {
      uart.in(kUartRbr);
      handled_ns = Clock::now().time_since_epoch().count();
      ++handled;
    }
  });
  std::vector<double> us;
  for (auto _ : state) {
    int before = handled;
    char b = 0x03;
    int64_t sent = Clock::now().time_since_epoch().count();
    if (write(pty.master, &b, 1) != 1) break;
    machine.wait_for([&] { return handled != before; });
    us.push_back((handled_ns - sent) / 1000.0);
  }
  std::sort(us.begin(), us.end());
  if (!us.empty()) {
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["max_us"] = us.back();
  }
}
BENCHMARK(BM_ReceiveLatency)->Iterations(500)->UseRealTime();

}  // namespace
}  // namespace zt
