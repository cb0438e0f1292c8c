// Sound into the sound-card terminal unit's demodulator: a WAV file of any
// bytes through the sound-file reader, or a raw stream of 16-bit samples,
// at any line format and tones the settings allow, with the settings
// changed part-way. Every character handed on fits the format's data bits,
// and every measured tone is a number. And the modulator's own signal, with
// pauses of any length between codes, decodes to exactly what was sent.
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/program_driver.h"
#include "platform/linux/wav_file.h"
#include "platform/modem/demodulator.h"
#include "platform/modem/modulator.h"

namespace {

using zt::modem::LineFormat;
using zt::modem::ModemSettings;

ModemSettings settings_from(FuzzedDataProvider& in) {
  ModemSettings s;
  s.mark_hz = in.ConsumeIntegralInRange<int>(300, 3000);
  s.shift_hz = in.ConsumeIntegralInRange<int>(50, 1000);
  s.reverse = in.ConsumeBool();
  return s;
}

LineFormat format_from(FuzzedDataProvider& in) {
  static const double kBauds[] = {45.45, 50, 75, 110, 134.5, 150, 300};
  static const double kStops[] = {1, 1.5, 2};
  LineFormat f;
  f.baud = kBauds[in.ConsumeIntegralInRange<size_t>(0, std::size(kBauds) - 1)];
  f.data_bits = in.ConsumeIntegralInRange<int>(5, 8);
  f.stop_bits = kStops[in.ConsumeIntegralInRange<size_t>(0, 2)];
  return f;
}

void feed(zt::modem::Demodulator& d, int bits, const float* samples, size_t n) {
  d.feed(samples, n, [bits](uint8_t code, bool) {
    if (code >> bits) zt::fuzz::fail("a received code wider than its data bits");
  });
  zt::modem::TuneReport t = d.tune();
  if (!std::isfinite(t.mark_hz) || !std::isfinite(t.space_hz) || std::isnan(t.snr_db))
    zt::fuzz::fail("the tune report is not a number");
}

// The modulator into the demodulator: codes at a standard line format and
// tones, with pauses of any length between them, must all come back, at
// every shift the settings allow at every speed (170 Hz at 300 baud, the
// tones closer than the bit rate, as well).
void loopback(FuzzedDataProvider& in) {
  static const double kRates[] = {8000, 11025, 44100, 48000};
  static const double kBauds[] = {45.45, 50, 75, 110, 134.5, 150, 300};
  static const double kStops[] = {1, 1.5, 2};
  static const double kShifts[] = {170, 200, 425, 850};
  double rate = kRates[in.ConsumeIntegralInRange<size_t>(0, std::size(kRates) - 1)];
  ModemSettings s;
  s.mark_hz = in.ConsumeBool() ? 2125 : 1275;
  s.shift_hz = kShifts[in.ConsumeIntegralInRange<size_t>(0, std::size(kShifts) - 1)];
  s.reverse = in.ConsumeBool();
  LineFormat f;
  f.baud = kBauds[in.ConsumeIntegralInRange<size_t>(0, std::size(kBauds) - 1)];
  f.data_bits = in.ConsumeIntegralInRange<int>(5, 8);
  f.stop_bits = kStops[in.ConsumeIntegralInRange<size_t>(0, 2)];
  zt::modem::Modulator mod(rate, s, f);
  mod.set_carrier(true);
  std::vector<float> audio;
  auto run = [&](size_t n) {
    size_t at = audio.size();
    audio.resize(at + n);
    mod.render(audio.data() + at, n);
  };
  run(static_cast<size_t>(rate));
  const size_t char_samples = static_cast<size_t>(rate / f.baud * (2 + f.data_bits + f.stop_bits));
  std::vector<uint8_t> sent;
  while (in.remaining_bytes() > 0 && sent.size() < 200) {
    uint8_t code = in.ConsumeIntegral<uint8_t>() & ((1u << f.data_bits) - 1);
    sent.push_back(code);
    mod.send(code);
    while (!mod.ready()) run(1);
    if (in.ConsumeBool()) run(in.ConsumeIntegralInRange<size_t>(0, 3 * char_samples));
  }
  run(static_cast<size_t>(rate));
  zt::modem::Demodulator d(rate, s, f);
  std::vector<uint8_t> got;
  d.feed(audio.data(), audio.size(), [&](uint8_t code, bool) { got.push_back(code); });
  if (got != sent)
    zt::fuzz::fail("loopback at " + std::to_string(f.baud) + " baud: " + std::to_string(sent.size()) +
                   " codes sent, " + std::to_string(got.size()) + " received, not the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  uint8_t kind = in.ConsumeIntegral<uint8_t>();  // bit 0: a WAV file; else bit 1: the loopback
  if (!(kind & 1) && (kind & 2)) {
    loopback(in);
    return 0;
  }
  bool wav = kind & 1;
  ModemSettings settings = settings_from(in);
  LineFormat format = format_from(in);
  if (wav) {
    static const std::string path = "/dev/shm/zephtron-fuzz-" + std::to_string(getpid()) + ".wav";
    std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    zt::WavReader reader;
    if (!reader.open(path).empty()) return 0;
    if (reader.sample_rate() < zt::kWavMinRate || reader.sample_rate() > zt::kWavMaxRate)
      zt::fuzz::fail("a sound file opened at a rate outside the reader's limits");
    zt::modem::Demodulator d(reader.sample_rate(), settings, format);
    std::vector<float> buf(4096);
    // At most a minute of sound: a header may promise far more.
    for (int64_t total = 0; total < 60LL * reader.sample_rate();) {
      size_t n = reader.read(buf.data(), buf.size());
      if (n == 0) break;
      for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(buf[i])) zt::fuzz::fail("a sample read from a sound file is not a number");
      feed(d, format.data_bits, buf.data(), n);
      total += static_cast<int64_t>(n);
    }
    return 0;
  }
  static const int kRates[] = {8000, 11025, 22050, 44100, 48000};
  zt::modem::Demodulator d(kRates[in.ConsumeIntegralInRange<size_t>(0, std::size(kRates) - 1)], settings, format);
  while (in.remaining_bytes() > 0) {
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
      settings = settings_from(in);
      format = format_from(in);
      d.reconfigure(settings, format);
    }
    size_t n = in.ConsumeIntegralInRange<size_t>(1, 2048);
    std::vector<float> samples;
    for (size_t i = 0; i < n && in.remaining_bytes() >= 2; ++i)
      samples.push_back(static_cast<float>(in.ConsumeIntegral<int16_t>()) / 32768.0f);
    feed(d, format.data_bits, samples.data(), samples.size());
  }
  return 0;
}
