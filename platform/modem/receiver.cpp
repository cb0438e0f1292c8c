#include "platform/modem/receiver.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zt::modem {

namespace {
constexpr double kBasebandRate = 4000;  // Hz, about
constexpr double kAfcRangeHz = 150;     // capture range either side of the set tones
constexpr double kAfcJumpHz = 10;       // a change of tune taken at once
constexpr double kAfcSmoothing = 0.3;   // the share of a smaller one taken
// The weakest one tone is taken to be against the other (-13 dB).
constexpr double kDeepestFade = 0.05;
// A character whose tones have fallen below this share of their levels is
// the signal going, not a start bit.
constexpr double kLostLevel = 0.25;
// The character clock's loop: the share of a timing error taken at once,
// and into the period.
constexpr double kPhaseGain = 0.3;
// The tune measurement's average over the bits of each tone.
constexpr double kTurnAverage = 1.0 / 64;
// The framing check: characters looked back on, and how much better
// (in bit windows read fully right) another step must fit to be taken.
constexpr int kFramingChars = 4;
constexpr double kReframeMargin = 2.0;
// The squelch, on the frequency control's contrast (noise alone: below 3
// for a block, below 1.8 on average; a signal at -8 dB in 3 kHz: above 4.8
// for a block).
constexpr double kOpenNow = 4.0;
constexpr double kOpenAverage = 2.5;
constexpr double kCloseNow = 1.9;
// A held character weaker than this share of the strongest held is noise.
constexpr double kHeldStrength = 0.3;
constexpr double kPeriodGain = 0.02;
}  // namespace

Receiver::Receiver(double sample_rate, const ModemSettings& settings, const LineFormat& format)
    : m_settings(settings),
      m_format(format),
      m_down(sample_rate, centre_hz(settings), std::max(kBasebandRate, 32 * format.baud),
             settings.shift_hz / 2 + kAfcRangeHz + 100),
      m_rate_d(m_down.out_rate()),
      m_afc(m_rate_d, mark_tone_hz(settings) - centre_hz(settings), space_tone_hz(settings) - centre_hz(settings),
            format.baud, kAfcRangeHz) {
  m_samples_per_bit = m_rate_d / format.baud;
  m_steps = std::clamp(static_cast<int>(m_samples_per_bit), 4, 16);
  m_bits = std::clamp(format.data_bits, 5, 8);
  m_set_mark_offset = m_mark_offset_hz = mark_tone_hz(settings) - centre_hz(settings);
  m_set_space_offset = m_space_offset_hz = space_tone_hz(settings) - centre_hz(settings);
  m_osc_mark.set_frequency(-m_mark_offset_hz, m_rate_d);
  m_osc_space.set_frequency(-m_space_offset_hz, m_rate_d);
  m_ring_mark.assign(m_steps, cdouble{});
  m_ring_space.assign(m_steps, cdouble{});
  m_ring_length.assign(m_steps, 0);
  m_next_step_at = std::llround(m_samples_per_bit / m_steps);
  m_nominal_period = m_period = (1 + m_bits + format.stop_bits) * m_steps;
  // Energy one tone leaves in the other's filter over a bit: the square
  // of the sinc of the shift in bit rates.
  double h = settings.shift_hz / format.baud;
  double x = std::numbers::pi * h;
  m_leak = std::pow(std::sin(x) / x, 2);
}

void Receiver::feed(const float* mono, size_t n, const CodeSink& sink) {
  cfloat z;
  for (size_t i = 0; i < n; ++i)
    if (m_down.push(mono[i], &z)) baseband(z, sink);
}

