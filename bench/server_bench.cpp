// The picture server: CPU use of the real program while it searches for a
// call-up on a quiet line, and one whole caller session on the simulated
// line and virtual clock, its codes against the line rate.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "bench/station_process.h"
#include "tests/server_rig.h"

namespace {

// The real program in VANT PIX mode with its COM2 on a quiet pty line.
void BM_IdleCpuServerSearching(benchmark::State& state) {
  for (auto _ : state) {
    int line = -1, slave = -1;
    char name[64];
    openpty(&line, &slave, name, nullptr, nullptr);
    zt::ServerSetup setup;
    setup.pix = "PIX\\";
    setup.log = "LOG\\";
    setup.msg = "MSG\\";
    setup.err = "ERR\\";
    {
      zt::StationProcess s(name, "", [&](const std::string& dir) { zt::lay_out_server(dir, setup); });
      s.wait_for("RECV BUFF", 10);
      s.drain(300);
      s.type("\x1b[21~\x1b[21~\x1b[21~");  // F10 three times
      if (!s.wait_for("IN VANT_PIX MODE", 5)) state.SkipWithError("the server did not start");
      s.drain(500);
      state.counters["cpu_percent"] = s.idle_cpu_percent(10);
      state.counters["rss_kib"] = static_cast<double>(s.rss_kib());
    }
    close(line);
    close(slave);
  }
}
BENCHMARK(BM_IdleCpuServerSearching)->Iterations(1)->Unit(benchmark::kSecond);

// One session from call-up to log-off at 75 baud Baudot (10 codes a second
// on the line): welcome, log-on, a picture, //DISK, //EXIT. The counters
// are the session's virtual length from its first code to its last, the
// codes sent, their rate while the server sends against the line's, and
// the longest gap inside a reply; the time is the real time it takes.
void BM_ServerSessionVirtualClock(benchmark::State& state) {
  zt::ServerSetup setup;
  setup.baudot = true;
  setup.speed = 75;
  std::string pix;
  for (int i = 0; i < 20; ++i) pix += "A LINE OF THE BENCHMARK PICTURE\r\n";
  setup.files["PIX/12.PIX"] = pix;
  for (auto _ : state) {
    state.PauseTiming();
    zt::ServerRig r(setup);
    r.enter();
    r.forget_sent();
    state.ResumeTiming();
    r.log_on();
    r.command("//READ#12");
    r.command("//DISK");
    r.command("//EXIT");
    state.PauseTiming();
    auto sent = r.h.serial().sent();
    // The replies are runs of codes with no gap of a second or more between
    // them (the settle and key-up waits separate them).
    int64_t sending_us = 0, longest_gap = 0;
    int gaps = 0;
    for (size_t i = 1; i < sent.size(); ++i) {
      int64_t gap = sent[i].at_us - sent[i - 1].at_us;
      if (gap >= 1000000) continue;
      sending_us += gap;
      ++gaps;
      longest_gap = std::max(longest_gap, gap);
    }
    state.counters["session_s"] = sent.empty() ? 0 : (sent.back().at_us - sent.front().at_us) / 1e6;
    state.counters["codes"] = static_cast<double>(sent.size());
    state.counters["line_codes_per_s"] = 10;
    state.counters["sent_codes_per_s"] = sending_us ? gaps * 1e6 / sending_us : 0;
    state.counters["longest_gap_ms"] = longest_gap / 1000.0;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ServerSessionVirtualClock)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
