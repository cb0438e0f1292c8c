// The receiver's squelch: whether a signal stands out of the noise (the
// frequency control's spectra) and is keyed (two steady carriers are not),
// the characters held while it is shut, and what is handed on as it
// shuts.
#include <algorithm>
#include <cmath>

#include "platform/modem/receiver.h"

namespace zt::modem {

namespace {
// The squelch, on the frequency control's contrast (noise alone: below 3
// for a block, below 1.8 on average; a signal at -8 dB in 3 kHz: above 4.8
// for a block).
constexpr double kOpenNow = 4.0;
constexpr double kOpenAverage = 2.5;
constexpr double kCloseNow = 1.9;
// The keying measure: its averages' time constants in bits; a filter is
// empty in a window holding less than the first share of its mean, and
// holds its tone above the second; both tones this many times the noise
// and neither below this share of the other, and each filter empty while
// the other holds its tone in fewer than this share of the windows, are
// two carriers.
constexpr int kKeyingBits = 23;
constexpr int kKeyingMeanBits = 3;  // the filters' means, which follow a change of level
constexpr double kEmptyShare = 0.1;
constexpr double kOnShare = 0.3;
constexpr double kCarrierAboveNoise = 4;
constexpr double kCarrierShare = 0.1;
constexpr double kUnkeyedEmpty = 0.05;
// The Baudot shift codes.
constexpr uint8_t kLtrs = 0x1F;
constexpr uint8_t kFigs = 0x1B;
// A held character weaker than this share of the strongest held is noise.
constexpr double kHeldStrength = 0.3;
}  // namespace

void Receiver::follow_keying(const Energies& e) {
  // Each step (every window, wherever it falls against the bits): each
  // filter's energy, averaged, and how often it holds next to nothing of
  // it while the other holds its tone. Keyed, each tone is off for a good
  // share of the time while the other is on; two steady carriers leave
  // neither filter empty (and when they stop, both empty at once).
  const double a = 1.0 / std::min(++m_keying_steps, kKeyingBits * m_steps);  // a plain mean at first
  const double fast = 1.0 / std::min(m_keying_steps, kKeyingMeanBits * m_steps);
  const double mark = std::max(0.0, double(e.mark)), space = std::max(0.0, double(e.space));
  m_keying_mark += fast * (mark - m_keying_mark);
  m_keying_space += fast * (space - m_keying_space);
  const bool mark_on = mark > kOnShare * m_keying_mark, space_on = space > kOnShare * m_keying_space;
  m_mark_empty += a * ((mark < kEmptyShare * m_keying_mark && space_on ? 1.0 : 0.0) - m_mark_empty);
  m_space_empty += a * ((space < kEmptyShare * m_keying_space && mark_on ? 1.0 : 0.0) - m_space_empty);
}

bool Receiver::unkeyed() const {
  // Both tones there, each well above the noise and neither far below the
  // other (a lone tone leaves something in the other filter, which a clean
  // recording has next to no noise to compare with), and neither filter
  // ever empty.
  const double noise = noise_energy();
  const double low = std::min(m_keying_mark, m_keying_space), high = std::max(m_keying_mark, m_keying_space);
  return noise > 0 && m_keying_steps >= kKeyingBits * m_steps / 2 && low > kCarrierAboveNoise * noise &&
         low > kCarrierShare * high && m_mark_empty < kUnkeyedEmpty && m_space_empty < kUnkeyedEmpty;
}

bool Receiver::signal_in_last_block() const { return m_afc.contrast_now() > kOpenNow; }

void Receiver::update_squelch(const CodeSink& sink) {
  // Opens on one block that stands well out of the noise, or on the
  // average (once it no longer remembers the last signal); closes on one
  // block back in the noise. The signal that shut it has gone: the next
  // may be weaker (another station), and is measured afresh.
  if (m_average_spent && m_afc.contrast() <= kOpenAverage) m_average_spent = false;
  // Two carriers on the tones without keying are no signal: it stays
  // shut, or shuts. Nor does it open on a space tone alone: a signal of
  // ours starts on mark, and a station beyond the range idling on its mark
  // may sit on our space (once open, a space tone alone is a signal whose
  // mark has faded, and read).
  const bool unkeyed = this->unkeyed();
  if (!m_squelch_open) {
    bool on_average = !m_average_spent && m_afc.settled() && m_afc.contrast() > kOpenAverage &&
                      m_afc.contrast_now() > kOpenAverage && !m_afc.lone_space() && !m_afc.lone_space_now();
    m_squelch_open = ((signal_in_last_block() && !m_afc.lone_space_now()) || on_average) && !unkeyed;
  } else if (m_afc.contrast_now() < kCloseNow || unkeyed) {
    m_squelch_open = false;
    m_average_spent = true;
    forget_levels();
    // The next signal starts in letters, whatever shift this one left:
    // its LTRS may be lost as the squelch opens, and its first word
    // printed in figures.
    if (m_bits == 5 && m_figures && sink) sink(kLtrs, false);
    m_figures = false;
  }
  // Characters held while it was shut go on if they are recent enough
  // and as strong as the signal that opened it, its last character's
  // worth of bit windows (the noise just before a signal makes characters
  // too); the others are dropped. All are measured now, against the same
  // levels.
  const double limit = m_nominal_period;
  while (!m_held.empty() && m_step_index - m_held.front().step > limit) m_held.pop_front();
  if (!m_squelch_open) return;
  double start_bit = 0;
  std::vector<double> strength;
  double strongest = character_strength(static_cast<double>(m_step_index - (m_bits + 2) * m_steps), &start_bit);
  for (const Held& h : m_held) {
    strength.push_back(character_strength(h.edge, &start_bit));
    strongest = std::max(strongest, strength.back());
  }
  for (size_t i = 0; i < m_held.size(); ++i)
    if (strength[i] >= kHeldStrength * strongest) hand_on(m_held[i].code, m_held[i].framing_error, sink);
  m_held.clear();
}

void Receiver::deliver(uint8_t code, bool framing_error, double edge, const CodeSink& sink) {
  if (!m_squelch_open) m_held.push_back({code, framing_error, m_step_index, edge});
  else hand_on(code, framing_error, sink);
}

void Receiver::hand_on(uint8_t code, bool framing_error, const CodeSink& sink) {
  if (m_bits == 5 && code == kFigs) m_figures = true;
  if (m_bits == 5 && code == kLtrs) m_figures = false;
  if (sink) sink(code, framing_error);
}

}  // namespace zt::modem
