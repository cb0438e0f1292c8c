#pragma once
// The few signal-processing blocks the modem is built of: a complex
// oscillator, a mixer with a decimating low-pass filter that brings the
// signal's band to complex baseband at a low rate, a low-pass filter for
// that baseband, and a radix-2 FFT.
#include <complex>
#include <cstddef>
#include <vector>

namespace zt::modem {

using cfloat = std::complex<float>;
using cdouble = std::complex<double>;

// A complex oscillator e^{j 2 pi f t}, stepped one sample at a time; its
// frequency may change without a jump in phase.
class Oscillator {
 public:
  void set_frequency(double hz, double sample_rate);
  // Returns the current value and steps on.
  cdouble next() {
    cdouble v = m_value;
    m_value *= m_step;
    if (++m_count == 1024) {  // keep the magnitude at 1 against rounding
      m_count = 0;
      m_value /= std::abs(m_value);
    }
    return v;
  }

 private:
  cdouble m_value{1, 0};
  cdouble m_step{1, 0};
  int m_count = 0;
};

// Mixes real input down by a centre frequency and low-pass filters and
// decimates the result, giving complex baseband at about out_rate.
class Downconverter {
 public:
  // The pass band reaches pass_hz either side of the centre.
  Downconverter(double sample_rate, double centre_hz, double out_rate, double pass_hz);
  double out_rate() const { return m_rate / m_factor; }
  // Feeds one input sample; returns true and sets *out when an output
  // sample is due.
  bool push(float x, cfloat* out);

 private:
  double m_rate;
  int m_factor;
  std::vector<float> m_taps;
  std::vector<cfloat> m_history;  // twice the taps, written twice, for a linear read
  size_t m_pos = 0;
  int m_phase = 0;
  Oscillator m_lo;
};

// A low-pass filter for complex samples: a linear-phase FIR with real
// taps, flat to pass_hz and down by 70 dB from stop_hz; it delays by
// delay() samples.
class LowPass {
 public:
  LowPass(double rate, double pass_hz, double stop_hz);
  cfloat push(cfloat z);
  size_t delay() const { return (m_taps.size() - 1) / 2; }

 private:
  std::vector<float> m_taps;
  std::vector<cfloat> m_history;  // twice the taps, written twice, for a linear read
  size_t m_pos = 0;
};

// In-place complex FFT; the size is a power of two.
void fft(std::vector<cfloat>& data);

}  // namespace zt::modem
