#include "platform/modem/afc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zt::modem {

namespace {
// Pair power against noise to count as found (noise alone stays below 1.8
// over minutes; a signal at -12 dB in 3 kHz gives 2.7 and more).
constexpr double kLockContrast = 2.2;
constexpr double kUnlockContrast = 1.8;
// Until the average spans its time constant it is little steadier than a
// single block, which noise alone takes up to 3: it must stand higher.
constexpr double kLockContrastEarly = 4.0;
// How far from each tone (in bit rates) the noise is measured, near the
// pair and far from it.
constexpr double kToneReach = 2.5;
constexpr double kFarReach = 25;
// The fifth weakest of a band of noise alone lies this share of the mean
// noise of a bin (measured, with the average as it is).
constexpr double kQuietShare = 0.72;
// The mark lobe's extra weight in finding the pair (one tone 10 dB below
// the other is still found where it is).
constexpr double kMarkPreference = 0.05;
// Tones this many bit rates apart or more have lobes apart; a lone tone's
// power counts for this share in a pair's score, unless another tone
// stands a shift beyond it with this share of its power.
constexpr double kLobesApart = 1.5;
constexpr double kLoneShare = 0.05;
constexpr double kPartner = 0.3;
}  // namespace

Afc::Afc(double rate, double mark_hz, double space_hz, double baud, double range_hz, double flat_hz)
    : m_rate(rate), m_set_mark(mark_hz), m_set_space(space_hz), m_baud(baud), m_range(range_hz), m_flat(flat_hz) {
  // Bins of about a twelfth of the bit rate: a tone's lobe spans a dozen.
  m_size = 64;
  while (m_size < 4096 && rate / m_size > baud / 12) m_size *= 2;
  m_block.assign(m_size, cfloat{});
  m_window.resize(m_size);
  for (size_t i = 0; i < m_size; ++i) {
    m_window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / m_size));
    m_window_power += double(m_window[i]) * m_window[i];
  }
  m_spectrum.assign(m_size, 0.0);
  m_last.assign(m_size, 0.0);
  m_work.resize(m_size);
}

bool Afc::push(cfloat z) {
  m_block[m_pos] = z;
  m_pos = (m_pos + 1) % m_size;
  if (m_pos == 0) m_full = true;
  if (++m_since < m_size / 2 || !m_full) return false;
  m_since = 0;
  analyse();
  return true;
}

double Afc::contrast_of(const std::vector<double>& spectrum, double* offset) const {
  // The offset of the pair that explains the most power, a bin at a time,
  // then between bins. A signal idling on mark is a single tone, which the
  // pair would explain as well with its space lobe on it: the mark lobe
  // weighs a little more, so that the tone is taken for mark.
  //
  // With the tones well apart (their lobes apart), a keyed signal fills
  // both lobes: the pair's score is the power the two share, and a lone
  // tone counts for little of its own (enough to be found where there is
  // nothing else: the idle before the first character). A lone tone with
  // a partner a shift further out belongs to a pair beyond the range (a
  // station beside this one, whose tone reaches into it): it counts for
  // nothing of its own, however strong.
  const double step = m_rate / m_size;
  const double shift = m_set_space - m_set_mark;
  const bool apart = std::abs(shift) > kLobesApart * m_baud;
  auto pair = [&](double off) { return lobe(spectrum, m_set_mark + off) + lobe(spectrum, m_set_space + off); };
  auto score = [&](double off) {
    double m = lobe(spectrum, m_set_mark + off), s = lobe(spectrum, m_set_space + off);
    if (!apart) return (1 + kMarkPreference) * m + s;
    double beyond = s > m ? lobe(spectrum, m_set_space + off + shift) : lobe(spectrum, m_set_mark + off - shift);
    double lone = beyond > kPartner * std::max(m, s) ? 0 : kLoneShare;
    return 2 * std::min(m, s) + lone * std::abs(m - s) + kMarkPreference * m;
  };
  double best = 0, best_score = -1;
  for (double off = -m_range; off <= m_range; off += step) {
    double p = score(off);
    if (p > best_score) {
      best_score = p;
      best = off;
    }
  }
  const double best_power = pair(best);
  if (offset) {
    double before = score(best - step), after = score(best + step);
    double curve = before - 2 * best_score + after;
    if (curve < 0) best += step * std::clamp(0.5 * (before - after) / curve, -0.5, 0.5);
    *offset = best;
  }
  // The noise floor: the median of the band searched.
  std::vector<double> band;
  double lo = std::min(m_set_mark, m_set_space) - m_range - m_baud;
  double hi = std::max(m_set_mark, m_set_space) + m_range + m_baud;
  for (double f = lo; f <= hi; f += step) band.push_back(power_at(spectrum, f));
  std::nth_element(band.begin(), band.begin() + band.size() / 2, band.end());
  double floor = band[band.size() / 2];
  double weights = 0;
  for (double d = -m_baud / 2; d <= m_baud / 2; d += step) weights += 1 - std::abs(d) / (m_baud / 2);
  return floor > 0 ? best_power / (2 * weights * floor) : 0;
}

