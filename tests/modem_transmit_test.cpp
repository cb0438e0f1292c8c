// The modulator as the UART's far end drives it: RTS brings up the
// carrier (mark), each code goes out at the line rate with its start, data
// and stop bits and ready() tells when it has gone, RTS down ends the
// signal after the last stop bit, DTR keys the Morse tone at the centre,
// and silence otherwise, each at its sample.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "platform/modem/modulator.h"

namespace zt::modem {
namespace {

constexpr double kRate = 8000;

class ModemTransmit : public ::testing::Test {
 protected:
  // Renders n samples.
  void run(size_t n) {
    size_t at = out.size();
    out.resize(at + n);
    mod.render(out.data() + at, n);
  }
  // Renders one sample at a time until the modulator is ready; returns
  // the number rendered.
  size_t run_until_ready() {
    size_t n = 0;
    while (!mod.ready()) {
      run(1);
      ++n;
    }
    return n;
  }
  // Returns the amplitude of a frequency over samples [from, to).
  double level(double hz, size_t from, size_t to) const {
    std::complex<double> sum;
    for (size_t i = from; i < to; ++i) sum += double(out[i]) * std::polar(1.0, -2 * std::numbers::pi * hz * i / kRate);
    return 2 * std::abs(sum) / (to - from);
  }
  // Returns which of mark, space and centre is sounding over [from, to),
  // or 0 for silence.
  char tone(size_t from, size_t to) const {
    double m = level(2125, from, to), s = level(2295, from, to), c = level(2210, from, to);
    double peak = 0;
    for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(double(out[i])));
    if (peak == 0) return 0;
    if (m > 0.8 * Modulator::kLevel) return 'M';
    if (s > 0.8 * Modulator::kLevel) return 'S';
    if (c > 0.8 * Modulator::kLevel) return 'C';
    return '?';
  }

  Modulator mod{kRate, {}, {}};
  std::vector<float> out;
  const double bit = kRate / 45.45;  // samples a bit
};

TEST_F(ModemTransmit, SilentUntilRtsThenMarkThenEachBitAtItsSample) {
  run(800);
  EXPECT_EQ(tone(0, 800), 0);
  mod.set_carrier(true);
  run(800);
  EXPECT_EQ(tone(800 + 40, 1600), 'M');  // after the rise
  // 0x19 (B): start, 1, 0, 0, 1, 1, then 1.5 stop bits.
  mod.send(0x19);
  EXPECT_FALSE(mod.ready());
  size_t start = out.size();
  size_t took = run_until_ready();
  EXPECT_NEAR(static_cast<double>(took), 7.5 * bit, 1.0);
  const char want[] = "SMSSMMM";
  for (int b = 0; b < 7; ++b) {
    size_t from = start + static_cast<size_t>(b * bit + 0.1 * bit), to = start + static_cast<size_t>((b + 0.9) * bit);
    EXPECT_EQ(tone(from, to), want[b]) << "bit " << b;
  }
  run(800);
  EXPECT_EQ(tone(out.size() - 800, out.size()), 'M');  // idle mark again
}

TEST_F(ModemTransmit, RtsDownEndsTheSignalAfterTheLastStopBit) {
  mod.set_carrier(true);
  run(400);
  mod.send(0x00);
  mod.send(0x00);
  mod.set_carrier(false);
  size_t start = out.size();
  size_t took = run_until_ready();
  EXPECT_NEAR(static_cast<double>(took), 15 * bit, 1.0);  // both codes go out
  EXPECT_EQ(tone(start + took - static_cast<size_t>(bit), start + took), 'M');  // the last stop bit
  run(800);
  size_t fall = static_cast<size_t>(Modulator::kRampSeconds * kRate) + 1;
  EXPECT_EQ(tone(start + took + fall, out.size()), 0);
  EXPECT_GT(std::abs(out[start + took + fall / 2]) + std::abs(out[start + took + fall / 2 + 1]), 0.0f);
}

TEST_F(ModemTransmit, ACodeSentWithTheCarrierOffTakesItsTimeInSilence) {
  mod.send(0x1F);
  size_t took = run_until_ready();
  EXPECT_NEAR(static_cast<double>(took), 7.5 * bit, 1.0);
  EXPECT_EQ(tone(0, out.size()), 0);
}

TEST_F(ModemTransmit, DtrKeysTheCentreToneAndKeyUpIsSilenceWithoutTheCarrier) {
  run(400);
  mod.set_cw_key(true);
  run(800);
  mod.set_cw_key(false);
  run(800);
  EXPECT_EQ(tone(400 + 40, 1200), 'C');
  EXPECT_EQ(tone(1200 + 40, 2000), 0);
  // With the carrier up, key up is the idle mark again.
  mod.set_carrier(true);
  mod.set_cw_key(true);
  run(800);
  mod.set_cw_key(false);
  run(800);
  EXPECT_EQ(tone(2000 + 40, 2800), 'C');
  EXPECT_EQ(tone(2800 + 40, 3600), 'M');
}

TEST_F(ModemTransmit, NoStepInTheWaveformAnywhere) {
  // At 48 kHz, where a tone moves a sample by a fifth of its level at the
  // most (at 8 kHz it may move by almost all of it, and a step would hide).
  const double rate = 48000;
  Modulator fine(rate, {}, {});
  std::vector<float> wave;
  auto render = [&](size_t n) {
    size_t at = wave.size();
    wave.resize(at + n);
    fine.render(wave.data() + at, n);
  };
  render(3000);
  fine.set_carrier(true);
  for (uint8_t c : {0x00, 0x1F, 0x15, 0x0A}) fine.send(c);
  while (!fine.ready()) render(1);
  fine.set_cw_key(true);
  render(3000);
  fine.set_cw_key(false);
  fine.set_carrier(false);
  render(3000);
  // No sample moves further than a full-level space tone's steepest slope.
  const double slope = 2 * std::numbers::pi * 2295 / rate * Modulator::kLevel;
  for (size_t i = 1; i < wave.size(); ++i) ASSERT_LE(std::abs(wave[i] - wave[i - 1]), slope * 1.001) << i;
}

}  // namespace
}  // namespace zt::modem
