#pragma once
// The transmit half of the sound-card terminal unit: turns the codes the
// UART sends into phase-continuous AFSK audio at the line rate.
//
// While the carrier is on (RTS up) the modulator sends mark when idle and
// each code as a start bit (space), its data bits (least significant
// first) and its stop bits (mark); the frequency changes at bit edges
// without a jump in phase. The carrier going off ends the signal once the
// last stop bit has gone. While the Morse key is down (DTR up) and no code
// is on the line, a tone at the signal's centre frequency is sent instead.
// Silence otherwise. Every start and end of a tone is shaped over a few
// milliseconds, so nothing clicks.
//
// A code sent while the carrier is off takes its time on the line in
// silence, as a terminal unit keying an unkeyed transmitter would; one
// sent while it was on goes out in full. Codes sent while one is on the
// line wait their turn.
//
// Not thread-safe: the caller serialises the calls.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/modem/modem_types.h"

namespace zt::modem {

class Modulator {
 public:
  static constexpr float kLevel = 0.5f;  // peak of a tone, of full scale
  static constexpr double kRampSeconds = 0.004;  // rise and fall of a tone

  Modulator(double sample_rate, ModemSettings settings, LineFormat format);

  // Takes new tones and format; a code on the line finishes in the old.
  void reconfigure(ModemSettings settings, LineFormat format);
  void set_carrier(bool rts);
  void set_cw_key(bool dtr);

  // Returns true when no code is on the line or waiting.
  bool ready() const;
  // Puts a code on the line (after the ones already there).
  void send(uint8_t code);
  // Writes the next n samples.
  void render(float* out, size_t n);

  double sample_rate() const { return m_rate; }

 private:
  // What the next sample is made of.
  enum class Tone { Silence, Mark, Space, Centre };
  Tone current_tone();
  void start_next_code();

  double m_rate;
  ModemSettings m_settings;
  LineFormat m_format;
  bool m_carrier = false;
  bool m_cw_key = false;

  struct Waiting {
    uint8_t code;
    bool keyed;  // the carrier was on when it was sent
  };
  std::deque<Waiting> m_waiting;
  bool m_busy = false;        // a code is on the line
  bool m_code_sounding = false;  // the carrier was on when it was sent
  uint16_t m_frame = 0;       // its bits, start bit first; stop bits after
  int m_frame_bits = 0;       // start + data bits
  double m_code_samples = 0;  // samples since its start bit began
  double m_bit_samples = 0;   // samples a bit lasts (format at its start)
  double m_char_samples = 0;  // samples the whole character lasts

  double m_phase = 0;     // of the oscillator, in cycles
  double m_envelope = 0;  // 0 .. 1, ramped
  Tone m_last = Tone::Silence;  // the tone of the last sample that sounded
};

}  // namespace zt::modem
