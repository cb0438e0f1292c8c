// The tuning display's cost in the real program: CPU and the bytes sent to
// the terminal a second while it receives a 48 kHz recording on the wav:
// target, at 80 x 25 (no display: the baseline) and with the display at
// 80 x 32 and 200 x 60, for a recording of noise alone (nothing received,
// as a quiet band) and one with a signal 10 dB over the noise (text coming
// in, the status changing). And its two parts alone: the spectrum tap on
// a second of 48 kHz audio, and one draw of the terminal rendering with a
// new row of waterfall at 200 x 60.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/modem_signals.h"
#include "bench/station_process.h"
#include "platform/linux/term_tuning.h"
#include "platform/tuning/spectrum_tap.h"

namespace {

using zt::bench::BenchDir;
using zt::bench::make_signal;
using zt::bench::Signal;

// Args: rows, columns, 1 for a signal (0: noise alone).
void BM_TuningDisplayCpuAndBytes(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0)), cols = static_cast<int>(state.range(1));
  const bool signal = state.range(2) != 0;
  BenchDir dir;
  // About 25 s of audio either way.
  Signal sig = signal ? make_signal({.chars = 140, .snr_db = 10, .seed = 902, .rate = 48000}, dir.path, "rx")
                      : make_signal({.chars = 1, .snr_db = 10, .seed = 903, .quiet_s = 25, .rate = 48000},
                                    dir.path, "rx");
  double cpu_pct = 0, bytes_per_s = 0;
  for (auto _ : state) {
    zt::StationProcess station("wav:" + sig.path + "," + dir.path + "/out.wav", "", {}, rows, cols);
    station.wait_for("RECV BUFF", 10);
    const double settle = zt::monotonic_s();
    while (zt::monotonic_s() - settle < 2) station.drain(100);
    const size_t bytes0 = station.seen().size();
    const double cpu0 = station.cpu_s(), t0 = zt::monotonic_s();
    while (zt::monotonic_s() - t0 < 10) station.drain(100);
    const double wall = zt::monotonic_s() - t0;
    cpu_pct = 100 * (station.cpu_s() - cpu0) / wall;
    bytes_per_s = static_cast<double>(station.seen().size() - bytes0) / wall;
  }
  state.counters["core_pct"] = cpu_pct;
  state.counters["bytes_per_s"] = bytes_per_s;
}
BENCHMARK(BM_TuningDisplayCpuAndBytes)
    ->ArgNames({"rows", "cols", "signal"})
    ->Args({25, 80, 0})
    ->Args({32, 80, 0})
    ->Args({60, 200, 0})
    ->Args({25, 80, 1})
    ->Args({32, 80, 1})
    ->Args({60, 200, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// CPU time for one second of 48 kHz noise through the tap (eight lines).
void BM_SpectrumTapSecondOf48kHz(benchmark::State& state) {
  std::mt19937 rng(5);
  std::normal_distribution<float> noise(0, 0.1f);
  std::vector<float> x(48000);
  for (float& v : x) v = noise(rng);
  zt::tuning::SpectrumTap tap(48000, {}, zt::tuning::kBins);
  int lines = 0;
  for (auto _ : state) {
    for (size_t at = 0; at < x.size(); at += 480)
      tap.feed(x.data() + at, 480, [&](const uint8_t*, int) { ++lines; });
  }
  // The time of an iteration is that of a second of audio: 1 ms is 0.1 %
  // of a core in real time.
  state.counters["lines_per_s_of_audio"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SpectrumTapSecondOf48kHz)->Unit(benchmark::kMillisecond);

struct Quiet : zt::tuning::TuningSource {
  void retune(double) override {}
};

// One draw at 200 x 60 after a new pair of noise lines: the waterfall
// scrolled by a row and the new row drawn.
void BM_TermTuningDrawNewRow200x60(benchmark::State& state) {
  zt::tuning::TuningModel model;
  Quiet source;
  model.attach(&source);
  zt::TermTuning view(model, zt::ColourDepth::Cube256);
  zt::tuning::SpectrumTap tap(8000, model.span(), zt::tuning::kBins);
  std::mt19937 rng(6);
  std::normal_distribution<float> noise(0, 0.1f);
  std::vector<float> x(2000);  // two lines
  auto two_lines = [&] {
    for (float& v : x) v = noise(rng);
    tap.feed(x.data(), x.size(), [&](const uint8_t* levels, int bins) {
      zt::tuning::Line line{};
      std::copy(levels, levels + bins, line.begin());
      model.push(line, zt::tuning::Status{2125, 2295, -99, zt::tuning::AfcState::Searching, false});
    });
  };
  std::string out;
  int64_t now = 0;
  for (int i = 0; i < 70; ++i) {  // the waterfall full
    two_lines();
    view.draw(out, 60, 200, now += 1000000);
  }
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    two_lines();
    out.clear();
    state.ResumeTiming();
    view.draw(out, 60, 200, now += 1000000);
    bytes += out.size();
  }
  state.counters["bytes_per_row"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TermTuningDrawNewRow200x60)->Unit(benchmark::kMicrosecond);

}  // namespace
