/*
 * Brings real audio down to filtered complex baseband and turns blocks of samples into spectra.
 * Both filters compute their taps once, as a windowed sinc scaled to unity gain at 0 Hz, then
 * convolve them with a history that carries over between calls, so samples must arrive in order
 * and without gaps.
 */
#include "platform/modem/dsp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zt::modem {

namespace {
constexpr double kTwoPi = 2 * std::numbers::pi;
}

void Oscillator::set_frequency(double hz, double sample_rate) {
  m_step = std::polar(1.0, kTwoPi * hz / sample_rate);
}

// The factor is a whole number, so the true output rate can differ from out_rate: 44,100 Hz to
// 4,000 gives 11 and about 4,009 Hz.
Downconverter::Downconverter(double sample_rate, double centre_hz, double out_rate, double pass_hz)
    : m_rate(sample_rate), m_factor(std::max(1, static_cast<int>(std::lround(sample_rate / out_rate)))) {
  m_lo.set_frequency(-centre_hz, sample_rate);
  // Windowed sinc with a Blackman window: flat to pass_hz, and down by
  // 70 dB where noise would fold back onto the pass band.
  double rate_out = sample_rate / m_factor;
  // What folds onto the pass band starts here: with 4,000 Hz out and a pass band of 1,000 Hz, the
  // stop edge is 3,000 Hz.
  double stop = rate_out - pass_hz;
  double cutoff = (pass_hz + stop) / 2;
  double width = std::max(50.0, stop - pass_hz);
  // Setting the lowest bit makes the count odd, so that one tap sits exactly at the centre: 48,000
  // Hz with a 2,000 Hz transition gives 132, then 133.
  int n = static_cast<int>(std::ceil(5.5 * sample_rate / width)) | 1;
  // Without decimation nothing folds back, so a single unit tap passes the mixed signal
  // unfiltered.
  if (m_factor == 1) n = 1;
  m_taps.resize(n);
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    double t = i - (n - 1) / 2.0;
    double x = kTwoPi * cutoff / sample_rate * t;
    double sinc = t == 0 ? 1.0 : std::sin(x) / x;
    double w = n == 1 ? 1.0
                      : 0.42 - 0.5 * std::cos(kTwoPi * i / (n - 1)) + 0.08 * std::cos(2 * kTwoPi * i / (n - 1));
    m_taps[i] = static_cast<float>(sinc * w);
    sum += m_taps[i];
  }
  for (float& t : m_taps) t = static_cast<float>(t / sum);
  m_history.assign(2 * n, cfloat{});
}

bool Downconverter::push(float x, cfloat* out) {
  cdouble lo = m_lo.next();
  cfloat v(static_cast<float>(x * lo.real()), static_cast<float>(x * lo.imag()));
  size_t n = m_taps.size();
  m_history[m_pos] = v;
  m_history[m_pos + n] = v;
  m_pos = m_pos + 1 == n ? 0 : m_pos + 1;
  // The history needs every sample, but the sum only once in m_factor; until then *out is left
  // untouched.
  if (++m_phase < m_factor) return false;
  m_phase = 0;
  // m_history[m_pos .. m_pos + n) holds the last n samples, oldest first.
  const cfloat* h = &m_history[m_pos];
  float re = 0, im = 0;
  for (size_t i = 0; i < n; ++i) {
    re += m_taps[i] * h[i].real();
    im += m_taps[i] * h[i].imag();
  }
  *out = cfloat(re, im);
  return true;
}

namespace {
// Returns the taps of a windowed-sinc low-pass (Blackman window) for a
// cutoff and a transition width, normalised to a gain of 1 at 0 Hz.
std::vector<float> low_pass_taps(double rate, double cutoff, double width) {
  int n = static_cast<int>(std::ceil(5.5 * rate / width)) | 1;
  std::vector<float> taps(n);
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    double t = i - (n - 1) / 2.0;
    double x = kTwoPi * cutoff / rate * t;
    double sinc = t == 0 ? 1.0 : std::sin(x) / x;
    double w = n == 1 ? 1.0 : 0.42 - 0.5 * std::cos(kTwoPi * i / (n - 1)) + 0.08 * std::cos(2 * kTwoPi * i / (n - 1));
    taps[i] = static_cast<float>(sinc * w);
    sum += taps[i];
  }
  for (float& t : taps) t = static_cast<float>(t / sum);
  return taps;
}
}  // namespace

LowPass::LowPass(double rate, double pass_hz, double stop_hz)
    : m_taps(low_pass_taps(rate, (pass_hz + stop_hz) / 2, std::max(1.0, stop_hz - pass_hz))) {
  m_history.assign(2 * m_taps.size(), cfloat{});
}

cfloat LowPass::push(cfloat z) {
  const size_t n = m_taps.size();
  m_history[m_pos] = z;
  m_history[m_pos + n] = z;
  m_pos = m_pos + 1 == n ? 0 : m_pos + 1;
  const cfloat* h = &m_history[m_pos];
  float re = 0, im = 0;
  for (size_t i = 0; i < n; ++i) {
    re += m_taps[i] * h[i].real();
    im += m_taps[i] * h[i].imag();
  }
  return {re, im};
}

void fft(std::vector<cfloat>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    // j counts in bit-reversed order, adding 1 at the top bit and carrying downwards: for n = 8 it
    // runs 4, 2, 6, 1 and so on.
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    // The negative sign puts a positive frequency f at bin f * n / rate; the result is not scaled
    // by n.
    cfloat w_len = std::polar(1.0f, static_cast<float>(-kTwoPi / len));
    for (size_t i = 0; i < n; i += len) {
      cfloat w(1, 0);
      for (size_t k = 0; k < len / 2; ++k) {
        cfloat u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= w_len;
      }
    }
  }
}

}  // namespace zt::modem
