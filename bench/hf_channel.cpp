#include "bench/hf_channel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "platform/modem/dsp.h"

namespace zt::bench {

namespace {
// The rate the taps' gains are made at before they are interpolated to the
// signal's: far above the widest spread (10 Hz), so that straight lines
// between the points are as good as the curve (within -50 dB).
constexpr double kTapRate = 400;
// The Hilbert transformer's length either side of its centre.
constexpr int kHilbertHalf = 127;
}  // namespace

std::vector<std::complex<float>> analytic_signal(const std::vector<float>& s) {
  // A windowed ideal Hilbert transformer (2 / (pi k) at odd k, nothing at
  // even ones), Blackman window: within 1e-3 from about 150 Hz to 150 Hz
  // below half the rate at 8 kHz, where the tones are.
  std::vector<double> h(2 * kHilbertHalf + 1, 0.0);
  for (int k = -kHilbertHalf; k <= kHilbertHalf; ++k) {
    if (k % 2 == 0) continue;
    double x = static_cast<double>(k + kHilbertHalf) / (2 * kHilbertHalf);
    double w = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * x) + 0.08 * std::cos(4 * std::numbers::pi * x);
    h[k + kHilbertHalf] = 2 / (std::numbers::pi * k) * w;
  }
  const long n = static_cast<long>(s.size());
  std::vector<std::complex<float>> a(s.size());
  for (long i = 0; i < n; ++i) {
    double im = 0;
    for (int k = -kHilbertHalf; k <= kHilbertHalf; k += 2) {
      long j = i - k;
      if (j >= 0 && j < n) im += h[k + kHilbertHalf] * s[j];
    }
    a[i] = {s[i], static_cast<float>(im)};
  }
  return a;
}

std::vector<std::complex<float>> rayleigh_tap(size_t n, double rate, double spread_hz, uint64_t seed) {
  // White complex Gaussian noise shaped in one transform over the whole
  // length at the tap rate, then drawn out to the signal's rate.
  const size_t points = static_cast<size_t>(std::ceil(n * kTapRate / rate)) + 2;
  size_t size = 1;
  while (size < points) size *= 2;
  const double sigma = spread_hz / 2;
  std::vector<double> shape(size);
  double total = 0;
  for (size_t k = 0; k < size; ++k) {
    double f = (k < size / 2 ? static_cast<double>(k) : static_cast<double>(k) - size) * kTapRate / size;
    shape[k] = std::exp(-f * f / (2 * sigma * sigma));
    total += shape[k];
  }
  std::mt19937_64 rng(seed * 6364136223846793005ULL + 1442695040888963407ULL);
  std::normal_distribution<double> g(0, std::sqrt(0.5));
  std::vector<modem::cfloat> spectrum(size);
  for (size_t k = 0; k < size; ++k) {
    double a = std::sqrt(shape[k] / total);
    double re = g(rng), im = g(rng);
    spectrum[k] = modem::cfloat(static_cast<float>(a * re), static_cast<float>(a * im));
  }
  modem::fft(spectrum);  // the spectrum is even: forward or back is the same process
  std::vector<std::complex<float>> out(n);
  for (size_t i = 0; i < n; ++i) {
    double t = i * kTapRate / rate;
    size_t k = static_cast<size_t>(t);
    float f = static_cast<float>(t - k);
    out[i] = spectrum[k] + f * (spectrum[k + 1] - spectrum[k]);
  }
  return out;
}

void watterson(std::vector<float>& s, double rate, const FadingProfile& profile, uint64_t seed) {
  const std::vector<std::complex<float>> a = analytic_signal(s);
  const std::vector<std::complex<float>> g1 = rayleigh_tap(s.size(), rate, profile.spread_hz, 2 * seed);
  const std::vector<std::complex<float>> g2 = rayleigh_tap(s.size(), rate, profile.spread_hz, 2 * seed + 1);
  const size_t delay = static_cast<size_t>(std::lround(profile.delay_ms / 1000 * rate));
  const float each = static_cast<float>(std::sqrt(0.5));  // two paths of equal power
  for (size_t i = 0; i < s.size(); ++i) {
    std::complex<float> y = g1[i] * a[i];
    if (i >= delay) y += g2[i] * a[i - delay];
    s[i] = each * y.real();
  }
}

}  // namespace zt::bench
