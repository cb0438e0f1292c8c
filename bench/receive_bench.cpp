// Reception: characters a second through the receive ring, the receive
// buffer and the receive window (the program on the simulated platform);
// the latency from a byte on the serial pty to the screen and the CPU used
// on a quiet line (the real program, its COM2 on a pty pair).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "bench/station_process.h"
#include "tests/harness.h"

namespace {

// ASCII text of 60-character lines through ring, buffer and window.
void BM_ReceiveThroughRingBufferAndWindow(benchmark::State& state) {
  zt::Harness h;
  // Received characters in ASCII code (no translation table in the way).
  h.program().link.code = zt::LineCode::Ascii;
  std::string line(60, 'X');
  for (int i = 0; i < 60; i += 6) line.replace(i, 5, "RYRY ");
  line += "\r\n";
  std::string chunk;
  while (chunk.size() < 8000) chunk += line;
  int64_t chars = 0;
  for (auto _ : state) {
    h.receive(chunk);
    h.settle();
    chars += static_cast<int64_t>(chunk.size());
  }
  state.SetItemsProcessed(chars);
  state.counters["chars_per_s"] = benchmark::Counter(static_cast<double>(chars), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReceiveThroughRingBufferAndWindow)->UseRealTime()->Unit(benchmark::kMillisecond);

// From a Baudot code written on the line to its letter on the terminal.
void BM_LatencyPtyToScreen(benchmark::State& state) {
  zt::PtyStation r;
  const unsigned char ltrs = 0x1F;
  if (write(r.line, &ltrs, 1) != 1) state.SkipWithError("write failed");
  std::vector<double> ms;
  const unsigned char codes[] = {0x03, 0x19, 0x0E, 0x09, 0x01, 0x0D, 0x1A, 0x14};  // A B C D E F G H
  const char letters[] = "ABCDEFGH";
  int i = 0;
  for (auto _ : state) {
    r.station->seen().clear();
    double t0 = zt::monotonic_s();
    if (write(r.line, &codes[i % 8], 1) != 1) state.SkipWithError("write failed");
    r.station->wait_for(std::string(1, letters[i % 8]), 2);
    double dt = zt::monotonic_s() - t0;
    state.SetIterationTime(dt);
    ms.push_back(dt * 1000);
    ++i;
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_LatencyPtyToScreen)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// CPU over 10 s with the receiver running on a quiet line.
void BM_IdleCpuQuietLine(benchmark::State& state) {
  for (auto _ : state) {
    zt::PtyStation r;
    state.counters["cpu_percent"] = r.station->idle_cpu_percent(10);
  }
}
BENCHMARK(BM_IdleCpuQuietLine)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
