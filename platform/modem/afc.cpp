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
// In the power a pair holds: a tone's lobe is its own when it holds this
// many times what the lobes a bit rate either side hold; a tone is alone
// with the other below this share of it (-13 dB); a partner a shift
// further out counts from this share of it (over one block a station may
// send little of its other tone) and this many times a lobe of noise.
constexpr double kOwnMargin = 1.5;
constexpr double kLoneTone = 0.05;
constexpr double kFarPartner = 0.03;
constexpr double kPartnerAboveNoise = 4;
// The weakest bin believed against the strongest of the baseband (70 dB).
constexpr double kDynamicRange = 1e-7;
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

double Afc::contrast_of(const std::vector<double>& spectrum, double* offset, bool* lone_space) const {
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
  auto score = [&](double off) {
    double m = lobe(spectrum, m_set_mark + off), s = lobe(spectrum, m_set_space + off);
    if (!apart) return (1 + kMarkPreference) * m + s;
    double beyond = s > m ? lobe(spectrum, m_set_space + off + shift) : lobe(spectrum, m_set_mark + off - shift);
    double lone = beyond > kPartner * std::max(m, s) ? 0 : kLoneShare;
    return 2 * std::min(m, s) + lone * std::abs(m - s) + kMarkPreference * m;
  };
  // The noise floor: the median of the band searched, and no lower than
  // the strongest bin of the baseband allows (a clean recording's floor is
  // its rounding, far below which a strong station's spectrum has specks
  // of its own wherever the tones are).
  std::vector<double> band;
  double lo = std::min(m_set_mark, m_set_space) - m_range - m_baud;
  double hi = std::max(m_set_mark, m_set_space) + m_range + m_baud;
  for (double f = lo; f <= hi; f += step) band.push_back(power_at(spectrum, f));
  std::nth_element(band.begin(), band.begin() + band.size() / 2, band.end());
  const double strongest = *std::max_element(spectrum.begin(), spectrum.end());
  double floor = std::max(band[band.size() / 2], kDynamicRange * strongest);
  double weights = 0;
  for (double d = -m_baud / 2; d <= m_baud / 2; d += step) weights += 1 - std::abs(d) / (m_baud / 2);
  // Only a pair that holds power at its tones is taken (see held()): a
  // strong station beyond the range, whose skirt or lone tone scores more
  // than a weaker signal of ours, is passed over.
  double best = 0, best_score = -1, best_power = 0;
  *lone_space = false;
  for (double off = -m_range; off <= m_range; off += step) {
    double p = score(off);
    if (p <= best_score) continue;
    bool lone = false;
    const double power = held(spectrum, off, weights * floor, &lone);
    if (power <= 0) continue;
    best_score = p;
    best = off;
    best_power = power;
    *lone_space = lone;
  }
  if (offset) {
    double before = score(best - step), after = score(best + step);
    double curve = before - 2 * best_score + after;
    if (curve < 0) best += step * std::clamp(0.5 * (before - after) / curve, -0.5, 0.5);
    *offset = best;
  }
  return floor > 0 ? best_power / (2 * weights * floor) : 0;
}

double Afc::held(const std::vector<double>& spectrum, double off, double noise, bool* lone_space) const {
  // A tone's lobe is its own where it clearly holds more than the lobes a
  // bit rate either side of it (with the tones closer than two bit rates,
  // the outer side alone: the inner one is on the other tone). A strong
  // signal beyond the range leaves its skirt on a tone near it, rising
  // towards that signal: the lobe a bit rate nearer it holds more, and the
  // tone holds none of it (keyed, that skirt would read as a pair with one
  // tone faded out). A pair with neither tone its own holds nothing; with
  // one, the other counts for no more than it (a tone beside a strong
  // station also holds that station's skirt), and nothing at all when the
  // one is a tone of a station beyond the range (as in finding the pair).
  const double lower = std::min(m_set_mark, m_set_space) + off, upper = std::max(m_set_mark, m_set_space) + off;
  const bool close = upper - lower < 2 * m_baud;
  auto own = [&](double hz, double power, double outward, double margin = kOwnMargin) {
    const double outer = lobe(spectrum, hz + outward * m_baud);
    const double inner = close ? 0.0 : lobe(spectrum, hz - outward * m_baud);
    return power > margin * std::max(outer, inner);
  };
  const double low = lobe(spectrum, lower), high = lobe(spectrum, upper);
  const bool low_own = own(lower, low, -1), high_own = own(upper, high, 1);
  *lone_space = false;
  if (!low_own && !high_own) return 0;
  // The stronger tone that is its own, and the other.
  const bool upper_strong = high_own && (!low_own || high > low);
  const double strong = upper_strong ? high : low, other = upper_strong ? low : high;
  const bool other_own = upper_strong ? low_own : high_own;
  // That tone alone (the other not its own, or far weaker), with a partner
  // of its own a shift further out, standing out of the noise (a lobe of
  // noise alone), is a station's beyond the range.
  const double shift = upper - lower;
  // (The tones found may lie a little off that station's, at the range's
  // end: its other tone is looked for within half a bit rate.)
  const double outward = upper_strong ? 1 : -1;
  const double beyond = upper_strong ? upper + shift : lower - shift;
  double partner_hz = beyond, partner = 0;
  for (double d = -0.5; d <= 0.5; d += 0.25) {
    const double p = lobe(spectrum, beyond + d * m_baud);
    if (p > partner) partner = p, partner_hz = beyond + d * m_baud;
  }
  const bool lone = !other_own || other < kLoneTone * strong;
  if (lone && partner > std::max(kFarPartner * strong, kPartnerAboveNoise * noise) && own(partner_hz, partner, outward, 1))
    return 0;
  *lone_space = lone && upper_strong == (m_set_space > m_set_mark);
  return strong + (other_own ? other : std::min(other, strong));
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
  m_contrast_now = contrast_of(m_last, nullptr, &m_lone_space_now);

  double best = 0;
  m_contrast = contrast_of(m_spectrum, &best, &m_lone_space);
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
