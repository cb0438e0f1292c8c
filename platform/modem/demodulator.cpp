/*
 * Owns one Receiver and forwards audio and queries to it; a change of tones or format replaces it
 * whole, and while no line rate is set there is none and audio is dropped.
 */
#include "platform/modem/demodulator.h"

#include "platform/modem/receiver.h"

namespace zt::modem {

Demodulator::Demodulator(double sample_rate, ModemSettings settings, LineFormat format)
    : m_rate(sample_rate), m_settings(settings), m_format(format) {
  reconfigure(settings, format);
}

Demodulator::~Demodulator() = default;

void Demodulator::reconfigure(ModemSettings settings, LineFormat format) {
  // The constructor has already stored these same settings, so without the test of m_rx the first
  // receiver would never be built.
  if (m_rx && settings == m_settings && format == m_format) return;
  m_settings = settings;
  m_format = format;
  m_rx.reset();
  if (format.baud > 0) m_rx = std::make_unique<Receiver>(m_rate, settings, format);
}

void Demodulator::feed(const float* mono, size_t n, const CodeSink& sink) {
  if (m_rx) m_rx->feed(mono, n, sink);
}

TuneReport Demodulator::tune() const {
  if (m_rx) return m_rx->tune();
  return {mark_tone_hz(m_settings), space_tone_hz(m_settings)};
}

bool Demodulator::squelch_open() const { return m_rx && m_rx->squelch_open(); }

bool Demodulator::frequency_locked() const { return m_rx && m_rx->frequency_locked(); }

}  // namespace zt::modem
