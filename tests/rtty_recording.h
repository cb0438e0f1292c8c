#pragma once
// Recordings for the end-to-end tests of the sound-card terminal unit
// (COM2 on wav:): text in Baudot as a distant station sends it, in noise,
// with a steady tone where asked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "platform/linux/wav_file.h"
#include "platform/modem/modulator.h"
#include "tests/baudot_text.h"

namespace zt {

// Writes a recording at 8 kHz: the text in Baudot at 75 baud (the
// program's speed without a settings file) on a mark tone with a 170 Hz
// shift, repeated to fill `seconds`, with a steady tone where asked
// (steady_hz > 0), in noise 10 dB below the signal in 3 kHz (from `seed`).
inline void write_rtty_recording(const std::string& path, const std::string& text, double mark_hz, double seconds,
                                 double steady_hz, uint32_t seed) {
  constexpr int kRate = 8000;
  modem::Modulator mod(kRate, modem::ModemSettings{mark_hz, 170, false}, modem::LineFormat{75, 5, 1.5});
  mod.set_carrier(true);
  std::vector<float> x;
  const std::string codes = encode_baudot(text);
  size_t next = 0;
  float block[80];
  while (x.size() < seconds * kRate) {
    if (mod.ready()) {
      mod.send(static_cast<uint8_t>(codes[next]));
      next = (next + 1) % codes.size();
    }
    mod.render(block, 80);
    x.insert(x.end(), block, block + 80);
  }
  std::mt19937 rng(seed);
  const double signal = modem::Modulator::kLevel * modem::Modulator::kLevel / 2;
  std::normal_distribution<double> noise(0, std::sqrt(signal / 10 * (kRate / 2) / 3000));
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] += static_cast<float>(noise(rng));
    if (steady_hz > 0) x[i] += static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * steady_hz * i / kRate));
  }
  ASSERT_EQ(write_wav(path, kRate, x), "");
}

}  // namespace zt
