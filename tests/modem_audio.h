#pragma once
// Test signals for the demodulator: codes as AFSK through the modulator
// (a lead and a tail of mark, pauses between the codes if asked), and
// white Gaussian noise for a signal-to-noise ratio in 3 kHz.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "platform/modem/modulator.h"

namespace zt::modem {

// The audio of codes sent back to back after a lead of mark, then a tail of
// mark; the modulator's tones may differ from the receiver's. With pauses,
// the sender keeps mark for the first of them in bits after the first code,
// for the second after the second, and so on round them.
inline std::vector<float> afsk(double rate, const std::vector<uint8_t>& codes, ModemSettings tones = {},
                               LineFormat line = {}, double lead_s = 0.3, double tail_s = 0.3,
                               const std::vector<double>& pause_bits = {}) {
  Modulator mod(rate, tones, line);
  mod.set_carrier(true);
  std::vector<float> out;
  auto run = [&](size_t n) {
    size_t at = out.size();
    out.resize(at + n);
    mod.render(out.data() + at, n);
  };
  run(static_cast<size_t>(lead_s * rate));
  if (!pause_bits.empty()) {
    for (size_t i = 0; i < codes.size(); ++i) {
      mod.send(codes[i]);
      while (!mod.ready()) run(1);
      run(static_cast<size_t>(pause_bits[i % pause_bits.size()] * rate / line.baud));
    }
  } else {
    for (uint8_t c : codes) mod.send(c);
  }
  while (!mod.ready()) run(64);
  run(static_cast<size_t>(tail_s * rate));
  return out;
}

// A signal-to-noise ratio that adds no noise.
inline constexpr double kNoNoise = std::numeric_limits<double>::infinity();

// Adds white Gaussian noise for a signal-to-noise ratio in 3 kHz (the
// modulator's tone at its full level as the signal); none for kNoNoise.
inline void add_noise(std::vector<float>& s, double rate, double snr_db, unsigned seed) {
  if (snr_db == kNoNoise) return;
  double signal = 0.5 * Modulator::kLevel * Modulator::kLevel;
  double power = signal / std::pow(10, snr_db / 10) * (rate / 2) / 3000;
  std::mt19937 rng(seed);
  std::normal_distribution<double> n(0, std::sqrt(power));
  for (float& x : s) x = static_cast<float>(x + n(rng));
}

}  // namespace zt::modem