void Receiver::baseband(cfloat z, const CodeSink& sink) {
  if (m_afc.push(z)) {
    if (m_afc.locked()) follow_tones();
    update_squelch(sink);
  }
  cdouble zd(z.real(), z.imag());
  m_acc_mark += zd * m_osc_mark.next();
  m_acc_space += zd * m_osc_space.next();
  if (++m_sample < m_next_step_at) return;
  int slot = static_cast<int>(m_step_index % m_steps);
  m_ring_mark[slot] = m_acc_mark;
  m_ring_space[slot] = m_acc_space;
  m_ring_length[slot] = static_cast<int>(m_sample - m_step_start);
  m_step_start = m_sample;
  m_acc_mark = m_acc_space = cdouble{};
  cdouble wm{}, ws{};
  int length = 0;
  for (int i = 0; i < m_steps; ++i) {
    wm += m_ring_mark[i];
    ws += m_ring_space[i];
    length += m_ring_length[i];
  }
  // Windows are a sample longer or shorter than a bit now and then: the
  // energies are scaled to the length of a bit.
  double scale = length > 0 ? m_samples_per_bit / length : 0;
  scale *= scale;
  m_step_sums[m_step_index % kHistory] = {cfloat(m_ring_mark[slot]), cfloat(m_ring_space[slot])};
  m_history[m_step_index % kHistory] = {static_cast<float>(std::norm(wm) * scale),
                                        static_cast<float>(std::norm(ws) * scale)};
  ++m_step_index;
  m_next_step_at = std::llround((m_step_index + 1) * m_samples_per_bit / m_steps);
  step(sink);
}

void Receiver::follow_tones() {
  // A large step is a new signal and taken at once; small ones are
  // smoothed.
  double target = m_afc.offset_hz();
  double step = target - m_tuned_offset;
  if (std::abs(step) > kAfcJumpHz) {
    m_tuned_offset = target;
    m_turn_mark = m_turn_space = cdouble{};  // measured against the old place
  } else {
    m_tuned_offset += kAfcSmoothing * step;
  }
  m_mark_offset_hz = m_set_mark_offset + m_tuned_offset;
  m_space_offset_hz = m_set_space_offset + m_tuned_offset;
  m_osc_mark.set_frequency(-m_mark_offset_hz, m_rate_d);
  m_osc_space.set_frequency(-m_space_offset_hz, m_rate_d);
}

Receiver::Energies Receiver::energies_at(double t) const {
  double k = t - 1;
  int64_t k0 = static_cast<int64_t>(std::floor(k));
  double f = k - k0;
  int64_t newest = m_step_index - 1, oldest = std::max<int64_t>(0, m_step_index - kHistory);
  k0 = std::clamp(k0, oldest, newest);
  int64_t k1 = std::min(k0 + 1, newest);
  const Energies& a = m_history[k0 % kHistory];
  const Energies& b = m_history[k1 % kHistory];
  return {static_cast<float>(a.mark + f * (b.mark - a.mark)), static_cast<float>(a.space + f * (b.space - a.space))};
}

double Receiver::soft_bit(const Energies& e) const {
  if (!m_levels_known) return (e.mark - e.space) / (e.mark + e.space + 1e-30);
  // Each tone's amplitude against its own level, so that a faded tone
  // counts as much as the other.
  return std::sqrt(e.mark / m_norm_mark) - std::sqrt(e.space / m_norm_space);
}

double Receiver::soft_bit(double t) const { return soft_bit(energies_at(t)); }

