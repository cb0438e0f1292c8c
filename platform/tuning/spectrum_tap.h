#pragma once
// The waterfall's lines from the received audio: every kLineSeconds the
// last stretch of samples (a Hann window of a power-of-two length giving
// bins of at most 8 Hz) goes through an FFT, and its power spectrum is
// resampled to a number of bins across the span (each bin the strongest
// FFT bin it covers, or interpolated where the bins are finer than the
// FFT's) and put on the intensity scale: 0 kZeroAboveFloorDb above the
// noise floor (the 30th percentile of the line, followed over about a
// second and never taken below -110 dB of full scale; noise itself mostly
// lies a few dB above that), 255 kRangeDb above the zero.
//
// Not thread-safe: one caller feeds it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/modem/dsp.h"
#include "platform/tuning/tuning_model.h"

namespace zt::tuning {

class SpectrumTap {
 public:
  static constexpr double kLineSeconds = 0.125;
  static constexpr double kRangeDb = 50;
  static constexpr double kZeroAboveFloorDb = 3;
  static constexpr double kLowestFloorDb = -110;

  // Called for each line: `bins` intensities, lowest frequency first.
  using LineSink = std::function<void(const uint8_t* levels, int bins)>;

  SpectrumTap(double sample_rate, Span span, int bins);
  // Takes n mono samples (full scale +-1); calls sink for each line due.
  void feed(const float* mono, size_t n, const LineSink& sink);

  double sample_rate() const { return m_rate; }
  int bins() const { return m_bins; }
  // The FFT's length and its bins' width, in Hz.
  size_t fft_size() const { return m_size; }
  double fft_bin_hz() const { return m_rate / static_cast<double>(m_size); }
  // The noise floor as last followed, in dB of full scale.
  double floor_db() const { return m_floor; }

 private:
  void analyse(const LineSink& sink);

  double m_rate;
  Span m_span;
  int m_bins;
  size_t m_size;
  std::vector<float> m_window;
  std::vector<float> m_ring;  // the last m_size samples
  size_t m_pos = 0;
  size_t m_filled = 0;
  double m_until_line;  // samples to the next line
  double m_line_samples;
  double m_power_scale;  // |X|^2 to the power of a sine of that amplitude squared
  // For each output bin, the FFT bins it covers, [from, to); empty: the
  // value at fraction `at` between FFT bins from - 1 and from.
  struct Cover {
    int from, to;
    double at;
  };
  std::vector<Cover> m_cover;
  std::vector<modem::cfloat> m_work;
  std::vector<double> m_db, m_sorted;
  std::vector<uint8_t> m_levels;
  double m_floor = kLowestFloorDb;
  bool m_have_floor = false;
};

}  // namespace zt::tuning
