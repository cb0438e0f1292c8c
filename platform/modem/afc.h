#pragma once
// Automatic frequency control: finds the two tones of an FSK signal in an
// averaged spectrum of the baseband, within a capture range of where they
// are set.
//
// Every half block the last block of baseband samples (a Hann window, a
// power spectrum) goes into an average that forgets with a time constant
// of about half a second. The pair of tones is found where the spectrum,
// weighted over each tone's main lobe, holds the most power for an offset
// of both, among the pairs whose power lies at their tones (not on the
// skirt of a stronger signal beside them, nor a lone tone of a station
// beyond the range); it counts as found when that power stands clearly
// above what noise alone would give there.
#include <cstddef>
#include <vector>

#include "platform/modem/dsp.h"

namespace zt::modem {

class Afc {
 public:
  // The tones' offsets from the baseband's zero, the bit rate, how far
  // either way the pair may be found and how far either way the baseband
  // is flat.
  Afc(double rate, double mark_hz, double space_hz, double baud, double range_hz, double flat_hz);
  // Takes a baseband sample. Returns true when the measurements changed.
  bool push(cfloat z);

  // Returns true while a pair of tones stands out of the noise.
  bool locked() const { return m_locked; }
  // Returns how far the pair is from where it was set, in Hz.
  double offset_hz() const { return m_offset; }
  // Returns the power of the pair against the median of the band searched:
  // about 1 for noise alone.
  double contrast() const { return m_contrast; }
  // The same for the last block alone, which answers at once.
  double contrast_now() const { return m_contrast_now; }
  // Returns true when the pair, on average or in the last block, is its
  // space tone alone: a signal with its mark faded out, or a station beyond
  // the range idling on its mark (which a signal of ours never does).
  bool lone_space() const { return m_lone_space; }
  bool lone_space_now() const { return m_lone_space_now; }
  // Returns the time between two analyses, in seconds.
  double block_seconds() const { return static_cast<double>(m_size / 2) / m_rate; }
  // Returns true once the average spans its time constant (before, it is
  // little steadier than a single block).
  bool settled() const { return m_blocks >= kSettledBlocks; }
  // Returns the power of the noise in a baseband sample, from the quiet
  // part of the band searched (0 until the first block).
  double noise_power() const { return m_noise; }
  // The same measured far from the tones, where even the skirts of a
  // strong signal are below the noise (0 until the average has settled):
  // for the signal-to-noise ratio of a strong signal.
  double far_noise_power() const { return m_far_noise; }

 private:
  void analyse();
  // Returns the contrast of the best pair in a spectrum, and its offset
  // (to a fraction of a bin) in *offset when given. Sets *lone_space when
  // that pair is its space tone alone.
  double contrast_of(const std::vector<double>& spectrum, double* offset, bool* lone_space) const;
  // Returns the power of the pair at an offset that lies at its tones (a
  // tone's lobe where no lobe beside it holds more): 0 when neither tone
  // holds its own, or when the one that does is a lone tone of a station
  // beyond the range. The noise a lobe holds is given. Sets *lone_space
  // when the power is the space tone's alone.
  double held(const std::vector<double>& spectrum, double off, double noise, bool* lone_space) const;
  // Returns the weighted power of one tone's lobe centred at hz.
  double lobe(const std::vector<double>& spectrum, double hz) const;
  // Returns the noise power of a bin, from the quiet part of the band
  // searched, or with far, of the flat band away from the tones.
  double quiet_power(const std::vector<double>& spectrum, bool far = false) const;
  // Returns a spectrum at a frequency, between bins.
  double power_at(const std::vector<double>& spectrum, double hz) const;

  double m_rate;
  double m_set_mark, m_set_space, m_baud, m_range, m_flat;
  size_t m_size;
  std::vector<cfloat> m_block;  // the last m_size samples, a ring
  size_t m_pos = 0, m_since = 0;
  bool m_full = false;
  std::vector<float> m_window;
  std::vector<double> m_spectrum;  // averaged power, by bin (zero frequency at bin 0)
  std::vector<double> m_last;      // the last block's
  std::vector<cfloat> m_work;
  static constexpr int kSettledBlocks = 4;  // the average's time constant, in half blocks
  int m_blocks = 0;

  bool m_locked = false;
  double m_offset = 0, m_contrast = 0, m_contrast_now = 0;
  bool m_lone_space = false, m_lone_space_now = false;
  double m_noise = 0, m_far_noise = 0;
  double m_window_power = 0;  // the sum of the window's squares
};

}  // namespace zt::modem