double Receiver::timing_bit(double t) const {
  Energies e = energies_at(t);
  if (!m_levels_known) return (e.mark - e.space) / (e.mark + e.space + 1e-30);
  // Each tone against its own level: linear in how much of the window
  // each tone fills, so the sum over a character peaks at the right edge.
  return e.mark / m_norm_mark - e.space / m_norm_space;
}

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
          // single bit) must be mark.
          if (timing_bit(m_candidate - m_steps / 4.0) <= 0) {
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
  // drawn towards the one predicted and the period follows the sender's.
  double edge = best;
  double error = best - m_expected;
  if (std::abs(error) < half) {
    edge = m_expected + kPhaseGain * error;
    m_period = std::clamp(m_period + kPeriodGain * error, m_nominal_period - 0.7 * m_steps,
                          m_nominal_period + 0.7 * m_steps);
  }

  if (!m_in_stream && soft_bit(edge + m_steps) >= 0) return false;  // the start bit is mark
  if (edge < m_last_edge + (m_bits + 1) * m_steps) return false;  // inside the last character
  if (not_a_character(edge)) return false;
  std::vector<bool> bits{false};
  uint8_t code = 0;
  for (int i = 0; i < m_bits; ++i) {
    bool one = soft_bit(edge + (i + 2) * m_steps) > 0;
    bits.push_back(one);
    if (one) code |= static_cast<uint8_t>(1u << i);
  }
  bool stop = soft_bit(edge + (m_bits + 2) * m_steps) > 0;
  bits.push_back(stop);
  learn(edge, bits);
  m_last_edge = edge;
  m_expected = edge + m_period;
  // A stop bit read as space most likely means the framing is wrong (the
  // receiver came in during a character): the next start is hunted for.
  // So is it in the noise, where there are no characters to follow.
  m_following = stop && m_squelch_open;
  if (m_squelch_open) check_framing(edge);
  // Should the sender pause, the next start may come after one stop bit.
  m_hunt_from = edge + (m_bits + 1.5) * m_steps;
  m_scan = 0;
  double strength = 0;
  for (int i = 0; i < m_bits + 2; ++i) {
    Energies e = energies_at(edge + (i + 1) * m_steps);
    strength += std::max(e.mark, e.space);
  }
  deliver(code, !stop, strength, sink);
  return true;
}

double Receiver::framing_score(double edge) const {
  // Mark before each start, space in it, mark in the stop bit, for the
  // last few characters in step with this edge.
  double score = 0;
  for (int k = 0; k < kFramingChars; ++k) {
    double e = edge - k * m_period;
    if (e - m_steps < m_step_index - kHistory + 2) break;
    score += timing_bit(e) - timing_bit(e + m_steps) + timing_bit(e + (m_bits + 2) * m_steps);
  }
  return score;
}

void Receiver::check_framing(double edge) {
  // Characters back to back read out of step (the receiver came in during
  // one, or after a fade) can look right one at a time: the step of the
  // last few as a whole is checked against every other, and taken where
  // another fits clearly better.
  double best = edge, best_score = framing_score(edge);
  const double own = best_score;
  for (double e = edge - m_period + m_steps / 2.0; e <= edge - m_steps / 2.0; e += 1) {
    double score = framing_score(e);
    if (score > best_score) {
      best_score = score;
      best = e;
    }
  }
  if (best == edge || best_score < own + kReframeMargin) return;
  // The next character in the new step that does not overlap this one.
  m_expected = best + m_period;
  while (m_expected < edge + (m_bits + 1.5) * m_steps) m_expected += m_period;
  m_following = true;
}

bool Receiver::not_a_character(double edge) const {
  // Each bit window against the level of the stronger tone in it.
  double sum = 0, start = 0;
  for (int i = 0; i < m_bits + 2; ++i) {
    Energies e = energies_at(edge + (i + 1) * m_steps);
    double strength = m_levels_known ? std::max(e.mark / m_norm_mark, e.space / m_norm_space)
                                     : std::max(e.mark, e.space);
    sum += strength;
    if (i == 0) start = strength;
  }
  // The signal has gone; or it has just come up, and what came before it
  // in the noise looked like a start bit (which cannot be in a stream of
  // characters).
  if (m_levels_known && sum < kLostLevel * (m_bits + 2)) return true;
  return !m_in_stream && start < kLostLevel * sum / (m_bits + 2);
}

