/*
 * Builds keyed test signals, has the program's own demodulator and minimodem decode them, and
 * scores the codes that come out. make_signal lays down the bursts and shapes their level, then
 * applies fading, a second station and noise in that order, and at last scales the sum and writes
 * it as a WAV file. Both decoders read that file, so they work on the same 16-bit samples. The
 * codes kept in Signal are the reference that char_error_pct compares with a decoder's output, and
 * the plan's seed sets both letters and noise.
 */
#include "bench/modem_signals.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

#include "link/codes.h"
#include "platform/linux/wav_file.h"
#include "platform/modem/demodulator.h"
#include "platform/modem/modulator.h"

namespace zt::bench {

// Draws 0 to 26 evenly, 26 standing for the space, so about one code in 27 is a space.
std::vector<uint8_t> random_letters(int count, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> pick(0, 26);
  std::vector<uint8_t> codes;
  for (int i = 0; i < count; ++i) {
    int k = pick(rng);
    codes.push_back(k == 26 ? kBaudotSpace : kBaudotCodes[k]);
  }
  return codes;
}

// The seed is spread first, so that noise and letters made from one plan seed start their
// generators at different states: seed 1 gives 7936 here.
void add_noise(std::vector<float>& s, double power, uint64_t seed) {
  std::mt19937_64 rng(seed * 7919 + 17);
  std::normal_distribution<double> n(0, std::sqrt(power));
  for (float& x : s) x = static_cast<float>(x + n(rng));
}

namespace {
// Appends n samples. The write position is taken before the resize and the pointer after it, since
// growing the vector may move its data.
void render(modem::Modulator& mod, std::vector<float>& out, size_t n) {
  size_t at = out.size();
  out.resize(at + n);
  mod.render(out.data() + at, n);
}
}  // namespace

Signal make_signal(const SignalPlan& plan, const std::string& dir, const std::string& name) {
  Signal sig;
  modem::ModemSettings tones;
  tones.mark_hz += plan.offset_hz;
  modem::LineFormat line;
  line.baud *= 1 + plan.baud_error;
  const double rate = plan.rate;
  const double char_s = line.char_bits() / line.baud;
  const double gm = std::pow(10, plan.mark_gain_db / 20), gs = std::pow(10, plan.space_gain_db / 20);
  const double step = std::pow(10, -plan.step_db / 20);
  const bool hf = plan.fading || plan.step_db != 0 || plan.neighbour_hz != 0;

  std::vector<float> s;
  double power = 0;
  size_t keyed = 0;
  for (int b = 0; b < plan.bursts; ++b) {
    // Only the first burst can carry the plan's own codes; later ones get random letters, each
    // burst from its own seed.
    std::vector<uint8_t> codes =
        b == 0 && !plan.codes.empty() ? plan.codes : random_letters(plan.chars, plan.seed + 1000 * b);
    // The new samples are zeros. They lie before begin, so they stay out of the power sum and hold
    // nothing but what is added to the whole signal later.
    s.resize(s.size() + static_cast<size_t>(plan.quiet_s * rate));
    const size_t begin = s.size();
    sig.burst_starts.push_back(begin / rate);
    modem::Modulator mod(rate, tones, line);
    mod.set_carrier(true);
    render(mod, s, static_cast<size_t>(plan.lead_s * rate));
    // The first character starts here, after the lead; the stop times and the bit timing below
    // both count from this sample.
    const size_t first = s.size();
    double t = first / rate;
    for (uint8_t c : codes) {
      mod.send(c);
      t += char_s;
      sig.stop_ends.push_back(t);
    }
    while (!mod.ready()) render(mod, s, 64);
    render(mod, s, static_cast<size_t>(plan.tail_s * rate));
    // Each sample scaled by the level of the tone it carries, known from
    // the bit timing, and by the step of level it falls in.
    const double bit = rate / line.baud;
    for (size_t i = first; i < s.size(); ++i) {
      // Position in bits since the first character. The whole part within a character is k: 0 is
      // the start bit (space), 1 to 5 are the data bits, lowest first, and the rest is stop
      // (mark). So k = 3 reads bit 2 of the code. Samples past the last character count as mark,
      // as the tail is.
      double into = (i - first) / bit;
      size_t ch = static_cast<size_t>(into / line.char_bits());
      bool mark = true;
      if (ch < codes.size()) {
        int k = static_cast<int>(into - ch * line.char_bits());
        if (k == 0) mark = false;
        else if (k <= 5) mark = (codes[ch] >> (k - 1)) & 1;
      }
      double gain = mark ? gm : gs;
      // Odd intervals are the low ones: with step_s 3.1 the level is full up to 3.1 s, low up to
      // 6.2 s, then full again.
      bool low = plan.step_db != 0 && static_cast<long>((i - first) / rate / plan.step_s) % 2 == 1;
      // For 'm' the comparison holds on mark samples, for 's' on space samples.
      if (low && (plan.steps_of == 'b' || (plan.steps_of == 'm') == mark)) gain *= step;
      s[i] *= static_cast<float>(gain);
    }
    // Summed after the gains, over lead, characters and tail, so unequal tone levels count in the
    // signal-to-noise ratio.
    for (size_t i = begin; i < s.size(); ++i) power += double(s[i]) * s[i];
    keyed += s.size() - begin;
    sig.codes.insert(sig.codes.end(), codes.begin(), codes.end());
  }
  // The signal's mean power (a steady tone's when there is none, or on an
  // HF channel, where the signal at its full level is meant); the noise
  // has its share in 3 kHz of the rate / 2 it spreads over.
  const double tone_power = 0.5 * modem::Modulator::kLevel * modem::Modulator::kLevel;
  power = keyed && !hf ? power / keyed : tone_power;
  // Fading comes before the neighbour and the noise are added, so it acts on the wanted signal
  // alone.
  if (plan.fading) watterson(s, rate, *plan.fading, plan.seed);
  if (plan.neighbour_hz != 0) {
    // Another station of random letters, keyed throughout.
    modem::ModemSettings other = tones;
    other.mark_hz += plan.neighbour_hz;
    modem::Modulator mod(rate, other, line);
    mod.set_carrier(true);
    std::vector<float> n;
    // The division is cut to a whole number, so 2 more keep the station sending to the end: room
    // for 60.6 characters gives 62.
    std::vector<uint8_t> codes = random_letters(static_cast<int>(s.size() / rate / char_s) + 2, plan.seed + 77);
    for (uint8_t c : codes) mod.send(c);
    render(mod, n, s.size());
    const float gain = static_cast<float>(std::pow(10, plan.neighbour_db / 20));
    for (size_t i = 0; i < s.size(); ++i) s[i] += gain * n[i];
  }
  // At 10 dB and 8,000 samples a second the variance is power / 10 * 4000 / 3000, or 0.133 of the
  // signal's power.
  if (plan.snr_db < 90) add_noise(s, power / std::pow(10, plan.snr_db / 10) * (rate / 2) / 3000, plan.seed);
  // Scaled to fit a 16-bit file, with the peaks of the noise.
  float peak = 1e-9f;
  for (float x : s) peak = std::max(peak, std::abs(x));
  // Signal and noise shrink or grow together, so their ratio stays. The tiny starting peak keeps a
  // silent signal from dividing by zero.
  for (float& x : s) x *= 0.95f / peak;
  sig.path = dir + "/" + name + ".wav";
  write_wav(sig.path, plan.rate, s);
  WavAudio back;
  read_wav(sig.path, back);
  sig.samples = std::move(back.samples);
  return sig;
}

Decoded decode_ours(const std::string& path, const modem::ModemSettings& settings) {
  WavAudio wav;
  read_wav(path, wav);
  modem::Demodulator demod(wav.sample_rate, settings, {});
  Decoded d;
  int64_t at = 0;
  const size_t block = static_cast<size_t>(wav.sample_rate / 100);  // 10 ms, as a sound card
  for (size_t i = 0; i < wav.samples.size(); i += block) {
    size_t n = std::min(block, wav.samples.size() - i);
    // Codes are stamped with the end of the block that released them, so their times are in steps
    // of 10 ms.
    at = static_cast<int64_t>(i + n);
    demod.feed(wav.samples.data() + i, n, [&](uint8_t c, bool) {
      d.codes.push_back(c);
      d.at.push_back(at);
    });
  }
  // A second of silence pushes out characters still inside the demodulator; they keep the time of
  // the file's end.
  std::vector<float> tail(wav.sample_rate);
  demod.feed(tail.data(), tail.size(), [&](uint8_t c, bool) {
    d.codes.push_back(c);
    d.at.push_back(at);
  });
  return d;
}

bool have_minimodem() { return std::system("command -v minimodem >/dev/null 2>&1") == 0; }

// The tones are fixed at 2125 and 2295 Hz, so a plan's offset_hz is not passed on. *ran tells a
// missing program from one that printed nothing.
std::string minimodem_text(const std::string& path, bool* ran) {
  std::string text;
  *ran = have_minimodem();
  if (!*ran) return text;
  std::string cmd = "minimodem --rx -q -c 1.0 -M 2125 -S 2295 -f " + path + " rtty 2>/dev/null";
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  pclose(f);
  return text;
}

std::vector<uint8_t> decode_minimodem(const std::string& path, bool* ran) {
  std::vector<uint8_t> codes;
  *ran = have_minimodem();
  if (!*ran) return codes;
  // Its best settings for this signal (see the README).
  std::string cmd = "minimodem --rx -q -c 1.0 -M 2125 -S 2295 -f " + path + " rtty 2>/dev/null";
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return codes;
  for (int c; (c = std::fgetc(f)) != EOF;) {
    if (c == ' ') {
      codes.push_back(kBaudotSpace);
      continue;
    }
    // A letter or a figure: the code it has in either shift.
    for (int i = 0; i < 26; ++i) {
      // Letter and figure at one index give the same code, so a wrong shift costs nothing in the
      // score. Characters in neither table, other than those handled apart, are dropped.
      if (kBaudotLetters[i] == c || kBaudotFigures[i] == c) {
        codes.push_back(kBaudotCodes[i]);
        break;
      }
    }
    if (c == '\n') codes.push_back(kBaudotLf);
    if (c == '\r') codes.push_back(kBaudotCr);
  }
  pclose(f);
  return codes;
}

// With skip_sent the first row stays zero, so the match may begin anywhere in got at no cost: ABCD
// sent, 2 skipped, XCD received gives 0. Without it, extra codes at the start count as errors.
// Many extra codes can bring the result above 100.
double char_error_pct(const std::vector<uint8_t>& sent, const std::vector<uint8_t>& got, size_t skip_sent) {
  // Edit distance of sent[skip..] against got, with a free start in got.
  const size_t n = sent.size() - std::min(skip_sent, sent.size()), m = got.size();
  if (n == 0) return 0;
  std::vector<uint32_t> prev(m + 1, 0), cur(m + 1);
  if (skip_sent == 0)
    for (size_t j = 0; j <= m; ++j) prev[j] = static_cast<uint32_t>(j);
  for (size_t i = 1; i <= n; ++i) {
    cur[0] = static_cast<uint32_t>(i);
    for (size_t j = 1; j <= m; ++j) {
      uint32_t sub = prev[j - 1] + (sent[skip_sent + i - 1] != got[j - 1]);
      cur[j] = std::min({sub, prev[j] + 1, cur[j - 1] + 1});
    }
    std::swap(prev, cur);
  }
  return 100.0 * prev[m] / n;
}

// At -8 dB and 45.45 baud, Eb/N0 is about 10.2 dB, the bit error 0.27 % and the character error
// 1.6 %.
double ideal_cer_pct(double snr_db_3k, double baud) {
  double ebn0 = std::pow(10, (snr_db_3k + 10 * std::log10(3000 / baud)) / 10);
  double ber = 0.5 * std::exp(-ebn0 / 2);
  return 100 * (1 - std::pow(1 - ber, 6));
}

BenchDir::BenchDir() {
  // mkdtemp writes the final name over the X's, so it needs this writable string and not a
  // literal.
  std::string tmpl = "/tmp/zephtron-modem-bench-XXXXXX";
  path = mkdtemp(tmpl.data());
}
// Files named by Signal::path go with the folder; the samples in Signal remain.
BenchDir::~BenchDir() { std::filesystem::remove_all(path); }

}  // namespace zt::bench
