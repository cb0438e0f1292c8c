// Reading a character the framing has timed: its bits, each tone weighed
// by its signal-to-noise ratio at the tones' balance where the character
// is, and how far it stands out of the noise and of the levels learned.
#include <algorithm>
#include <cmath>

#include "platform/modem/receiver.h"

namespace zt::modem {

namespace {
// The weakest one tone is taken to be against the other, for its share of
// a bit's energy (-13 dB).
constexpr double kDeepestFadeShare = 0.05;
// How much further (in the spread noise gives it) a character's balance of
// the two tones must lie from the learned one to be taken for its bits.
constexpr double kBalanceMoved = 3.0;
// A tone whose level is below this many times the noise, and this share
// of the other's, is lost in the noise; the other tone's bits in a
// character then count in full from this many of them on.
constexpr double kLostTone = 10.0;
constexpr double kLostShare = 0.1;
constexpr double kLoneBits = 5.0;
}  // namespace

std::vector<bool> Receiver::read_bits(double edge, double* level_mark_out, double* level_space_out) const {
  const int n = m_bits + 2;
  std::vector<bool> bits{false};  // the start bit, space
  std::vector<Energies> e(n + 1);
  for (int i = 0; i <= n; ++i) e[i] = energies_at(edge + i * m_steps);  // e[1] is the start bit, e[n] the stop bit
  *level_mark_out = m_level_mark;
  *level_space_out = m_level_space;
  if (!m_levels_known) {
    for (int i = 2; i <= n; ++i) bits.push_back(soft_bit(e[i]) > 0);
    return bits;
  }
  // First, each bit on the tones' amplitudes against their learned levels.
  std::vector<bool> first(n + 1, true);
  first[1] = false;
  for (int i = 2; i < n; ++i) first[i] = soft_bit(e[i]) > 0;
  // The tones' balance where the character is: the mark of the bit before
  // it and of its stop bit, its start bit's space and its data bits as
  // first read. Where it lies further from the learned balance than noise
  // would put it (one tone faded since, or come back), it is taken.
  const double floor = noise_energy();
  const double noise_mark = std::max({m_noise_mark, floor, 1e-6 * m_level_mark});
  const double noise_space = std::max({m_noise_space, floor, 1e-6 * m_level_space});
  double mark = e[0].mark + e[n].mark, space = e[1].space;
  int marks = 2, spaces = 1;
  for (int i = 2; i < n; ++i) {
    if (first[i]) mark += e[i].mark, ++marks;
    else space += e[i].space, ++spaces;
  }
  mark = std::max(mark / marks, noise_mark);
  space = std::max(space / spaces, noise_space);
  auto spread = [](double level, double noise, int count) {  // relative, of a mean of count bits
    return std::sqrt(noise * noise + 2 * std::max(0.0, level - noise) * noise) / level / std::sqrt(count);
  };
  const double learned = std::log(m_level_mark / m_level_space), own = std::log(mark / space);
  const double balance = std::abs(own - learned) > kBalanceMoved * std::hypot(spread(mark, noise_mark, marks),
                                                                              spread(space, noise_space, spaces))
                             ? own
                             : learned;
  // The levels at the learned strength with that balance; each tone
  // weighed by its signal-to-noise ratio, and each against half its
  // amplitude: where one tone is lost in the noise, the other decides
  // alone, on whether it is there.
  const double mid = std::sqrt(m_level_mark * m_level_space);
  const double level_mark = mid * std::exp(balance / 2), level_space = mid * std::exp(-balance / 2);
  if (balance == own) {
    *level_mark_out = mark;
    *level_space_out = space;
  }
  const double norm_mark = std::max(level_mark, kDeepestFadeShare * level_space);
  const double norm_space = std::max(level_space, kDeepestFadeShare * level_mark);
  const double signal_mark = std::max(level_mark - noise_mark, 0.0), signal_space = std::max(level_space - noise_space, 0.0);
  const double weight_mark = signal_mark / (signal_mark + noise_mark);
  const double weight_space = signal_space / (signal_space + noise_space);
  for (int i = 2; i <= n; ++i) {
    double d = weight_mark * (std::sqrt(std::max(0.0, e[i].mark / norm_mark)) - 0.5) -
               weight_space * (std::sqrt(std::max(0.0, e[i].space / norm_space)) - 0.5);
    bits.push_back(d > 0);
  }
  return bits;
}

double Receiver::above_noise(double edge, const std::vector<bool>& bits, double level_mark, double level_space,
                             double* middle) const {
  // The filter of the tone that is on in each bit against the noise the
  // frequency control measures (a clean recording has next to none: no
  // more than the levels' -50 dB is believed), in the mean over the
  // character's bits but the start bit (which may hold the end of the
  // character before), and the middle one of them. With one tone lost in
  // the noise (at the tones' levels where the character is), the other
  // one's bits alone (a character of the lost tone but its start bit is
  // the other tone there and nowhere else).
  double noise = noise_energy();
  if (m_levels_known) noise = std::max(noise, 1e-5 * std::max(m_level_mark, m_level_space));
  if (noise <= 0) {
    *middle = 1e9;
    return 1e9;
  }
  const bool mark_lost = m_levels_known && level_mark < kLostTone * noise && level_mark < kLostShare * level_space;
  const bool space_lost = m_levels_known && level_space < kLostTone * noise && level_space < kLostShare * level_mark;
  std::vector<double> ratio;
  double sum = 0, lone = 0;
  int lone_bits = 0;
  for (int i = 0; i < m_bits + 2; ++i) {
    Energies e = energies_at(edge + (i + 1) * m_steps);
    if ((mark_lost && !bits[i]) || (space_lost && bits[i])) {
      lone += (bits[i] ? e.mark : e.space) / noise;
      ++lone_bits;
    }
    if (i == 0) continue;
    ratio.push_back(std::max(e.mark, e.space) / noise);
    sum += ratio.back();
  }
  std::nth_element(ratio.begin(), ratio.begin() + ratio.size() / 2, ratio.end());
  *middle = ratio[ratio.size() / 2];
  double above = sum / ratio.size();
  if (lone_bits > 0 && mark_lost != space_lost) {
    // Noise gives a few bits as strong now and then: the fewer the bits,
    // the more they must stand out (a single one, five times as much).
    above = lone / lone_bits * std::min(1.0, lone_bits / kLoneBits);
    *middle = above;
  }
  return above;
}

double Receiver::character_strength(double edge, double* start_bit, bool own) const {
  // Each bit window against the level of the stronger tone in it; with
  // own, each tone's level no lower than it is in the character (a tone
  // that has come back since it was learned).
  std::vector<Energies> e(m_bits + 2);
  double norm_mark = m_norm_mark, norm_space = m_norm_space;
  for (int i = 0; i < m_bits + 2; ++i) {
    e[i] = energies_at(edge + (i + 1) * m_steps);
    if (own) norm_mark = std::max<double>(norm_mark, e[i].mark), norm_space = std::max<double>(norm_space, e[i].space);
  }
  double sum = 0;
  for (int i = 0; i < m_bits + 2; ++i) {
    double strength = m_levels_known ? std::max(e[i].mark / norm_mark, e[i].space / norm_space)
                                     : std::max(e[i].mark, e[i].space);
    sum += strength;
    if (i == 0) *start_bit = strength;
  }
  return sum / (m_bits + 2);
}

}  // namespace zt::modem
