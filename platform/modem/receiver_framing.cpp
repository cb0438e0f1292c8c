// The receiver's character framing: finding each start bit, timing the
// character on all its bits, following characters that come back to back,
// and putting such a stream back in step when it was read out of step.
// A character's bits are read, and told from noise, in receiver_bits.cpp.
#include <algorithm>
#include <cmath>

#include "platform/modem/receiver.h"

namespace zt::modem {

namespace {
// A character whose tones have fallen below this share of their levels,
// and stand less than kClearlyAboveNoise times above the noise in its
// middle bit, is the signal going, not a start bit.
constexpr double kLostLevel = 0.25;
// Levels learned this long before (in seconds: longer than a block of the
// frequency control's and its step) are stale when a signal stands out of
// the noise all the same: a character too weak for them is another
// station, which came before the squelch had shut between the two.
constexpr double kStaleLevelsSeconds = 1.0;
// A character whose tones stand less than this many times above the noise
// (the mean over its bits of the filter of the tone that is on) is noise:
// noise alone gives about 1.5, a signal at -10 dB in 3 kHz about 7.
constexpr double kAboveNoise = 3.0;
constexpr double kClearlyAboveNoise = 5.0;
// A window whose timing statistic is below minus this holds space.
constexpr double kNotSpace = 0.3;
// The character clock's loop: the share of a timing error taken at once,
// and into the period.
constexpr double kPhaseGain = 0.3;
constexpr double kPeriodGain = 0.02;
// The framing check: characters looked back on, how much better (in bit
// windows read fully right) another step must fit to be taken, and the
// noise, in times its energy, that a window's tones are weighed against.
constexpr int kFramingChars = 4;
constexpr double kReframeMargin = 2.0;
constexpr double kNoiseWeight = 3.0;
// How much clearer (mark before, space after) a later start edge must be
// than the one a stream predicts for the sender to have paused.
constexpr double kPauseMargin = 1.0;
// How much worse (in bit windows read fully right) a character may fit
// where the character clock draws it than where it was found, for the
// clock to draw it there.
constexpr double kInStepMargin = 2.0;
}  // namespace

void Receiver::step(const CodeSink& sink) {
  const double now = static_cast<double>(m_step_index);  // end time of the newest window
  const double half = m_steps / 2.0;
  for (;;) {
    if (m_candidate < 0 && m_following) {
      // Characters have been following each other: the next one starts
      // where they say, unless the sender paused, which shows as mark all
      // through it. (A start bit misread in the noise must not lose it.)
      if (now < m_expected + (m_bits + 2) * m_steps + m_steps + 1) return;
      m_following = false;
      bool space = soft_bit(m_expected + m_steps) < 0;
      for (int i = 0; i < m_bits && !space; ++i) space = soft_bit(m_expected + (i + 2) * m_steps) < 0;
      // A pause shorter than a character: the start bit where the stream
      // said is mark, and the filters cross to space later than it allows.
      // That character is hunted for where it starts.
      if (space && soft_bit(m_expected + m_steps) >= 0) {
        double later = first_crossing(m_expected + half, m_expected + (m_bits + 2) * m_steps) - half;
        auto edge_at = [&](double e) { return timing_bit(e) - timing_bit(e + m_steps); };
        if (later > m_expected + half && edge_at(later) > edge_at(m_expected) + kPauseMargin) space = false;
      }
      m_paused = !space;
      if (space) {
        m_candidate = m_expected;
        m_crossing = m_expected + half;
        m_start_checked = true;
        m_in_stream = true;
      } else {
        m_hunt_from = m_expected - half;
      }
    }
    if (m_candidate < 0) {
      // Hunt: the filters cross from mark to space half a bit after a
      // start bit begins.
      double t = std::max(std::ceil(m_hunt_from + half), 2.0);
      if (m_scan < t) m_scan = t;
      bool found = false;
      while (m_scan <= now) {
        double d0 = timing_bit(m_scan - 1), d1 = timing_bit(m_scan);
        m_scan += 1;
        if (d0 >= 0 && d1 < 0) {
          m_crossing = m_scan - 2 + d0 / (d0 - d1);
          m_candidate = m_crossing - half;
          // A start bit follows at least a stop bit of mark: the bit
          // before the edge (less a quarter, for senders that stop on a
          // single bit) must not be space (it may be neither, with the
          // mark tone lost in a fade).
          if (timing_bit(m_candidate - m_steps / 4.0) <= -kNotSpace) {
            m_candidate = -1;
            continue;
          }
          found = true;
          break;
        }
      }
      if (!found) return;
      m_start_checked = false;
      m_in_stream = false;
    }
    if (!m_start_checked) {
      if (now < m_candidate + m_steps + 1) return;
      if (soft_bit(m_candidate + m_steps) >= 0) {  // no start bit after all
        m_candidate = -1;
        continue;
      }
      m_start_checked = true;
    }
    if (now < m_candidate + (m_bits + 2) * m_steps + m_steps + 1) return;
    if (!try_frame(sink)) m_scan = std::floor(m_crossing) + 2;
    m_candidate = -1;
  }
}

double Receiver::first_crossing(double from, double to) const {
  for (double t = std::max(std::ceil(from), 2.0); t <= to; t += 1) {
    double d0 = timing_bit(t - 1), d1 = timing_bit(t);
    if (d0 >= 0 && d1 < 0) return t - 1 + d0 / (d0 - d1);
  }
  return -1e18;
}

double Receiver::frame_metric(double edge) const {
  double m = timing_bit(edge) - timing_bit(edge + m_steps);  // mark before, then the start bit
  for (int i = 0; i < m_bits; ++i) m += std::abs(timing_bit(edge + (i + 2) * m_steps));
  return m + timing_bit(edge + (m_bits + 2) * m_steps);  // the stop bit
}

bool Receiver::try_frame(const CodeSink& sink) {
  const double half = m_steps / 2.0;
  // The edge that best explains the whole character, near where the
  // filters crossed (and where the previous characters say it falls).
  bool following = std::abs(m_candidate - m_expected) < half;
  double lo = m_candidate - half, hi = m_candidate + half;
  if (following) {
    lo = std::min(lo, m_expected - half);
    hi = std::max(hi, m_expected + half);
  }
  double best = lo, best_metric = -1e300;
  for (double e = lo; e <= hi; e += 1) {
    double m = frame_metric(e);
    if (m > best_metric) {
      best_metric = m;
      best = e;
    }
  }
  double before = frame_metric(best - 1), after = frame_metric(best + 1);
  double curve = before - 2 * best_metric + after;
  if (curve < 0) best += std::clamp(0.5 * (before - after) / curve, -0.5, 0.5);
  // A character clock: while characters follow each other, the edge is
  // drawn towards the one predicted and the period follows the sender's;
  // but not where the character fits clearly worse than where it was
  // found, which is no stream's jitter.
  double edge = best;
  double error = best - m_expected;
  bool in_step = false;
  if (std::abs(error) < half) {
    double drawn = m_expected + kPhaseGain * error;
    in_step = frame_metric(drawn) >= best_metric - kInStepMargin;
    if (in_step) {
      edge = drawn;
      m_period = std::clamp(m_period + kPeriodGain * error, m_nominal_period - 0.7 * m_steps,
                            m_nominal_period + 0.7 * m_steps);
    }
  }
  // Read where the stream said but found later, out of its step: the
  // sender paused, for about half a bit (the start bit where the stream
  // said was neither tone, so the pause went unseen there).
  if (m_in_stream && !in_step && error > 0) m_paused = true;
  // Found by a hunt long after the last character: a stream starts here,
  // after the noise or a pause of more than a character.
  if (!m_in_stream && !in_step && edge - m_last_edge > 2 * m_period) m_paused = true;

  if (!m_in_stream && soft_bit(edge + m_steps) >= 0) {  // the start bit is mark
    return false;
  }
  if (edge < m_last_edge + (m_bits + 1) * m_steps) return false;  // inside the last character
  double start_strength = 0, strength = character_strength(edge, &start_strength);
  if (m_levels_known && strength < kLostLevel &&
      edge - m_last_edge > kStaleLevelsSeconds * m_format.baud * m_steps && signal_in_last_block()) {
    forget_levels();
    strength = character_strength(edge, &start_strength);
  }
  // Noise: the signal has gone, or not yet come; a character in the noise
  // at the end of a signal, where it is also far weaker than the signal
  // was; one not in a stream that stands out of the noise in a few of its
  // bits only (the noise before a signal and its first bits); or the
  // signal has just come up, and what came before it in the noise looked
  // like a start bit (which cannot be in a stream of characters). A
  // signal that has fallen at once but stands well out of the noise is
  // read as it is.
  double level_mark = 0, level_space = 0;
  std::vector<bool> bits = read_bits(edge, &level_mark, &level_space);
  double middle = 0, above = above_noise(edge, bits, level_mark, level_space, &middle);
  const bool noise = noise_energy() > 0 ? above < kAboveNoise || (!m_in_stream && middle < kAboveNoise) ||
                                               (m_levels_known && strength < kLostLevel && middle < kClearlyAboveNoise)
                                         : m_levels_known && strength < kLostLevel;  // before the noise is measured
  if (noise) {
    return false;
  }
  double own_start = 0, own_strength = character_strength(edge, &own_start, true);
  if (!m_in_stream && own_start < kLostLevel * own_strength) {
    return false;
  }
  uint8_t code = 0;
  for (int i = 0; i < m_bits; ++i)
    if (bits[i + 1]) code |= static_cast<uint8_t>(1u << i);
  bool stop = bits.back();
  // The levels are learned from a signal only: noise while the squelch
  // is shut would teach levels it has, and a signal coming up against
  // them could look like one with a tone lost.
  if (m_squelch_open) learn(edge, bits);
  m_last_edge = edge;
  m_expected = edge + m_period;
  // A stop bit read as space most likely means the framing is wrong (the
  // receiver came in during a character): the next start is hunted for.
  // So is it in the noise, where there are no characters to follow.
  // A stop bit with neither tone in it (the mark tone lost just then) is
  // no evidence of that.
  bool clear_space = true;
  if (!stop && m_in_stream && m_levels_known) {
    Energies e = energies_at(edge + (m_bits + 2) * m_steps);
    clear_space = e.space > kLostLevel * m_level_space;
  }
  m_following = (stop || !clear_space) && m_squelch_open;
  // The step of a stream can be checked only over characters sent after
  // the sender's last pause: the earlier ones lie elsewhere.
  m_since_pause = m_paused ? 0 : m_since_pause + 1;
  // Nor can its period: a sender that pauses is learned afresh (pauses of
  // part of a bit, taken for lateness, had drawn the period out).
  if (m_paused) m_period = m_nominal_period;
  m_paused = false;
  if (m_squelch_open && m_since_pause >= 1) check_framing(edge);
  // Should the sender pause, the next start may come after one stop bit.
  m_hunt_from = edge + (m_bits + 1.5) * m_steps;
  m_scan = 0;
  deliver(code, !stop, edge, sink);
  return true;
}

int Receiver::framing_terms(double edge, double* terms) const {
  // Mark before each start, space in it, mark in the stop bit, for the
  // last few characters in step with this edge. Each bit window counts as
  // how clearly it holds one tone rather than the other, whatever its
  // strength: the signal may have risen or fallen between the characters,
  // and against levels learned before a fall the characters before it
  // would outweigh all after it. Windows in the noise count for less.
  const double floor = m_levels_known ? kNoiseWeight * noise_energy() * (1 / m_norm_mark + 1 / m_norm_space) / 2 : 0;
  auto clarity = [&](double t) {
    Energies x = energies_at(t);
    double mark = std::max(0.0, x.mark / m_norm_mark), space = std::max(0.0, x.space / m_norm_space);
    if (!m_levels_known) mark = std::max(0.0, double(x.mark)), space = std::max(0.0, double(x.space));
    return (mark - space) / (mark + space + floor + 1e-30);
  };
  int k = 0;
  for (; k < std::min(kFramingChars, m_since_pause + 1); ++k) {
    double e = edge - k * m_period;
    if (e - m_steps < m_step_index - kHistory + 2) break;
    terms[k] = clarity(e) - clarity(e + m_steps) + clarity(e + (m_bits + 2) * m_steps);
  }
  return k;
}

void Receiver::check_framing(double edge) {
  // Characters back to back read out of step (the receiver came in during
  // one, or after a fade) can look right one at a time: the step of the
  // last few as a whole is checked against every other, and taken where
  // another fits clearly better.
  double terms[kFramingChars];
  auto score = [&](double e) {
    double sum = 0;
    for (int k = 0, n = framing_terms(e, terms); k < n; ++k) sum += terms[k];
    return sum;
  };
  double best = edge, best_score = score(edge);
  const double own = best_score;
  for (double e = edge - m_period + m_steps / 2.0; e <= edge - m_steps / 2.0; e += 1) {
    double s = score(e);
    if (s > best_score) {
      best_score = s;
      best = e;
    }
  }
  if (best == edge || best_score < own + kReframeMargin) return;
  // The next character in the new step that does not overlap this one.
  m_expected = best + m_period;
  while (m_expected < edge + (m_bits + 1.5) * m_steps) m_expected += m_period;
  m_following = true;
}

}  // namespace zt::modem
