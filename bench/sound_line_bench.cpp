// The sound-card terminal unit's backend in real time: the CPU the whole
// program uses while it receives a recording on the wav: target (capture
// and playback threads, the demodulator, the program), and the time from
// a character's last stop bit to its code at the UART through the capture
// thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

#include "bench/modem_signals.h"
#include "bench/station_process.h"
#include "platform/linux/sound_open.h"
#include "platform/uart.h"
#include "tests/serial_test_util.h"

namespace {

using zt::bench::BenchDir;
using zt::bench::make_signal;
using zt::bench::Signal;

// The program on wav:IN,OUT receiving 45.45-baud Baudot at 48 kHz with
// noise; its line is at its start-up speed, which costs the decoder the
// same whatever it makes of the signal.
void BM_SoundCardProgramCpuReceiving(benchmark::State& state) {
  BenchDir dir;
  Signal sig = make_signal({.chars = 120, .snr_db = 10, .seed = 900, .rate = 48000}, dir.path, "rx");
  double pct = 0;
  for (auto _ : state) {
    zt::StationProcess station("wav:" + sig.path + "," + dir.path + "/out.wav");
    station.wait_for("RECV BUFF", 10);
    double cpu0 = station.cpu_s(), t0 = zt::monotonic_s();
    while (zt::monotonic_s() - t0 < 8) station.drain(200);
    pct = 100 * (station.cpu_s() - cpu0) / (zt::monotonic_s() - t0);
  }
  state.counters["core_pct"] = pct;
}
BENCHMARK(BM_SoundCardProgramCpuReceiving)->Iterations(1)->Unit(benchmark::kSecond);

// From each character's last stop bit in the file to its code at the UART,
// through the wav: line's capture thread (10 ms periods), in real time.
void BM_SoundLineLatency(benchmark::State& state) {
  BenchDir dir;
  Signal sig = make_signal({.chars = 40, .snr_db = 20, .seed = 901, .rate = 48000}, dir.path, "lat");
  std::vector<double> delays;
  for (auto _ : state) {
    zt::testing_serial::WakeMachine machine;
    zt::Uart8250 uart(0x2F8);
    std::mutex lock;
    std::vector<double> at;
    using Clock = std::chrono::steady_clock;
    Clock::time_point start;
    uart.set_interrupt_handler([&] {
      if (!(uart.in(zt::kUartIir) & zt::kIirRxData)) return;
      uart.in(zt::kUartRbr);
      std::lock_guard g(lock);
      at.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    });
    std::string error;
    auto line = zt::open_wav_line(sig.path, uart, machine, {}, &error);
    if (!line) {
      state.SkipWithError(error.c_str());
      return;
    }
    uart.attach(line.get());
    // The recording starts as the UART listens (OUT2 up).
    start = Clock::now();
    zt::testing_serial::setup_uart(uart, 2560, zt::kLcrStopBits);
    machine.wait_for([&] {
      std::lock_guard g(lock);
      return at.size() >= sig.codes.size();
    }, std::chrono::seconds(30));
    uart.attach(nullptr);
    std::lock_guard g(lock);
    for (size_t i = 0; i < at.size() && i < sig.stop_ends.size(); ++i) delays.push_back(at[i] - sig.stop_ends[i]);
  }
  std::sort(delays.begin(), delays.end());
  const double char_s = zt::modem::LineFormat{}.char_bits() / 45.45;
  state.counters["median_ms"] = delays.empty() ? 0 : 1000 * delays[delays.size() / 2];
  state.counters["max_ms"] = delays.empty() ? 0 : 1000 * delays.back();
  state.counters["max_chars"] = delays.empty() ? 0 : delays.back() / char_s;
}
BENCHMARK(BM_SoundLineLatency)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
