// The sound-card modem's demodulator against its goals, the ideal
// noncoherent FSK receiver and minimodem, on generated signals: 45.45
// baud, 170 Hz shift, random letters, white Gaussian noise at a
// signal-to-noise ratio in 3 kHz, fixed seeds, 2,000 characters a point
// (5,000 on the error-rate curve).
// minimodem's figures come from the same files in the same run when it is
// installed (bench/setup_modem_bench.sh); otherwise they read -1.
//
//   build/zephtron_bench --benchmark_filter=Modem
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "bench/modem_signals.h"
#include "platform/modem/demodulator.h"
#include "platform/modem/modulator.h"
#include "platform/linux/wav_file.h"

namespace {

using namespace zt::bench;

// Reports ours, the ideal and minimodem's character error rates for a file.
void report(benchmark::State& state, const Signal& sig, double ideal, size_t skip = 0) {
  Decoded ours = decode_ours(sig.path);
  state.counters["ours_pct"] = char_error_pct(sig.codes, ours.codes, skip);
  if (ideal >= 0) state.counters["ideal_pct"] = ideal;
  bool ran = false;
  std::vector<uint8_t> mm = decode_minimodem(sig.path, &ran);
  state.counters["minimodem_pct"] = ran ? char_error_pct(sig.codes, mm, skip) : -1;
}

// Character errors against the signal-to-noise ratio.
void BM_ModemCharErrors(benchmark::State& state) {
  BenchDir dir;
  double snr = static_cast<double>(state.range(0));
  for (auto _ : state) {
    Signal sig = make_signal({.chars = 5000, .snr_db = snr, .seed = 100 + static_cast<uint64_t>(-snr)}, dir.path, "snr");
    report(state, sig, ideal_cer_pct(snr));
  }
}
BENCHMARK(BM_ModemCharErrors)->Arg(-4)->Arg(-6)->Arg(-8)->Arg(-10)->Iterations(1)->Unit(benchmark::kSecond);

// A signal off the set tones at +3 dB: errors after the first two seconds
// (the time the frequency control has to find it), over the whole signal,
// and when the measured mark came within 3 Hz of the signal's for good.
void BM_ModemMistuned(benchmark::State& state) {
  BenchDir dir;
  double offset = static_cast<double>(state.range(0));
  for (auto _ : state) {
    Signal sig = make_signal({.snr_db = 3, .seed = 300, .offset_hz = offset}, dir.path, "mistuned");
    size_t skip = static_cast<size_t>(std::count_if(sig.stop_ends.begin(), sig.stop_ends.end(),
                                                    [](double t) { return t <= 2.0; }));
    report(state, sig, -1, skip);
    state.counters["ours_whole_pct"] = char_error_pct(sig.codes, decode_ours(sig.path).codes);
    zt::modem::Demodulator demod(kBenchRate, {}, {});
    double captured = 0;
    const size_t block = kBenchRate / 100;
    for (size_t i = 0; i < sig.samples.size(); i += block) {
      demod.feed(sig.samples.data() + i, std::min(block, sig.samples.size() - i), {});
      zt::modem::TuneReport t = demod.tune();
      if (!t.locked || std::abs(t.mark_hz - (2125 + offset)) > 3) captured = static_cast<double>(i + block) / kBenchRate;
    }
    state.counters["capture_s"] = captured;
  }
}
BENCHMARK(BM_ModemMistuned)->Arg(-100)->Arg(-40)->Arg(40)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

// A signal sent 2 % fast or slow, at +3 dB and at -6 dB.
void BM_ModemBaudError(benchmark::State& state) {
  BenchDir dir;
  double error = state.range(0) / 100.0, snr = static_cast<double>(state.range(1));
  for (auto _ : state) {
    Signal sig = make_signal({.snr_db = snr, .seed = 400, .baud_error = error}, dir.path, "baud");
    report(state, sig, ideal_cer_pct(snr));
  }
}
BENCHMARK(BM_ModemBaudError)->Args({-2, 3})->Args({2, 3})->Args({-2, -6})->Args({2, -6})->Iterations(1)->Unit(benchmark::kSecond);

// One tone 10 dB below the other at +6 dB.
void BM_ModemSelectiveFade(benchmark::State& state) {
  BenchDir dir;
  bool mark_weak = state.range(0) == 0;
  for (auto _ : state) {
    SignalPlan plan{.snr_db = 6, .seed = 500};
    (mark_weak ? plan.mark_gain_db : plan.space_gain_db) = -10;
    Signal sig = make_signal(plan, dir.path, "fade");
    report(state, sig, -1);
  }
  state.SetLabel(mark_weak ? "mark 10 dB down" : "space 10 dB down");
}
BENCHMARK(BM_ModemSelectiveFade)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// A minute of pure noise: characters printed.
void BM_ModemSquelchNoise(benchmark::State& state) {
  BenchDir dir;
  for (auto _ : state) {
    Signal sig = make_signal({.chars = 0, .snr_db = 0, .seed = 600 + static_cast<uint64_t>(state.range(0)),
                              .lead_s = 0, .tail_s = 0, .quiet_s = 60},
                             dir.path, "noise");
    state.counters["ours_chars"] = static_cast<double>(decode_ours(sig.path).codes.size());
    bool ran = false;
    std::vector<uint8_t> mm = decode_minimodem(sig.path, &ran);
    state.counters["minimodem_chars"] = ran ? static_cast<double>(mm.size()) : -1;
  }
}
BENCHMARK(BM_ModemSquelchNoise)->DenseRange(1, 3)->Iterations(1)->Unit(benchmark::kSecond);

// A hundred bursts of 20 characters, each after 5 s of noise, with or
// without a lead-in of mark: the characters wrong or missing in a burst
// (the worst burst and the mean), those of them in its first two
// characters (the squelch opening), and characters printed in the noise
// between (not the LTRS handed on as the squelch shuts after a burst
// whose last shift, in error, was FIGS).
void BM_ModemSquelchOpens(benchmark::State& state) {
  BenchDir dir;
  double snr = static_cast<double>(state.range(0)), lead = state.range(1) / 1000.0;
  const int chars = 20;
  for (auto _ : state) {
    Signal sig = make_signal({.chars = chars, .snr_db = snr, .seed = 700, .lead_s = lead, .tail_s = 0, .quiet_s = 5,
                              .bursts = 100},
                             dir.path, "bursts");
    Decoded ours = decode_ours(sig.path);
    const double char_s = zt::modem::LineFormat{}.char_bits() / 45.45;
    double worst = 0, errors = 0, opening = 0;
    int false_chars = 0;
    for (size_t b = 0; b < sig.burst_starts.size(); ++b) {
      double from = sig.burst_starts[b], to = sig.stop_ends[(b + 1) * chars - 1] + char_s;
      double next = b + 1 < sig.burst_starts.size() ? sig.burst_starts[b + 1] : 1e9;
      std::vector<uint8_t> heard;
      for (size_t i = 0; i < ours.at.size(); ++i) {
        double t = static_cast<double>(ours.at[i]) / kBenchRate;
        if (t > from && t <= to) heard.push_back(ours.codes[i]);
        else if (t > to && t <= next && ours.codes[i] != 0x1F && ours.codes[i] != 0x1B) ++false_chars;
      }
      std::vector<uint8_t> sent(sig.codes.begin() + b * chars, sig.codes.begin() + (b + 1) * chars);
      double e = char_error_pct(sent, heard) * chars / 100;
      worst = std::max(worst, e);
      errors += e;
      opening += e - char_error_pct(sent, heard, 2) * (chars - 2) / 100;
    }
    state.counters["worst_errors"] = worst;
    state.counters["mean_errors"] = errors / sig.burst_starts.size();
    state.counters["opening_errors"] = opening / sig.burst_starts.size();
    state.counters["false_chars"] = false_chars;
  }
}
BENCHMARK(BM_ModemSquelchOpens)->Args({10, 0})->Args({0, 0})->Args({-6, 0})->Args({10, 200})->Args({0, 200})->Args({-6, 200})->Iterations(1)->Unit(benchmark::kSecond);

// Decoding a minute of 48 kHz audio at -6 dB: the share of one core it
// takes in real time, and the delay from a character's last stop bit to
// its delivery, in character times (10 ms blocks, as a sound card; the
// first characters wait for the squelch).
void BM_ModemCost(benchmark::State& state) {
  BenchDir dir;
  Signal sig = make_signal({.chars = 360, .snr_db = -6, .seed = 800, .rate = 48000}, dir.path, "cost");
  const double seconds = static_cast<double>(sig.samples.size()) / 48000;
  std::vector<double> delays;
  for (auto _ : state) {
    delays.clear();
    zt::modem::Demodulator demod(48000, {}, {});
    size_t next = 0;
    const size_t block = 480;
    for (size_t i = 0; i < sig.samples.size(); i += block) {
      size_t n = std::min(block, sig.samples.size() - i);
      demod.feed(sig.samples.data() + i, n, [&](uint8_t, bool) {
        // The n-th character delivered is the n-th sent (the few errors at
        // this ratio are wrong codes, not lost ones).
        double now = static_cast<double>(i + n) / 48000;
        if (next < sig.stop_ends.size()) delays.push_back(now - sig.stop_ends[next++]);
      });
    }
  }
  // Time taken over audio time, in per cent.
  state.counters["core_pct"] =
      benchmark::Counter(seconds * state.iterations() / 100, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  const double char_s = zt::modem::LineFormat{}.char_bits() / 45.45;
  std::sort(delays.begin(), delays.end());
  if (!delays.empty()) {
    state.counters["delay_median_chars"] = delays[delays.size() / 2] / char_s;
    state.counters["delay_max_chars"] = delays.back() / char_s;
  }
}
BENCHMARK(BM_ModemCost)->Unit(benchmark::kMillisecond);

}  // namespace
