#include "platform/modem/receiver.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zt::modem {

namespace {
constexpr double kBasebandRate = 4000;  // Hz, about
constexpr double kAfcRangeHz = 150;     // capture range either side of the set tones
constexpr double kLlrLimit = 30;        // no single bit window outweighs a character
// The least noise assumed, against the signal: the likelihoods of a clean
// signal then stay within what small errors of the model can shift.
constexpr double kNoiseFloor = 0.01;
// A character whose tones have fallen below this share of their levels is
// the signal going, not a start bit.
constexpr double kLostLevel = 0.25;
}  // namespace

Receiver::Receiver(double sample_rate, const ModemSettings& settings, const LineFormat& format)
    : m_settings(settings),
      m_format(format),
      m_down(sample_rate, centre_hz(settings), std::max(kBasebandRate, 32 * format.baud),
             settings.shift_hz / 2 + kAfcRangeHz + 100) {
  m_rate_d = m_down.out_rate();
  m_samples_per_bit = m_rate_d / format.baud;
  m_steps = std::clamp(static_cast<int>(m_samples_per_bit), 4, 16);
  m_bits = std::clamp(format.data_bits, 5, 8);
  m_mark_offset_hz = mark_tone_hz(settings) - centre_hz(settings);
  m_space_offset_hz = space_tone_hz(settings) - centre_hz(settings);
  m_osc_mark.set_frequency(-m_mark_offset_hz, m_rate_d);
  m_osc_space.set_frequency(-m_space_offset_hz, m_rate_d);
  m_ring_mark.assign(m_steps, cdouble{});
  m_ring_space.assign(m_steps, cdouble{});
  m_ring_length.assign(m_steps, 0);
  m_next_step_at = std::llround(m_samples_per_bit / m_steps);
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
  m_history[m_step_index % kHistory] = {static_cast<float>(std::norm(wm) * scale),
                                        static_cast<float>(std::norm(ws) * scale)};
  ++m_step_index;
  m_next_step_at = std::llround((m_step_index + 1) * m_samples_per_bit / m_steps);
  step(sink);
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

namespace {
// Returns the log-likelihood of a filter's energy e when the tone in it
// has energy a2 and the noise n (Rician).
double tone_likelihood(double e, double a2, double n) {
  return log_bessel_i0(2 * std::sqrt(e * a2) / n) - a2 / n;
}
}  // namespace

double Receiver::soft_bit(const Energies& e) const {
  if (!m_levels_known) return (e.mark - e.space) / (e.mark + e.space + 1e-30);
  // Mark: the mark filter holds the mark tone and the space filter its
  // side lobe; space the other way round. Each with its own noise.
  double am2 = m_signal_mark, as2 = m_signal_space;
  double nm = m_noise_mark_est, ns = m_noise_space_est;
  double mark = tone_likelihood(e.mark, am2, nm) + tone_likelihood(e.space, m_leak * am2, ns);
  double space = tone_likelihood(e.mark, m_leak * as2, nm) + tone_likelihood(e.space, as2, ns);
  return std::clamp(mark - space, -kLlrLimit, kLlrLimit);
}

double Receiver::soft_bit(double t) const { return soft_bit(energies_at(t)); }

double Receiver::timing_bit(double t) const {
  Energies e = energies_at(t);
  if (!m_levels_known) return (e.mark - e.space) / (e.mark + e.space + 1e-30);
  // Each tone against its own level: linear in how much of the window
  // each tone fills, so the sum over a character peaks at the right edge.
  return e.mark / m_level_mark - e.space / m_level_space;
}

void Receiver::step(const CodeSink& sink) {
  const double now = static_cast<double>(m_step_index);  // end time of the newest window
  const double half = m_steps / 2.0;
  for (;;) {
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
          found = true;
          break;
        }
      }
      if (!found) return;
      m_start_checked = false;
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
  bool following = std::abs(m_candidate - m_expected) < m_steps;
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
  double edge = best;
  if (std::abs(best - m_expected) < m_steps / 3.0) edge = m_expected + 0.25 * (best - m_expected);

  if (soft_bit(edge + m_steps) >= 0) return false;  // the start bit is mark
  if (signal_lost(edge)) return false;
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
  m_expected = edge + (1 + m_bits + m_format.stop_bits) * m_steps;
  // The next start may come after one stop bit.
  m_hunt_from = edge + (m_bits + 1.5) * m_steps;
  m_scan = 0;
  deliver(code, !stop, sink);
  return true;
}

bool Receiver::signal_lost(double edge) const {
  if (!m_levels_known) return false;
  // Each bit window against the level of the stronger tone in it.
  double sum = 0;
  for (int i = 0; i < m_bits + 2; ++i) {
    Energies e = energies_at(edge + (i + 1) * m_steps);
    sum += std::max(e.mark / m_level_mark, e.space / m_level_space);
  }
  return sum < kLostLevel * (m_bits + 2);
}

void Receiver::learn(double edge, const std::vector<bool>& bits) {
  for (size_t i = 0; i < bits.size(); ++i) {
    Energies e = energies_at(edge + (i + 1) * m_steps);
    // A plain mean over each tone's first bits, then a running one.
    int& seen = bits[i] ? m_seen_mark : m_seen_space;
    double a = 1.0 / std::min(++seen, 16);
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
    return std::max((off - m_leak * other_on) / (1 - m_leak), kNoiseFloor * other_on + 1e-30);
  };
  m_noise_mark_est = noise_of(m_noise_mark, m_level_space);
  m_noise_space_est = noise_of(m_noise_space, m_level_mark);
  m_signal_mark = std::max(0.0, m_level_mark - m_noise_mark_est);
  m_signal_space = std::max(0.0, m_level_space - m_noise_space_est);
  m_levels_known = m_seen_mark >= 8 && m_seen_space >= 8 && m_level_mark > 0 && m_level_space > 0;
  double noise = (m_noise_mark_est + m_noise_space_est) / 2;
  double signal = (m_signal_mark + m_signal_space) / 2;
  double ebn0 = noise > 0 ? signal / noise : 0;
  if (!m_squelch_open && ebn0 > 4) m_squelch_open = true;
  else if (m_squelch_open && ebn0 < 2.5) m_squelch_open = false;
  m_ebn0 = ebn0;
}

void Receiver::deliver(uint8_t code, bool framing_error, const CodeSink& sink) {
  if (m_squelch_open && sink) sink(code, framing_error);
}

TuneReport Receiver::tune() const {
  TuneReport r;
  r.mark_hz = centre_hz(m_settings) + m_mark_offset_hz;
  r.space_hz = centre_hz(m_settings) + m_space_offset_hz;
  r.locked = m_squelch_open;
  if (m_ebn0 > 0) r.snr_db = 10 * std::log10(m_ebn0) - 10 * std::log10(3000 / m_format.baud);
  return r;
}

}  // namespace zt::modem
