// The receiver's front end: baseband, the channel, the two tone filters
// read a step at a time, the frequency control's tuning, level tracking and
// the tune report. The framing is in receiver_framing.cpp, the squelch in
// receiver_squelch.cpp.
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
// While the tones' own turns are followed: the share of their error taken
// each block. While a signal is read (a character taken within this many
// character times), how long the spectrum's pair must stay far off to be
// taken.
constexpr double kTrackGain = 0.5;
constexpr double kReadingChars = 8;
constexpr double kFarSeconds = 1.0;
// The baseband is flat to this share of its rate either side (so that the
// noise is measured far from the signal, for the signal-to-noise ratio).
constexpr double kFlatShare = 0.38;
// The channel filter: flat to this many bit rates beyond either tone, down
// by 70 dB this many further out (a station 500 Hz away from one at 45
// baud with 170 Hz shift has its tones in the stop band).
constexpr double kChannelPassBits = 3;
constexpr double kChannelSkirtBits = 1.5;
// A bit of a tone whose energy lies further than this many times the
// spread noise gives from the tone's level moves the level this share of
// the way at once.
constexpr double kLevelJump = 8;
constexpr double kLevelFollow = 0.5;
// The timing statistic's scale: the signal's strength within this many
// bits either way, or this many times the noise.
constexpr double kTimingReachBits = 1.5;
constexpr double kTimingNoiseWeight = 10;
// The weakest one tone is taken to be against the other (-13 dB).
constexpr double kDeepestFade = 0.05;
// The tune measurement's average over the bits of each tone; it is
// reported once it spans that many bits (a few bits' turns in noise may
// point anywhere).
constexpr double kTurnAverage = 1.0 / 64;
constexpr int kTurnSettledBits = 64;
}  // namespace

Receiver::Receiver(double sample_rate, const ModemSettings& settings, const LineFormat& format)
    : m_settings(settings),
      m_format(format),
      m_down(sample_rate, centre_hz(settings), std::max(kBasebandRate, 32 * format.baud),
             std::max(settings.shift_hz / 2 + kAfcRangeHz + 100, kFlatShare * std::max(kBasebandRate, 32 * format.baud))),
      m_rate_d(m_down.out_rate()),
      m_afc(m_rate_d, mark_tone_hz(settings) - centre_hz(settings), space_tone_hz(settings) - centre_hz(settings),
            format.baud, kAfcRangeHz, kFlatShare * m_rate_d) {
  m_samples_per_bit = m_rate_d / format.baud;
  m_steps = std::clamp(static_cast<int>(m_samples_per_bit), 4, 16);
  m_bits = std::clamp(format.data_bits, 5, 8);
  m_set_mark_offset = m_mark_offset_hz = mark_tone_hz(settings) - centre_hz(settings);
  m_set_space_offset = m_space_offset_hz = space_tone_hz(settings) - centre_hz(settings);
  // The tone filters stay at the set tones; the channel is moved to them.
  m_osc_mark.set_frequency(-m_set_mark_offset, m_rate_d);
  m_osc_space.set_frequency(-m_set_space_offset, m_rate_d);
  const double pass = settings.shift_hz / 2 + kChannelPassBits * format.baud;
  m_channel = std::make_unique<LowPass>(m_rate_d, pass, pass + kChannelSkirtBits * format.baud);
  m_afc_delay.assign(std::max<size_t>(1, m_channel->delay()), cfloat{});
  m_ring_mark.assign(m_steps, cdouble{});
  m_ring_space.assign(m_steps, cdouble{});
  m_ring_length.assign(m_steps, 0);
  m_next_step_at = std::llround(m_samples_per_bit / m_steps);
  m_nominal_period = m_period = (1 + m_bits + format.stop_bits) * m_steps;
  m_turn_hz_per_radian = m_rate_d * m_steps / m_samples_per_bit / (2 * std::numbers::pi * turn_half());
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
  // The frequency control sees the baseband as the tone filters see it
  // after the channel filter's delay, so that the squelch opens and shuts
  // with the characters it holds back.
  cfloat at_filters = m_afc_delay[m_afc_delay_pos];
  m_afc_delay[m_afc_delay_pos] = z;
  m_afc_delay_pos = (m_afc_delay_pos + 1) % m_afc_delay.size();
  if (m_afc.push(at_filters)) {
    if (m_afc.locked()) follow_tones();
    update_squelch(sink);
  }
  z = m_channel->push(z * cfloat(m_osc_tune.next()));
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
  follow_keying(m_history[(m_step_index - 1) % kHistory]);
  step(sink);
}

int Receiver::turn_trim() const {
  return std::min(1, m_steps / 4);
}

int Receiver::turn_half() const { return (m_steps - 2 * turn_trim()) / 2; }

