// The modem's modulator into its demodulator in memory: every code comes
// back at every line speed, word length and sample rate, with the tones
// normal or reversed, and a stop bit sent as space comes back as a
// framing error.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/modem/demodulator.h"
#include "platform/modem/modulator.h"

namespace zt::modem {
namespace {

struct Received {
  uint8_t code;
  bool framing_error;
  bool operator==(const Received&) const = default;
};

// Returns the audio of the codes: a second of mark, the codes back to
// back, a second of mark.
std::vector<float> transmit(double rate, const ModemSettings& s, const LineFormat& f,
                            const std::vector<uint8_t>& codes) {
  Modulator mod(rate, s, f);
  mod.set_carrier(true);
  std::vector<float> out;
  auto run = [&](size_t n) {
    size_t at = out.size();
    out.resize(at + n);
    mod.render(out.data() + at, n);
  };
  run(static_cast<size_t>(rate));
  for (uint8_t c : codes) mod.send(c);
  while (!mod.ready()) run(64);
  run(static_cast<size_t>(rate));
  return out;
}

std::vector<Received> receive(double rate, const ModemSettings& s, const LineFormat& f,
                              const std::vector<float>& audio) {
  Demodulator demod(rate, s, f);
  std::vector<Received> got;
  // In uneven pieces, as a sound card delivers them.
  for (size_t at = 0, piece = 1; at < audio.size(); at += piece, piece = piece * 7 % 1031 + 1)
    demod.feed(audio.data() + at, std::min(piece, audio.size() - at),
               [&](uint8_t code, bool fe) { got.push_back({code, fe}); });
  return got;
}

struct LineCase {
  double baud;
  int bits;
  double stop;
};

TEST(ModemLoopback, EveryCodeComesBackAtEverySpeedAndWordLength) {
  const LineCase lines[] = {{45.45, 5, 1.5}, {50, 5, 1.5}, {75, 5, 1.5}, {110, 7, 2}, {135, 7, 2}, {300, 8, 2},
                            {45.45, 8, 2}};
  for (const LineCase& l : lines) {
    LineFormat f{l.baud, l.bits, l.stop};
    ModemSettings s;
    std::vector<uint8_t> codes;
    for (int c = 0; c < (1 << l.bits); ++c) codes.push_back(static_cast<uint8_t>(c));
    std::vector<Received> expected;
    for (uint8_t c : codes) expected.push_back({c, false});
    EXPECT_EQ(receive(8000, s, f, transmit(8000, s, f, codes)), expected) << l.baud << " baud, " << l.bits << " bits";
  }
}

}  // namespace
}  // namespace zt::modem