void Receiver::learn(double edge, const std::vector<bool>& bits) {
  for (size_t i = 0; i < bits.size(); ++i) {
    Energies e = energies_at(edge + (i + 1) * m_steps);
    // A plain mean over each tone's first bits, then a running one.
    int& seen = bits[i] ? m_seen_mark : m_seen_space;
    double a = 1.0 / std::min(++seen, 16);
    // The turn of the tone's steps inside the bit.
    double end = edge + (i + 1) * m_steps;
    cdouble turn{};
    int tone = bits[i] ? 0 : 1;
    for (int64_t k = static_cast<int64_t>(std::ceil(end - m_steps)) + 1; k < static_cast<int64_t>(end); ++k) {
      if (k < 1 || k >= m_step_index || m_step_index - k >= kHistory) continue;
      turn += cdouble(m_step_sums[k % kHistory][tone]) * std::conj(cdouble(m_step_sums[(k - 1) % kHistory][tone]));
    }
    cdouble& avg = bits[i] ? m_turn_mark : m_turn_space;
    avg += kTurnAverage * (turn - avg);
    if (bits[i]) {
      m_level_mark += a * (e.mark - m_level_mark);
      m_noise_space += a * (e.space - m_noise_space);
    } else {
      m_level_space += a * (e.space - m_level_space);
      m_noise_mark += a * (e.mark - m_noise_mark);
    }
  }
  // The filter of the tone that is off hears the other through its side
  // lobe (m_leak of its energy) as well as the noise.
  auto noise_of = [&](double off, double other_on) {
    return std::max((off - m_leak * other_on) / (1 - m_leak), 1e-9 * other_on + 1e-30);
  };
  double noise_mark = noise_of(m_noise_mark, m_level_space);
  double noise_space = noise_of(m_noise_space, m_level_mark);
  double noise = (noise_mark + noise_space) / 2;
  double signal = (m_level_mark - noise_mark + m_level_space - noise_space) / 2;
  m_ebn0 = std::max(0.0, signal / noise);
  // A tone far weaker than the other is a level not yet learned (a signal
  // that has just come up in the noise, say), not a fade: it is taken as
  // no weaker than the deepest fade the decisions follow.
  m_norm_mark = std::max(m_level_mark, kDeepestFade * m_level_space);
  m_norm_space = std::max(m_level_space, kDeepestFade * m_level_mark);
  m_levels_known = m_seen_mark >= 8 && m_seen_space >= 8 && m_level_mark > 0 && m_level_space > 0;
}

void Receiver::update_squelch(const CodeSink& sink) {
  // Opens on one block that stands well out of the noise, or on the
  // average; closes on one block back in the noise.
  if (!m_squelch_open) {
    m_squelch_open = m_afc.contrast_now() > kOpenNow ||
                     (m_afc.contrast() > kOpenAverage && m_afc.contrast_now() > kOpenAverage);
  } else if (m_afc.contrast_now() < kCloseNow) {
    m_squelch_open = false;
  }
  // Characters held while it was shut go on if they are recent enough
  // and as strong as the signal that opened it (the noise just before a
  // signal makes characters too); the others are dropped.
  const double limit = m_nominal_period;
  while (!m_held.empty() && m_step_index - m_held.front().step > limit) m_held.pop_front();
  if (!m_squelch_open) return;
  double strongest = 0;
  for (const Held& h : m_held) strongest = std::max(strongest, h.strength);
  for (const Held& h : m_held)
    if (sink && h.strength >= kHeldStrength * strongest) sink(h.code, h.framing_error);
  m_held.clear();
}

void Receiver::deliver(uint8_t code, bool framing_error, double strength, const CodeSink& sink) {
  if (!m_squelch_open) m_held.push_back({code, framing_error, m_step_index, strength});
  else if (sink) sink(code, framing_error);
}

TuneReport Receiver::tune() const {
  TuneReport r;
  // Where the filters are, and how far each tone turns against them.
  const double hz_per_radian = m_rate_d * m_steps / m_samples_per_bit / (2 * std::numbers::pi);
  r.mark_hz = centre_hz(m_settings) + m_mark_offset_hz;
  r.space_hz = centre_hz(m_settings) + m_space_offset_hz;
  if (m_squelch_open && m_levels_known) {
    r.mark_hz += std::arg(m_turn_mark) * hz_per_radian;
    r.space_hz += std::arg(m_turn_space) * hz_per_radian;
  }
  r.locked = m_squelch_open;
  if (m_ebn0 > 0) r.snr_db = 10 * std::log10(m_ebn0) - 10 * std::log10(3000 / m_format.baud);
  return r;
}

}  // namespace zt::modem