void Receiver::follow_tones() {
  // While a signal is being read (a character taken lately) and both its
  // tones' turns are measured, the filters follow the tones' own
  // frequencies as the bits read show them, and the spectrum is not
  // heeded: its pair is pulled about by what is sent (a long run of one
  // character at 300 baud, whose lines fall anywhere in the wide lobes).
  // Before the turns are measured, the spectrum's pair is taken at once
  // only when it stays far off for a second.
  const bool reading = m_squelch_open && m_levels_known &&
                       m_step_index - m_last_edge < kReadingChars * m_nominal_period;
  const double target = m_afc.offset_hz();
  if (reading && m_turn_bits_mark >= kTurnSettledBits && m_turn_bits_space >= kTurnSettledBits) {
    m_far_blocks = 0;
    double residual = (std::arg(m_turn_mark) + std::arg(m_turn_space)) / 2 * m_turn_hz_per_radian;
    move_tones(m_tuned_offset + std::clamp(kTrackGain * residual, -kAfcJumpHz, kAfcJumpHz), false);
    return;
  }
  // A large step is a new signal and taken at once (or while a signal is
  // read, once it has stayed); small ones are smoothed.
  const double step = target - m_tuned_offset;
  m_far_blocks = std::abs(step) > kAfcJumpHz ? m_far_blocks + 1 : 0;
  if (std::abs(step) <= kAfcJumpHz) move_tones(m_tuned_offset + kAfcSmoothing * step, false);
  else if (!reading || m_far_blocks * m_afc.block_seconds() >= kFarSeconds) move_tones(target, true);
}

void Receiver::move_tones(double offset, bool jump) {
  const double step = offset - m_tuned_offset;
  m_tuned_offset = offset;
  if (jump) {
    m_turn_mark = m_turn_space = cdouble{};  // measured against the old place
    m_turn_bits_mark = m_turn_bits_space = 0;
    // The steps still in the channel filter were moved by the old place.
    const double steps_late = m_channel->delay() * m_steps / m_samples_per_bit;
    m_turn_from_step = m_step_index + static_cast<int64_t>(std::ceil(steps_late)) + 1;
  } else {
    // The turns measured so far, as they would have been measured here.
    const cdouble back = std::polar(1.0, -step / m_turn_hz_per_radian);
    m_turn_mark *= back;
    m_turn_space *= back;
  }
  m_mark_offset_hz = m_set_mark_offset + m_tuned_offset;
  m_space_offset_hz = m_set_space_offset + m_tuned_offset;
  m_osc_tune.set_frequency(-m_tuned_offset, m_rate_d);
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
  double mark = a.mark + f * (b.mark - a.mark), space = a.space + f * (b.space - a.space);
  // Each filter also hears the other tone, through its side lobe: over a
  // bit of one tone, the other filter holds m_leak of the tone's energy
  // (0.3 of it at 300 baud with the tones 170 Hz apart, nothing to speak
  // of at 45 baud). That share is taken out, so that a bit reads as its
  // own tone alone and the statistics built on the energies span the
  // same range whatever the shift.
  double unmix = 1 / (1 - m_leak * m_leak);
  return {static_cast<float>((mark - m_leak * space) * unmix), static_cast<float>((space - m_leak * mark) * unmix)};
}

double Receiver::soft_bit(const Energies& e) const {
  if (!m_levels_known) return (e.mark - e.space) / (e.mark + e.space + 1e-30);
  // Each tone's amplitude against its own level, so that a faded tone
  // counts as much as the other.
  // (A filter's energy with the other tone's taken out may be a little
  // below nothing in noise.)
  return std::sqrt(std::max(0.0, e.mark / m_norm_mark)) - std::sqrt(std::max(0.0, e.space / m_norm_space));
}

double Receiver::soft_bit(double t) const { return soft_bit(energies_at(t)); }

double Receiver::noise_energy() const { return m_afc.noise_power() * m_samples_per_bit / (1 + m_leak); }

double Receiver::timing_bit(double t) const {
  Energies e = energies_at(t);
  if (!m_levels_known) return (e.mark - e.space) / (e.mark + e.space + 1e-30);
  // Each tone against its own level: linear in how much of the window
  // each tone fills, so the sum over a character peaks at the right edge;
  // and the whole against the signal's strength around the window (the
  // stronger tone's share of its level at its strongest within a bit and
  // a half either way), so that a character counts alike wherever the
  // signal rose or fell: in a fade, just after a step, under flutter.
  // Near the noise, the noise sets the scale instead.
  const double floor = kTimingNoiseWeight * noise_energy() * (1 / m_norm_mark + 1 / m_norm_space) / 2;
  double peak = floor;
  const double reach = kTimingReachBits * m_steps;
  for (double u = t - reach; u <= t + reach; u += 1) {
    Energies x = energies_at(u);
    peak = std::max({peak, x.mark / m_norm_mark, x.space / m_norm_space});
  }
  return (e.mark / m_norm_mark - e.space / m_norm_space) / std::max(peak, 1e-30);
}

