#pragma once
// The settings a sound-card terminal unit shares between its demodulator
// and its modulator: the tones (ModemSettings), the character format the
// UART asks for (LineFormat) and what the receiver measures for tuning
// (TuneReport).
//
// The mark tone is mark_hz. Normally space lies shift_hz above it;
// reversed, shift_hz below it (a signal on the other sideband). The centre
// of the signal, where the Morse identification is sent, lies half way
// between the two.
#include <cstdint>

namespace zt::modem {

struct ModemSettings {
  double mark_hz = 2125;  // the mark tone, 300 .. 3,000
  double shift_hz = 170;  // 170, 200, 425, 850 (any value from 50 to 1,000 at least half the baud rate works)
  bool reverse = false;   // space below mark
  bool operator==(const ModemSettings&) const = default;
};

// The lowest tone the modem takes (a reversed signal's space tone).
constexpr double kLowestToneHz = 100;

// Returns the frequency of the mark and the space tone.
double mark_tone_hz(const ModemSettings& s);
double space_tone_hz(const ModemSettings& s);
// Returns the centre of the signal, half way between the tones.
double centre_hz(const ModemSettings& s);

struct LineFormat {
  double baud = 45.45;    // bits a second on the air; 0 while the UART has no divisor
  int data_bits = 5;      // 5 .. 8, least significant bit first
  double stop_bits = 1.5; // 1, 1.5 or 2
  bool operator==(const LineFormat&) const = default;
  // Returns the bits one character takes: start, data and stop bits.
  double char_bits() const { return 1 + data_bits + stop_bits; }
};

// Returns the format the 8250's divisor latch and line control register
// set. The divisor of 45 baud (2,560) means 45.45 baud on the air, the
// amateur standard no UART can divide exactly; every other divisor gives
// 115,200 / divisor.
LineFormat line_format(uint16_t divisor, uint8_t lcr);

// What the receiver measures, for tuning without a waterfall.
struct TuneReport {
  double mark_hz = 0;   // the measured mark and space tones (the set ones
  double space_hz = 0;  // until a signal was found)
  double snr_db = -99;  // signal to noise in 3 kHz, while a signal is heard
  bool locked = false;  // a signal is heard and the tones follow it
};

}  // namespace zt::modem
