/*
 * Turns a stream of mono samples into rows of 8-bit intensities for a waterfall. The constructor
 * fixes all sizes and works out once which FFT bins feed each output bin; feed() then fills a ring
 * and, when a line falls due, analyse() windows, transforms, scales and delivers it. The sink runs
 * inside feed(), and the levels it gets lie in a buffer that the next line overwrites.
 */
#include "platform/tuning/spectrum_tap.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zt::tuning {

namespace {
// The FFT bins are at most this wide.
constexpr double kWidestBinHz = 8;
// How fast the floor follows: the share of a line's percentile taken.
constexpr double kFloorFollow = 0.1;
constexpr double kFloorPercentile = 0.3;
}  // namespace

SpectrumTap::SpectrumTap(double sample_rate, Span span, int bins)
    : m_rate(sample_rate), m_span(span), m_bins(std::max(1, bins)) {
  // At 48000 samples a second the doubling stops at 8192, the first power of two of at least 6000,
  // for bins of about 5.86 Hz.
  m_size = 64;
  while (m_size < 65536 && static_cast<double>(m_size) * kWidestBinHz < sample_rate) m_size *= 2;
  m_window.resize(m_size);
  double sum = 0;
  for (size_t i = 0; i < m_size; ++i) {
    m_window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / m_size));
    sum += m_window[i];
  }
  // A sine of amplitude A gives |X| = A * sum / 2 at its bin.
  m_power_scale = 4 / (sum * sum);
  m_ring.assign(m_size, 0.0f);
  m_work.resize(m_size);
  m_line_samples = kLineSeconds * sample_rate;
  m_until_line = m_line_samples;

  const double bin_hz = fft_bin_hz();
  const double width = (span.high_hz - span.low_hz) / m_bins;
  const int last = static_cast<int>(m_size / 2);
  m_cover.resize(static_cast<size_t>(m_bins));
  for (int j = 0; j < m_bins; ++j) {
    double lo = span.low_hz + j * width, hi = lo + width;
    int from = std::clamp(static_cast<int>(std::ceil(lo / bin_hz)), 0, last);
    int to = std::clamp(static_cast<int>(std::ceil(hi / bin_hz)), 0, last);
    double centre = (lo + hi) / 2 / bin_hz;
    int above = std::clamp(static_cast<int>(std::ceil(centre)), 1, last);
    // With 5.86 Hz FFT bins and 1024 outputs over 300 to 3000 Hz, output 0 has from = to = 52, an
    // empty range; its centre, 51.425, gives Cover{52, 52, 0.425}. Holding `above` at 1 or more
    // keeps from - 1 a valid index.
    m_cover[j] = from < to ? Cover{from, to, 0} : Cover{above, above, centre - (above - 1)};
  }
  m_db.resize(static_cast<size_t>(m_bins));
  m_levels.resize(static_cast<size_t>(m_bins));
}

void SpectrumTap::feed(const float* mono, size_t n, const LineSink& sink) {
  for (size_t i = 0; i < n; ++i) {
    m_ring[m_pos] = mono[i];
    m_pos = m_pos + 1 == m_size ? 0 : m_pos + 1;
    if (m_filled < m_size) ++m_filled;
    if (--m_until_line > 0) continue;
    // Added, not assigned, so the fraction of a sample carries over: at 11025 Hz a line is
    // 1378.125 samples.
    m_until_line += m_line_samples;
    analyse(sink);
  }
}

void SpectrumTap::analyse(const LineSink& sink) {
  // The oldest sample is at m_pos (zeros until the ring has filled).
  for (size_t i = 0; i < m_size; ++i) {
    size_t k = m_pos + i;
    if (k >= m_size) k -= m_size;
    m_work[i] = modem::cfloat(m_ring[k] * m_window[i], 0.0f);
  }
  modem::fft(m_work);
  auto power = [&](int k) { return static_cast<double>(std::norm(m_work[static_cast<size_t>(k)])) * m_power_scale; };
  for (int j = 0; j < m_bins; ++j) {
    const Cover& c = m_cover[static_cast<size_t>(j)];
    double p;
    if (c.from < c.to) {
      p = 0;
      for (int k = c.from; k < c.to; ++k) p = std::max(p, power(k));
    } else {
      p = power(c.from - 1) + c.at * (power(c.from) - power(c.from - 1));
    }
    m_db[static_cast<size_t>(j)] = 10 * std::log10(std::max(p, 1e-30));
  }
  // nth_element reorders its input, so it works on a copy and m_db keeps its frequency order.
  m_sorted = m_db;
  auto nth = m_sorted.begin() + static_cast<std::ptrdiff_t>(kFloorPercentile * (m_sorted.size() - 1));
  std::nth_element(m_sorted.begin(), nth, m_sorted.end());
  double percentile = std::max(*nth, kLowestFloorDb);
  // The first line sets the floor outright; a slow approach from the initial value would leave the
  // first lines wrongly scaled.
  m_floor = m_have_floor ? m_floor + kFloorFollow * (percentile - m_floor) : percentile;
  m_have_floor = true;
  const double zero = m_floor + kZeroAboveFloorDb;
  for (int j = 0; j < m_bins; ++j) {
    double v = (m_db[static_cast<size_t>(j)] - zero) / kRangeDb * 255;
    m_levels[static_cast<size_t>(j)] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
  }
  if (sink) sink(m_levels.data(), m_bins);
}

}  // namespace zt::tuning
