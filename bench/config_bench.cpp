// The configuration screens: CPU use while screen 1 is open and the
// terminal unit's line (a pty pair) is quiet.
#include <benchmark/benchmark.h>

#include "bench/station_process.h"

namespace {

void BM_IdleCpuConfigScreen(benchmark::State& state) {
  for (auto _ : state) {
    zt::PtyStation r;
    zt::StationProcess& s = *r.station;
    s.type("\x1b[1;5P");  // Ctrl-F1 as xterm sends it
    if (!s.wait_for("SCREEN # 1", 5)) state.SkipWithError("the configuration screen did not open");
    s.drain(500);
    zt::count_idle(state, s, 10);
    zt::count_resident(state, s);
  }
}
BENCHMARK(BM_IdleCpuConfigScreen)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
