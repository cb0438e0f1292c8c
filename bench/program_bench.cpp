// The whole program as the operator runs it, on an air channel of its own:
// the time from exec to the terminal screen, CPU use while the terminal
// screen is up and nothing happens, and resident memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench/station_process.h"

namespace {

std::string own_channel() { return "air:bench" + std::to_string(getpid()); }

// Exec to the terminal screen: the banner's 18 ticks and the serial set-up's
// two settle waits of 14 ticks each (46 ticks, 2.53 s) plus the program's own time.
void BM_StartToTerminalScreen(benchmark::State& state) {
  for (auto _ : state) {
    zt::StationProcess s(own_channel());
    s.wait_for("RECV BUFF", 10);
    double at = zt::monotonic_s();
    double ms = (at - s.started()) * 1000;
    state.SetIterationTime(at - s.started());
    state.counters["start_ms"] = ms;
    state.counters["beyond_46_ticks_ms"] = ms - 46 * 65536.0 * 1000 / 1193182;
  }
}
BENCHMARK(BM_StartToTerminalScreen)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// CPU use over 10 s with the terminal screen up and nothing happening.
void BM_IdleCpuTerminalScreen(benchmark::State& state) {
  for (auto _ : state) {
    zt::StationProcess s(own_channel());
    s.wait_for("RECV BUFF", 10);
    s.drain(500);
    state.counters["cpu_percent"] = s.idle_cpu_percent(10);
    state.counters["rss_kib"] = static_cast<double>(s.rss_kib());
  }
}
BENCHMARK(BM_IdleCpuTerminalScreen)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
