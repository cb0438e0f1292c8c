#include "platform/modem/modulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zt::modem {

Modulator::Modulator(double sample_rate, ModemSettings settings, LineFormat format)
    : m_rate(sample_rate), m_settings(settings), m_format(format) {}

void Modulator::reconfigure(ModemSettings settings, LineFormat format) {
  m_settings = settings;
  m_format = format;
}

void Modulator::set_carrier(bool rts) { m_carrier = rts; }
void Modulator::set_cw_key(bool dtr) { m_cw_key = dtr; }

bool Modulator::ready() const { return !m_busy && m_waiting.empty(); }

void Modulator::send(uint8_t code) {
  if (m_format.baud <= 0) return;  // no line rate: nothing goes out
  m_waiting.push_back({code, m_carrier});
  if (!m_busy) start_next_code();
}

void Modulator::start_next_code() {
  if (m_waiting.empty()) {
    m_busy = false;
    return;
  }
  auto [code, keyed] = m_waiting.front();
  m_waiting.pop_front();
  int bits = std::clamp(m_format.data_bits, 5, 8);
  m_frame = static_cast<uint16_t>((code & ((1u << bits) - 1)) << 1);  // start bit 0
  m_frame_bits = 1 + bits;
  m_bit_samples = m_rate / m_format.baud;
  m_char_samples = m_bit_samples * (1 + bits + m_format.stop_bits);
  m_busy = true;
  m_code_sounding = keyed;
}

Modulator::Tone Modulator::current_tone() {
  if (!m_busy) {
    if (m_cw_key) return Tone::Centre;
    return m_carrier ? Tone::Mark : Tone::Silence;
  }
  int bit = static_cast<int>(m_code_samples / m_bit_samples);
  bool mark = bit >= m_frame_bits || ((m_frame >> bit) & 1);
  Tone tone = mark ? Tone::Mark : Tone::Space;
  // A code written while the carrier was off takes its time silently;
  // one written with it on is finished.
  if (!m_carrier && !m_code_sounding) tone = Tone::Silence;
  m_code_samples += 1;
  if (m_code_samples >= m_char_samples) {
    // The next code starts where this one ends, to the fraction of a
    // sample, so that the character rate is the line rate.
    m_code_samples -= m_char_samples;
    start_next_code();
    if (!m_busy) m_code_samples = 0;
  }
  return tone;
}

void Modulator::render(float* out, size_t n) {
  const double ramp_step = 1.0 / std::max(1.0, kRampSeconds * m_rate);
  for (size_t i = 0; i < n; ++i) {
    Tone tone = current_tone();
    if (tone != Tone::Silence) {
      m_last = tone;
      m_envelope = std::min(1.0, m_envelope + ramp_step);
    } else {
      m_envelope = std::max(0.0, m_envelope - ramp_step);
    }
    if (m_envelope <= 0) {
      m_phase = 0;  // the next tone starts from a zero crossing
      out[i] = 0;
      continue;
    }
    double hz = m_last == Tone::Mark    ? mark_tone_hz(m_settings)
                : m_last == Tone::Space ? space_tone_hz(m_settings)
                                        : centre_hz(m_settings);
    double shape = 0.5 - 0.5 * std::cos(std::numbers::pi * m_envelope);
    out[i] = static_cast<float>(kLevel * shape * std::sin(2 * std::numbers::pi * m_phase));
    m_phase += hz / m_rate;
    m_phase -= std::floor(m_phase);
  }
}

}  // namespace zt::modem
