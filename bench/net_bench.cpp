// The network line, rfc2217:// through the real ser2net on the loopback
// with a pty as its device: a received code's delay from the device to the
// receive handler (against BM_ReceiveLatency, the pty alone) and to its
// letter on the terminal in the real program (against
// BM_LatencyPtyToScreen); the character rate of a long transmission as the
// device receives it, against the line rate; and the program's CPU on a
// quiet network line and while the link is down and tried again.
#include <poll.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bench/station_process.h"
#include "config/net_target.h"
#include "platform/linux/net_line.h"
#include "tests/ser2net_peer.h"
#include "tests/serial_test_util.h"

namespace zt {
namespace {

using Clock = std::chrono::steady_clock;
using testing_net::Ser2net;
using testing_serial::setup_uart;
using testing_serial::WakeMachine;

// A UART on COM2 with the network line to ser2net, set up for Baudot at a
// divisor and connected.
struct NetUnit {
  std::unique_ptr<Ser2net> server;
  WakeMachine machine;
  Uart8250 uart{0x2F8};
  std::unique_ptr<NetLine> line;
  // Returns false (and marks the benchmark skipped) when there is no ser2net.
  bool open(benchmark::State& state, uint16_t divisor, bool chardelay = true) {
    if (!Ser2net::available()) {
      state.SkipWithError("ser2net is not installed");
      return false;
    }
    server = std::make_unique<Ser2net>(chardelay);
    line = std::make_unique<NetLine>(net_target(server->target()), uart, machine);
    uart.attach(line.get());
    setup_uart(uart, divisor, kLcrStopBits);
    line->open();
    // Set up once ser2net has the 2 stop bits it takes for 1.5 (after the
    // half second the program waits for an answer to 1.5).
    bool ready = machine.wait_for([&] { return line->connected(); });
    for (int i = 0; ready && i < 100 && !server->line().two_stop; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!ready || !server->line().two_stop) {
      state.SkipWithError("ser2net did not take the connection");
      return false;
    }
    return true;
  }
  ~NetUnit() {
    if (line) uart.attach(nullptr);
    line.reset();
  }
};

// A byte written on the device to the receive handler running; argument 1:
// ser2net as installed, 0: with its chardelay off.
void BM_NetReceiveLatency(benchmark::State& state) {
  NetUnit unit;
  if (!unit.open(state, 2560, state.range(0) != 0)) return;
  std::atomic<int64_t> handled_ns{0};
  std::atomic<int> handled{0};
  unit.uart.set_interrupt_handler([&] {
    if (unit.uart.in(kUartIir) & kIirRxData) {
      unit.uart.in(kUartRbr);
      handled_ns = Clock::now().time_since_epoch().count();
      ++handled;
    }
  });
  std::vector<double> us;
  for (auto _ : state) {
    int before = handled;
    char b = 0x03;
    int64_t sent = Clock::now().time_since_epoch().count();
    if (write(unit.server->device().master, &b, 1) != 1) break;
    if (!unit.machine.wait_for([&] { return handled != before; })) break;
    us.push_back((handled_ns - sent) / 1000.0);
  }
  std::sort(us.begin(), us.end());
  if (!us.empty()) {
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["max_us"] = us.back();
  }
}
BENCHMARK(BM_NetReceiveLatency)->Arg(1)->Arg(0)->Iterations(500)->UseRealTime();

// Codes sent back to back the program's way (wait for LSR bit 6, write
// THR), timed as the device receives them.
void BM_NetTransmitRate(benchmark::State& state) {
  const uint16_t divisor = static_cast<uint16_t>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  for (auto _ : state) {
    NetUnit unit;
    if (!unit.open(state, divisor)) return;
    int master = unit.server->device().master;
    std::vector<Clock::time_point> arrivals;
    std::thread reader([&] {
      while (static_cast<int>(arrivals.size()) < count) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) return;
        char buf[64];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i) arrivals.push_back(Clock::now());
      }
    });
    for (int i = 0; i < count; ++i) {
      unit.machine.wait_for([&] { return unit.uart.in(kUartLsr) & kLsrTxEmpty; });
      unit.uart.out(kUartRbr, static_cast<uint8_t>(i & 0x1F));
    }
    reader.join();
    if (static_cast<int>(arrivals.size()) < count) {
      state.SkipWithError("codes missing");
      return;
    }
    double seconds = std::chrono::duration<double>(arrivals.back() - arrivals.front()).count();
    double rate = (count - 1) / seconds;
    double line_rate = 1e6 / unit.uart.line().char_time_us();
    std::vector<double> gaps;
    for (size_t i = 1; i < arrivals.size(); ++i)
      gaps.push_back(std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
    std::sort(gaps.begin(), gaps.end());
    state.counters["baud"] = unit.uart.line().baud;
    state.counters["chars_per_s"] = rate;
    state.counters["line_chars_per_s"] = line_rate;
    state.counters["error_pct"] = 100.0 * (rate - line_rate) / line_rate;
    state.counters["max_gap_ms"] = gaps.back();
    state.counters["max_queued"] = unit.line->pacer().max_queued();
  }
}
// 45 baud (divisor 2,560) and 75 baud (1,536): about 10 s of codes each.
BENCHMARK(BM_NetTransmitRate)
    ->Args({2560, 60})
    ->Args({1536, 100})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The real program with COM2 on ser2net, at the terminal screen.
struct NetStation {
  std::unique_ptr<Ser2net> server;
  std::unique_ptr<StationProcess> station;
  bool start(benchmark::State& state, const std::string& com2 = {}, bool chardelay = true) {
    if (!Ser2net::available()) {
      state.SkipWithError("ser2net is not installed");
      return false;
    }
    server = std::make_unique<Ser2net>(chardelay);
    station = std::make_unique<StationProcess>(com2.empty() ? server->target() : com2);
    if (!station->wait_for("RECV BUFF", 10)) {
      state.SkipWithError("the program did not start");
      return false;
    }
    station->drain(300);
    return true;
  }
  ~NetStation() { station.reset(); }  // the program ends before ser2net
};

// A Baudot code written on ser2net's device to its letter on the terminal
// (argument as for BM_NetReceiveLatency), the codes at the line rate of
// 75 baud (100 ms apart), each waited for in its cell of the screen.
void BM_LatencyNetToScreen(benchmark::State& state) {
  NetStation r;
  if (!r.start(state, {}, state.range(0) != 0)) return;
  time_letters_to_screen(state, *r.station, r.server->device().master);
}
BENCHMARK(BM_LatencyNetToScreen)->Arg(1)->Arg(0)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// CPU over 10 s on a quiet network line, and with nothing listening on the
// port (the link tried again and again).
void BM_IdleCpuNetLine(benchmark::State& state) {
  for (auto _ : state) {
    NetStation r;
    std::string down = "rfc2217://127.0.0.1:" + std::to_string(testing_net::free_loopback_port());
    if (!r.start(state, state.range(0) ? "" : down)) return;
    count_idle(state, *r.station, 10);
  }
}
BENCHMARK(BM_IdleCpuNetLine)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zt
