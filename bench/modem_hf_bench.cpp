// The sound-card modem's demodulator on HF channels, beside minimodem in
// the same run (bench/setup_modem_bench.sh installs it), on generated
// signals: 45.45 baud, 170 Hz shift, mixed letters and figures with their
// shift codes, scored as printed text by edit distance (our codes through
// a receiver that unshifts on a space, as the program's; minimodem's text
// as it prints it). Noise is white, its signal-to-noise ratio in 3 kHz
// that of the signal at its full level. fldigi's figures for the fading
// rows were measured once (see bench/README.md) and are given beside them.
//
//   build/zephtron_bench --benchmark_filter=ModemHf
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench/hf_channel.h"
#include "bench/modem_signals.h"
#include "bench/modem_text.h"
#include "platform/linux/wav_file.h"
#include "platform/modem/demodulator.h"

namespace {

using namespace zt::bench;

constexpr int kTextChars = 3000;

// The text error rates of ours and minimodem for a signal: each mean over
// the seeds, with the lowest and highest.
struct Spread {
  double sum = 0, low = 1e9, high = -1;
  int n = 0;
  void add(double x) {
    sum += x;
    low = std::min(low, x);
    high = std::max(high, x);
    ++n;
  }
  void report(benchmark::State& state, const std::string& name) const {
    state.counters[name + "_pct"] = n ? sum / n : -1;
    if (n > 1) {
      state.counters[name + "_min"] = low;
      state.counters[name + "_max"] = high;
    }
  }
};

// Makes the signal of a random text (one seed) as the plan says and scores
// both decoders on it.
void score(SignalPlan plan, uint64_t seed, int chars, const BenchDir& dir, Spread* ours, Spread* mm) {
  std::string text = random_text(chars, seed);
  plan.seed = seed;
  plan.codes = text_to_baudot(text);
  Signal sig = make_signal(plan, dir.path, "hf");
  ours->add(text_error_pct(text, baudot_to_text(decode_ours(sig.path).codes)));
  bool ran = false;
  std::string theirs = minimodem_text(sig.path, &ran);
  if (ran) mm->add(text_error_pct(text, theirs));
}

// fldigi 4.1.23's text error rate on the same channels, measured once on
// signals like these (bench/README.md), or -1.
double fldigi_pct(const FadingProfile& p, double snr) {
  struct Anchor {
    const char* profile;
    double at10, at20;
  };
  static const Anchor kAnchors[] = {{"moderate", 2.4, 1.4}, {"poor", 4.1, 4.0}, {"selective", 4.2, 3.3},
                                    {"flutter", -1, 14.7}};
  for (const Anchor& a : kAnchors)
    if (std::string(a.profile) == p.name) return snr >= 20 ? a.at20 : a.at10;
  return -1;
}

// Text errors on the two-path fading channels at 10 and 20 dB: four seeds
// of 3,000 characters a row.
void BM_ModemHfFading(benchmark::State& state) {
  const FadingProfile& profile = kFadingProfiles[state.range(0)];
  const double snr = static_cast<double>(state.range(1));
  BenchDir dir;
  Spread ours, mm;
  for (auto _ : state)
    for (uint64_t seed = 1; seed <= 4; ++seed) score({.snr_db = snr, .fading = &profile}, seed, kTextChars, dir, &ours, &mm);
  ours.report(state, "ours");
  mm.report(state, "minimodem");
  state.counters["fldigi_pct"] = fldigi_pct(profile, snr);
  state.SetLabel(std::string(profile.name) + " (" + std::to_string(profile.delay_ms).substr(0, 3) + " ms, " +
                 std::to_string(profile.spread_hz).substr(0, 4) + " Hz)");
}
BENCHMARK(BM_ModemHfFading)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {10, 20}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Steps of level at +20 dB: every 3.1 s the signal falls by the step and
// rises again 3.1 s later (in the middle of characters), both tones or one
// alone; 1,500 characters (about 50 steps each way). Characters lost or
// wrong, as printed.
void BM_ModemHfLevelStep(benchmark::State& state) {
  const double step = static_cast<double>(state.range(0));
  const char tones = "bms"[state.range(1)];
  BenchDir dir;
  Spread ours, mm;
  const int chars = 1500;
  for (auto _ : state)
    score({.snr_db = 20, .step_db = step, .steps_of = tones}, 11, chars, dir, &ours, &mm);
  state.counters["ours_chars"] = ours.sum * chars / 100;
  state.counters["minimodem_chars"] = mm.n ? mm.sum * chars / 100 : -1;
  state.SetLabel(tones == 'b' ? "both tones" : tones == 'm' ? "mark alone" : "space alone");
}
BENCHMARK(BM_ModemHfLevelStep)
    ->ArgsProduct({{6, 10, 15, 20}, {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Another station of random letters beside the wanted signal at +10 dB,
// its centre 250 or 500 Hz above or below, 10, 20 or 30 dB stronger;
// 1,500 characters.
void BM_ModemHfNeighbour(benchmark::State& state) {
  const double offset = static_cast<double>(state.range(0)), gain = static_cast<double>(state.range(1));
  BenchDir dir;
  Spread ours, mm;
  for (auto _ : state)
    score({.snr_db = 10, .neighbour_hz = offset, .neighbour_db = gain}, 21, 1500, dir, &ours, &mm);
  ours.report(state, "ours");
  mm.report(state, "minimodem");
}
BENCHMARK(BM_ModemHfNeighbour)
    ->ArgsProduct({{-500, -250, 250, 500}, {10, 20, 30}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Two steady carriers on mark and space for a minute at +10 dB: characters
// printed.
void BM_ModemHfTwoCarriers(benchmark::State& state) {
  BenchDir dir;
  for (auto _ : state) {
    std::vector<float> s(60 * kBenchRate);
    for (size_t i = 0; i < s.size(); ++i)
      s[i] = static_cast<float>(0.2 * (std::sin(2 * M_PI * 2125 * i / kBenchRate) +
                                       std::sin(2 * M_PI * 2295 * i / kBenchRate + 1)));
    // Each carrier's power 0.02; the noise for +10 dB of the two in 3 kHz.
    add_noise(s, 0.04 / 10 * (kBenchRate / 2.0) / 3000, 31);
    const std::string path = dir.path + "/carriers.wav";
    zt::write_wav(path, kBenchRate, s);
    state.counters["ours_chars"] = static_cast<double>(decode_ours(path).codes.size());
    bool ran = false;
    std::string theirs = minimodem_text(path, &ran);
    state.counters["minimodem_chars"] = ran ? static_cast<double>(theirs.size()) : -1;
  }
}
BENCHMARK(BM_ModemHfTwoCarriers)->Iterations(1)->Unit(benchmark::kSecond);

// A station alone, its tones beyond the frequency control's reach of ours
// (its centre 300 to 1,000 Hz off), random letters for about a minute, at
// 10 to 40 dB or without noise (100): characters printed.
void BM_ModemHfStationBeyondReach(benchmark::State& state) {
  const double offset = static_cast<double>(state.range(0)), snr = static_cast<double>(state.range(1));
  BenchDir dir;
  for (auto _ : state) {
    Signal sig = make_signal({.chars = 360, .snr_db = snr, .seed = 41, .offset_hz = offset}, dir.path, "beyond");
    state.counters["ours_chars"] = static_cast<double>(decode_ours(sig.path).codes.size());
    bool ran = false;
    std::vector<uint8_t> mm = decode_minimodem(sig.path, &ran);
    state.counters["minimodem_chars"] = ran ? static_cast<double>(mm.size()) : -1;
  }
}
BENCHMARK(BM_ModemHfStationBeyondReach)
    ->ArgsProduct({{-1000, -700, -500, -300, 300, 500, 700}, {10, 20, 30, 40, 100}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The tune report's signal-to-noise ratio for a signal of random letters
// at a ratio in 3 kHz: the median of its readings once a second after the
// first ten seconds, and the lowest and highest.
void BM_ModemHfTuneReading(benchmark::State& state) {
  const double snr = static_cast<double>(state.range(0));
  BenchDir dir;
  for (auto _ : state) {
    Signal sig = make_signal({.chars = 600, .snr_db = snr, .seed = 900}, dir.path, "tune");
    zt::modem::Demodulator demod(kBenchRate, {}, {});
    std::vector<double> read;
    for (size_t i = 0; i < sig.samples.size(); i += kBenchRate) {
      demod.feed(sig.samples.data() + i, std::min<size_t>(kBenchRate, sig.samples.size() - i), {});
      if (i > 10 * kBenchRate) read.push_back(demod.tune().snr_db);
    }
    std::sort(read.begin(), read.end());
    state.counters["read_db"] = read[read.size() / 2];
    state.counters["read_min"] = read.front();
    state.counters["read_max"] = read.back();
  }
}
BENCHMARK(BM_ModemHfTuneReading)->DenseRange(0, 50, 10)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
