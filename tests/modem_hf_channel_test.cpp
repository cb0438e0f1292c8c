// The demodulator on signals as HF brings them, a few strong cases on
// generated signals with fixed seeds: the level falling or rising at once
// by 20 dB (in the middle of a character), one tone fading out into the
// noise and back while the other stays, the two tones fading apart, each
// in turn far below the other, and a far stronger station beside the
// signal. Every code comes back. A station beyond the frequency control's
// reach, alone, prints nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

#include "platform/modem/demodulator.h"
#include "platform/modem/modulator.h"
#include "tests/modem_audio.h"

namespace zt::modem {
namespace {

constexpr double kRate = 8000;

// A level a moment and a tone: the gain (as amplitude) at t seconds into
// the characters of the mark (or space) tone.
using Shape = std::function<double(double t, bool mark)>;

// 45.45 baud Baudot codes back to back after 0.3 s of mark, then 0.5 s of
// mark; each sample scaled by the shape for the tone it carries; white
// noise for a signal-to-noise ratio in 3 kHz against the signal at full
// level.
std::vector<float> faded(const std::vector<uint8_t>& codes, const Shape& shape, double snr_db, unsigned seed) {
  const LineFormat line;
  std::vector<float> out = afsk(kRate, codes, {}, line, 0.3, 0.5);
  const size_t lead = static_cast<size_t>(0.3 * kRate);
  const double bit = kRate / line.baud;
  for (size_t i = lead; i < out.size(); ++i) {
    double into = (i - lead) / bit;
    size_t ch = static_cast<size_t>(into / line.char_bits());
    bool mark = true;
    if (ch < codes.size()) {
      int k = static_cast<int>(into - ch * line.char_bits());
      mark = k == 0 ? false : k > 5 || ((codes[ch] >> (k - 1)) & 1);
    }
    out[i] = static_cast<float>(out[i] * shape((i - lead) / kRate, mark));
  }
  add_noise(out, kRate, snr_db, seed);
  return out;
}

// Adds another station's signal, its centre offset_hz from this one's and
// gain_db stronger, sending other codes throughout.
void add_station(std::vector<float>& audio, double offset_hz, double gain_db) {
  ModemSettings tones;
  tones.mark_hz += offset_hz;
  Modulator mod(kRate, tones, {});
  mod.set_carrier(true);
  for (int i = 0; i < 200; ++i) mod.send(static_cast<uint8_t>((i * 7 + 3) % 32));
  std::vector<float> other(audio.size());
  mod.render(other.data(), other.size());
  const float gain = static_cast<float>(std::pow(10, gain_db / 20));
  for (size_t i = 0; i < audio.size(); ++i) audio[i] += gain * other[i];
}

std::vector<uint8_t> decode(const std::vector<float>& audio) {
  Demodulator demod(kRate, {}, {});
  std::vector<uint8_t> got;
  for (size_t at = 0; at < audio.size(); at += 80)
    demod.feed(audio.data() + at, std::min<size_t>(80, audio.size() - at), [&](uint8_t c, bool) { got.push_back(c); });
  return got;
}

// Every code, LTRS and FIGS among them, in a mixed order, 128 of them.
std::vector<uint8_t> text() {
  std::vector<uint8_t> codes;
  for (int i = 0; i < 128; ++i) codes.push_back(static_cast<uint8_t>((i * 13 + i / 32) % 32));
  return codes;
}

double db(double gain_db) { return std::pow(10, gain_db / 20); }

TEST(ModemHfChannel, ASignalThatFallsOrRisesAtOnceBy20DbLosesNothing) {
  // At +20 dB, down to 0 dB at 5.03 s and up again at 10.07 s, each in
  // the middle of a character; and the same starting low.
  const std::vector<uint8_t> codes = text();
  for (double first : {0.0, -20.0}) {
    SCOPED_TRACE(first);
    Shape shape = [&](double t, bool) { return db(t >= 5.03 && t < 10.07 ? -20 - first : first); };
    EXPECT_EQ(decode(faded(codes, shape, 20, 1)), codes);
  }
}

TEST(ModemHfChannel, OneToneFadingOutIntoTheNoiseAndBackLosesNothing) {
  // At +20 dB, one tone fades out over half a second (to nothing), stays
  // away for four seconds and comes back; the other tone alone carries
  // the characters meanwhile.
  const std::vector<uint8_t> codes = text();
  auto fade = [](double t) {
    if (t < 4 || t > 9) return 1.0;
    if (t < 4.5) return 0.5 + 0.5 * std::cos(std::numbers::pi * (t - 4) / 0.5);
    if (t > 8.5) return 0.5 - 0.5 * std::cos(std::numbers::pi * (t - 8.5) / 0.5);
    return 0.0;
  };
  for (bool mark_fades : {true, false}) {
    SCOPED_TRACE(mark_fades ? "mark fades" : "space fades");
    Shape shape = [&](double t, bool mark) { return mark == mark_fades ? fade(t) : 1.0; };
    EXPECT_EQ(decode(faded(codes, shape, 20, 2)), codes);
  }
}

TEST(ModemHfChannel, TonesFadingApartDecode) {
  // Selective fading: from the second second on, the two tones' levels
  // swing in opposite ways, 25 dB either side, once every 2.5 seconds, at
  // +15 dB.
  const std::vector<uint8_t> codes = text();
  Shape shape = [](double t, bool mark) {
    double swing = t < 1 ? 0 : 25 * std::sin(2 * std::numbers::pi * (t - 1) / 2.5);
    return db(mark ? std::min(0.0, swing) : std::min(0.0, -swing));
  };
  EXPECT_EQ(decode(faded(codes, shape, 15, 3)), codes);
}

TEST(ModemHfChannel, AStrongStationBesideTheSignalCostsNothing) {
  // At +10 dB: another station 250 Hz above or below, 10 dB stronger (its
  // tone nearest ours 80 Hz from it), or 500 Hz away and 30 dB stronger.
  const std::vector<uint8_t> codes = text();
  for (auto [offset, gain] : {std::pair{250.0, 10.0}, {-250.0, 10.0}, {500.0, 30.0}, {-500.0, 30.0}}) {
    SCOPED_TRACE(offset);
    std::vector<float> audio = faded(codes, [](double, bool) { return 1.0; }, 10, 4);
    add_station(audio, offset, gain);
    EXPECT_EQ(decode(audio), codes);
  }
}

TEST(ModemHfChannel, AStationBeyondTheReachAlonePrintsNothingAndTheSignalBesideItDecodes) {
  // A keyed station whose tones lie beyond the frequency control's reach
  // of ours (150 Hz), its centre from 300 Hz away to the band's edges,
  // without noise and at +10 to +40 dB: alone it prints nothing (its skirt
  // in one of our tone filters, or its tone in one, reads like a signal
  // with the other tone faded out). With a signal of ours at +10 dB beside
  // it, the station stronger by the last figure (20 dB; 300 Hz off, as
  // strong), every code of ours comes back.
  struct Case {
    double offset_hz, snr_db, stronger_db;
  };
  const Case cases[] = {{-1300, kNoNoise, 20}, {-900, 40, 20},     {-700, kNoNoise, 20}, {-500, kNoNoise, 20},
                        {-500, 20, 20},        {-500, 30, 20},     {-300, 10, 0},        {300, 10, 0},
                        {300, 20, 0},          {500, kNoNoise, 20}, {500, 30, 20},       {550, 30, 20},
                        {700, 40, 20}};
  const std::vector<uint8_t> codes = text();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset_hz << " Hz, " << c.snr_db << " dB");
    std::vector<float> alone(static_cast<size_t>(12 * kRate));
    add_noise(alone, kRate, c.snr_db, 5);
    add_station(alone, c.offset_hz, 0);
    EXPECT_EQ(decode(alone), std::vector<uint8_t>{});
    std::vector<float> beside = faded(codes, [](double, bool) { return 1.0; }, 10, 6);
    add_station(beside, c.offset_hz, c.stronger_db);
    EXPECT_EQ(decode(beside), codes);
  }
}

}  // namespace
}  // namespace zt::modem
