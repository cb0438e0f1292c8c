// The picture server: CPU use and memory of the real program while it
// searches for a call-up on a quiet line, and a long picture read by a
// caller on the simulated line and virtual clock, its codes against the
// line rate with every pause and its cause.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/station_process.h"
#include "platform/uart.h"
#include "tests/server_rig.h"

namespace {

// The real program in VANT PIX mode with its COM2 on a quiet pty line.
void BM_IdleCpuServerSearching(benchmark::State& state) {
  for (auto _ : state) {
    zt::ServerSetup setup;
    setup.pix = "PIX\\";
    setup.log = "LOG\\";
    setup.msg = "MSG\\";
    setup.err = "ERR\\";
    zt::PtyStation r({}, [&](const std::string& dir) { zt::lay_out_server(dir, setup); });
    zt::StationProcess& s = *r.station;
    s.type("\x1b[21~\x1b[21~\x1b[21~");  // F10 three times
    if (!s.wait_for("IN VANT_PIX MODE", 5)) state.SkipWithError("the server did not start");
    s.drain(500);
    zt::count_idle(state, s, 10);
    zt::count_resident(state, s);
  }
}
BENCHMARK(BM_IdleCpuServerSearching)->Iterations(1)->Unit(benchmark::kSecond);

// One caller reads a picture of 20,000 characters (lines of 62 letters,
// figures and spaces and CR LF) at 45 and 75 baud Baudot, on the simulated
// line and the virtual clock (the program runs its ticks and waits in
// virtual time, so the rate and every gap are exact, not the machine's):
// from the first code of the reply to its last, the codes a second between
// two pauses against the line rate, each pause of more than two character
// times with its cause (the Morse identification when DTR keyed during
// it; the server's two settle waits before and after a reply, 28 ticks),
// and the longest gap between codes otherwise. The label lists the
// pauses: when they began (minutes into the reply), how long they lasted,
// what they were. The time is the real time the reply takes to simulate.
constexpr double kSettlePairUs = 2 * 14 * 65536 * 1e6 / 1193182;

void BM_ServerPictureVirtualClock(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  zt::ServerSetup setup;
  setup.baudot = true;
  setup.speed = static_cast<uint16_t>(baud);
  std::string pix;
  for (int i = 0; pix.size() < 20000; ++i)
    pix += "LINE " + std::to_string(1000 + i) + " OF THE BENCHMARK PICTURE, RYRYRYRY 599 73 QRU QSL\r\n";
  pix.resize(20000);
  setup.files["PIX/12.PIX"] = pix;
  for (auto _ : state) {
    state.PauseTiming();
    zt::ServerRig r(setup);
    r.enter();
    r.log_on();
    r.forget_sent();
    state.ResumeTiming();
    r.send("\r\n//READ#12\r\n");
    r.drain(60, 4 * 3600);  // quiet for longer than any pause of the reply
    state.PauseTiming();
    const auto sent = r.h.serial().sent();
    const auto modem = r.h.serial().modem_changes();
    if (sent.size() < pix.size()) {
      state.SkipWithError("the picture did not go out");
      return;
    }
    const double char_us = static_cast<double>(sent.front().line.char_time_us());
    // Runs of codes between pauses, and the pauses with their causes.
    struct Run {
      int64_t from, to;
      size_t codes;
    };
    std::vector<Run> runs{{sent.front().at_us, sent.front().at_us, 1}};
    std::string label;
    int identifications = 0;
    double id_pause_s = 0, longest_other_us = 0, slowest = 1e9, fastest = 0;
    for (size_t i = 1; i < sent.size(); ++i) {
      const int64_t gap = sent[i].at_us - sent[i - 1].at_us;
      if (gap > 2 * char_us) {
        bool dtr = false;
        for (const auto& m : modem)
          if (m.at_us > sent[i - 1].at_us && m.at_us < sent[i].at_us && (m.mcr & zt::kMcrDtr)) dtr = true;
        // The two settle waits (14 ticks each) before and after a reply.
        const bool settle = !dtr && std::abs(static_cast<double>(gap) - kSettlePairUs) < char_us;
        char text[96];
        std::snprintf(text, sizeof text, "%s%.2f min: %.1f s %s", label.empty() ? "" : "; ",
                      (sent[i - 1].at_us - sent.front().at_us) / 60e6, gap / 1e6,
                      dtr ? "Morse ID" : settle ? "settle waits" : "pause");
        label += text;
        if (dtr) {
          ++identifications;
          id_pause_s = std::max(id_pause_s, gap / 1e6);
        } else if (!settle) {
          longest_other_us = std::max(longest_other_us, static_cast<double>(gap));
        }
        runs.push_back({sent[i].at_us, sent[i].at_us, 1});
        continue;
      }
      longest_other_us = std::max(longest_other_us, static_cast<double>(gap));
      runs.back().to = sent[i].at_us;
      ++runs.back().codes;
    }
    for (const Run& run : runs) {
      if (run.codes < 100) continue;  // too short to give a rate
      const double rate = static_cast<double>(run.codes - 1) * 1e6 / static_cast<double>(run.to - run.from);
      slowest = std::min(slowest, rate);
      fastest = std::max(fastest, rate);
    }
    state.counters["codes"] = static_cast<double>(sent.size());
    state.counters["reply_min"] = (sent.back().at_us - sent.front().at_us) / 60e6;
    state.counters["line_codes_per_s"] = 1e6 / char_us;
    state.counters["slowest_codes_per_s"] = slowest;
    state.counters["fastest_codes_per_s"] = fastest;
    state.counters["identifications"] = identifications;
    state.counters["id_pause_s"] = id_pause_s;
    state.counters["longest_other_gap_chars"] = longest_other_us / char_us;
    state.SetLabel(label);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ServerPictureVirtualClock)->Arg(45)->Arg(75)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