double Afc::quiet_power(const std::vector<double>& spectrum, bool far) const {
  // The band, but for the tones' main lobes where the pair was found (2.5
  // bit rates either way), or far from them, holds noise and the tones'
  // skirts; its weaker fifth, noise alone. Their boundary stands below the
  // mean noise of a bin by a share measured on noise alone.
  std::vector<double> band;
  const double step = m_rate / m_size;
  const double lo = far ? -m_flat : std::min(m_set_mark, m_set_space) - m_range - m_baud;
  const double hi = far ? m_flat : std::max(m_set_mark, m_set_space) + m_range + m_baud;
  // (Far, no further than three quarters of the flat band: at high speeds
  // the skirts reach beyond it, and the nearest quiet place is taken.)
  const double reach = far ? std::min(kFarReach * m_baud, 0.75 * m_flat) : kToneReach * m_baud;
  for (double f = lo; f <= hi; f += step) {
    if (std::abs(f - m_set_mark - m_offset) < reach || std::abs(f - m_set_space - m_offset) < reach) continue;
    band.push_back(power_at(spectrum, f));
  }
  if (band.size() < 8) return 0;
  std::nth_element(band.begin(), band.begin() + band.size() / 5, band.end());
  return band[band.size() / 5] / kQuietShare;
}

double Afc::power_at(const std::vector<double>& spectrum, double hz) const {
  double bin = hz / m_rate * m_size;
  double f = std::floor(bin);
  long b0 = static_cast<long>(f);
  auto at = [&](long b) { return spectrum[static_cast<size_t>(((b % long(m_size)) + long(m_size)) % long(m_size))]; };
  return at(b0) + (bin - f) * (at(b0 + 1) - at(b0));
}

double Afc::lobe(const std::vector<double>& spectrum, double hz) const {
  // A triangle over the main lobe, half a bit rate either way.
  const double step = m_rate / m_size, half = m_baud / 2;
  double sum = 0;
  for (double d = -half; d <= half; d += step) sum += (1 - std::abs(d) / half) * power_at(spectrum, hz + d);
  return sum;
}

void Afc::analyse() {
  for (size_t i = 0; i < m_size; ++i) m_work[i] = m_block[(m_pos + i) % m_size] * m_window[i];
  fft(m_work);
  const double a = 1.0 / std::min<double>(++m_blocks, kSettledBlocks);
  for (size_t i = 0; i < m_size; ++i) {
    m_last[i] = std::norm(m_work[i]);
    m_spectrum[i] += a * (m_last[i] - m_spectrum[i]);
  }
  m_contrast_now = contrast_of(m_last, nullptr);

  double best = 0;
  m_contrast = contrast_of(m_spectrum, &best);
  // The average once it has settled, the last block alone till then.
  m_noise = quiet_power(m_blocks >= kSettledBlocks ? m_spectrum : m_last) / m_window_power;
  m_far_noise = m_blocks >= kSettledBlocks ? quiet_power(m_spectrum, true) / m_window_power : 0;
  const double lock_at = m_blocks < kSettledBlocks ? kLockContrastEarly : kLockContrast;
  if (!m_locked && m_contrast > lock_at) m_locked = true;
  else if (m_locked && m_contrast < kUnlockContrast) m_locked = false;
  if (!m_locked) return;
  m_offset = best;
}

}  // namespace zt::modem