void Receiver::learn(double edge, const std::vector<bool>& bits) {
  for (size_t i = 0; i < bits.size(); ++i) {
    Energies e = energies_at(edge + (i + 1) * m_steps);
    // A plain mean over each tone's first bits, then a running one.
    int& seen = bits[i] ? m_seen_mark : m_seen_space;
    double a = 1.0 / std::min(++seen, 16);
    // How far the tone turns against its filter from the first half of
    // the bit to the second (the halves are narrow enough that the noise
    // of one, through the channel filter, does not lean on the other's).
    double end = edge + (i + 1) * m_steps;
    const int tone = bits[i] ? 0 : 1;
    const int64_t first = static_cast<int64_t>(std::ceil(end - m_steps));
    const int64_t last = static_cast<int64_t>(end) - 1;  // the bit's steps, whole ones
    const int trim = turn_trim(), half = turn_half();
    if (first >= m_turn_from_step && first >= 0 && first + trim + 2 * half - 1 <= last && last < m_step_index &&
        m_step_index - first < kHistory) {
      cdouble a{}, b{};
      for (int64_t k = first + trim; k < first + trim + half; ++k) a += cdouble(m_step_sums[k % kHistory][tone]);
      for (int64_t k = first + trim + half; k < first + trim + 2 * half; ++k) b += cdouble(m_step_sums[k % kHistory][tone]);
      cdouble& avg = bits[i] ? m_turn_mark : m_turn_space;
      avg += kTurnAverage * (b * std::conj(a) - avg);
      ++(bits[i] ? m_turn_bits_mark : m_turn_bits_space);
    }
    // Once the level is known, a bit far from it (much further than noise
    // puts one) is the signal rising or falling: the level follows it
    // within a bit or two of the tone.
    double la = a;
    if (seen >= 16) {
      double level = bits[i] ? m_level_mark : m_level_space;
      double noise = std::max(bits[i] ? m_noise_mark : m_noise_space, 1e-9 * level);
      double on = bits[i] ? e.mark : e.space;
      double spread = std::sqrt(noise * noise + 2 * std::max(0.0, level - noise) * noise);
      if (std::abs(on - level) > kLevelJump * spread) la = kLevelFollow;
    }
    if (bits[i]) {
      m_level_mark += la * (e.mark - m_level_mark);
      m_noise_space += a * (e.space - m_noise_space);
    } else {
      m_level_space += la * (e.space - m_level_space);
      m_noise_mark += a * (e.mark - m_noise_mark);
    }
  }
  // The other tone's side lobe taken out, the filter of the tone that is
  // off holds noise alone, as much as is in the one that is on: 1 / (1 +
  // m_leak) of the noise a filter hears. For the signal-to-noise ratio,
  // that noise is measured far from the tones once it can be: the filter
  // that is off also holds what is left of the other tone where a bit's
  // window is not quite on the bit, some 30 dB below it.
  double noise_mark = std::max(m_noise_mark, 1e-9 * m_level_space + 1e-30);
  double noise_space = std::max(m_noise_space, 1e-9 * m_level_mark + 1e-30);
  const double far = m_afc.far_noise_power() * m_samples_per_bit;
  double noise = far > 0 ? far : (noise_mark + noise_space) / 2 * (1 + m_leak);
  double signal = (m_level_mark - noise_mark + m_level_space - noise_space) / 2;
  m_ebn0 = std::max(0.0, signal / noise);
  // A tone far weaker than the other is a level not yet learned (a signal
  // that has just come up in the noise, say), not a fade: it is taken as
  // no weaker than the deepest fade the decisions follow.
  m_norm_mark = std::max(m_level_mark, kDeepestFade * m_level_space);
  m_norm_space = std::max(m_level_space, kDeepestFade * m_level_mark);
  m_levels_known = m_seen_mark >= 8 && m_seen_space >= 8 && m_level_mark > 0 && m_level_space > 0;
}

void Receiver::forget_levels() {
  m_seen_mark = m_seen_space = 0;
  m_levels_known = false;
}

TuneReport Receiver::tune() const {
  TuneReport r;
  // Where the filters are, and how far each tone turns against them.
  r.mark_hz = centre_hz(m_settings) + m_mark_offset_hz;
  r.space_hz = centre_hz(m_settings) + m_space_offset_hz;
  if (m_squelch_open && m_levels_known) {
    if (m_turn_bits_mark >= kTurnSettledBits) r.mark_hz += std::arg(m_turn_mark) * m_turn_hz_per_radian;
    if (m_turn_bits_space >= kTurnSettledBits) r.space_hz += std::arg(m_turn_space) * m_turn_hz_per_radian;
  }
  r.locked = m_squelch_open;
  if (m_ebn0 > 0) r.snr_db = 10 * std::log10(m_ebn0) - 10 * std::log10(3000 / m_format.baud);
  return r;
}

}  // namespace zt::modem
