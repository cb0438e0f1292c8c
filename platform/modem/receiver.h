#pragma once
// The demodulator's working parts behind Demodulator: the baseband front
// end and the channel, the two tone filters, the level and noise tracking
// (receiver.cpp), the character framer (receiver_framing.cpp), the reading
// of a character's bits (receiver_bits.cpp) and the squelch
// (receiver_squelch.cpp). See demodulator.h for what it does.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/modem/afc.h"
#include "platform/modem/dsp.h"
#include "platform/modem/modem_types.h"

namespace zt::modem {

class Receiver {
 public:
  using CodeSink = std::function<void(uint8_t code, bool framing_error)>;

  Receiver(double sample_rate, const ModemSettings& settings, const LineFormat& format);
  void feed(const float* mono, size_t n, const CodeSink& sink);
  TuneReport tune() const;
  bool squelch_open() const { return m_squelch_open; }
  bool frequency_locked() const { return m_afc.locked(); }

 private:
  // Energies of the two tone filters over the bit that ends at window time
  // t (in sub-bit steps; window k ends at time k + 1), read between the
  // stored steps.
  struct Energies {
    float mark, space;
  };
  Energies energies_at(double t) const;
  // Returns the soft decision for the bit ending at t: positive for mark,
  // negative for space.
  double soft_bit(double t) const;
  double soft_bit(const Energies& e) const;
  // Returns the bits of the character at the edge: the start bit (space),
  // the data bits and the stop bit; and the tones' levels they were read
  // against.
  std::vector<bool> read_bits(double edge, double* level_mark, double* level_space) const;
  // Returns the timing statistic for the bit ending at t: each tone's
  // energy against its level, +1 all mark, -1 all space.
  double timing_bit(double t) const;
  // Returns the noise of a filter over a bit, as the frequency control
  // measures it (0 until it has).
  double noise_energy() const;

  void baseband(cfloat z, const CodeSink& sink);
  void step(const CodeSink& sink);  // one sub-bit step of the framer
  // Times and reads the character at the candidate edge and hands it on.
  // Returns false when there is none there.
  bool try_frame(const CodeSink& sink);
  // Returns where the filters first cross from mark to space between the
  // window ends from and to (in steps), or a large negative number.
  double first_crossing(double from, double to) const;
  // Returns how well a character starting at the edge fits the filters:
  // mark before it, its start bit space, each data bit clearly one or the
  // other, its stop bit mark.
  double frame_metric(double edge) const;
  // Writes how well each of the last few characters (since the sender's
  // last pause) fits a stream in step with the edge to terms, the newest
  // first, and returns how many there are.
  int framing_terms(double edge, double* terms) const;
  // Moves the stream to a step that fits clearly better.
  void check_framing(double edge);
  // Returns the mean strength of the character's bits at the edge (each
  // against its tone's level once the levels are known; with own, no
  // lower than the tone is in the character), and its start bit's in
  // *start_bit.
  double character_strength(double edge, double* start_bit, bool own = false) const;
  void learn(double edge, const std::vector<bool>& bits);
  // Returns how far the character at the edge with these bits, read
  // against these levels, stands out of the noise in the mean over its
  // bits, and in its middle bit in *middle.
  double above_noise(double edge, const std::vector<bool>& bits, double level_mark, double level_space,
                     double* middle) const;
  // Forgets the tones' levels, to learn them again from the next
  // characters (another station, after the last has gone).
  void forget_levels();
  // Hands on the character that starts at the edge, or holds it while the
  // squelch is shut.
  void deliver(uint8_t code, bool framing_error, double edge, const CodeSink& sink);
  void update_squelch(const CodeSink& sink);
  // Hands a character on to the sink, minding the shift it leaves.
  void hand_on(uint8_t code, bool framing_error, const CodeSink& sink);
  // Follows whether the tones are keyed, from a window's energies.
  void follow_keying(const Energies& e);
  // Returns true while two carriers sit on the tones without keying.
  bool unkeyed() const;
  // Returns whether the last block of the frequency control's holds a
  // pair of tones that noise alone never gives.
  bool signal_in_last_block() const;

  // The steps at each end of a bit the turn leaves out (where the channel
  // filter blends in the next bit), and the steps of each half it takes.
  int turn_trim() const;
  int turn_half() const;
  // Moves the tone filters to where the frequency control found the tones,
  // or, while a signal is read, to where its tones turn.
  void follow_tones();
  // Moves the channel to an offset from the set tones: at once (a jump:
  // the turns measured so far are forgotten) or by a small step.
  void move_tones(double offset, bool jump);

  ModemSettings m_settings;
  LineFormat m_format;
  Downconverter m_down;
  double m_rate_d;          // baseband rate
  Afc m_afc;
  double m_set_mark_offset, m_set_space_offset;  // the set tones, from the centre
  double m_tuned_offset = 0;  // how far the filters follow the signal from them
  int m_far_blocks = 0;       // blocks the spectrum's pair has stood far from there
  double m_samples_per_bit; // at the baseband rate
  int m_steps;              // sub-bit steps a bit (P)
  int m_bits;               // data bits

  // The channel: the baseband moved by how far the filters follow the
  // signal, and low-pass filtered to the pair of tones and their skirts
  // (a station beside this one, however strong, stays out of the tone
  // filters' side lobes).
  Oscillator m_osc_tune;
  std::unique_ptr<LowPass> m_channel;
  std::vector<cfloat> m_afc_delay;  // the baseband for the frequency control, as late as the filtered
  size_t m_afc_delay_pos = 0;
  // Tone filters: oscillators at the tones' baseband frequencies, the sum
  // over the current step, and the last m_steps step sums.
  Oscillator m_osc_mark, m_osc_space;
  double m_mark_offset_hz, m_space_offset_hz;  // tones relative to the centre
  cdouble m_acc_mark, m_acc_space;
  std::vector<cdouble> m_ring_mark, m_ring_space;
  std::vector<int> m_ring_length;  // samples in each step
  int64_t m_step_start = 0;        // baseband sample the current step began at
  int64_t m_sample = 0;      // baseband samples taken
  int64_t m_step_index = 0;  // sub-bit steps completed
  int64_t m_next_step_at;    // baseband sample that ends the current step

  // Energies of the bit windows, by step, for the framer to look back on,
  // and each step's own sums, for measuring the tones.
  static constexpr int kHistory = 1024;
  std::array<Energies, kHistory> m_history{};
  std::array<std::array<cfloat, 2>, kHistory> m_step_sums{};  // mark, space
  // Each tone's turn from the first half of a bit to the second against
  // its filter's oscillator, averaged over the bits of that tone: the
  // tone's frequency error; and the bits of each in the average since it
  // was last cleared.
  cdouble m_turn_mark{}, m_turn_space{};
  int m_turn_bits_mark = 0, m_turn_bits_space = 0;
  int64_t m_turn_from_step = 0;     // the first step measured at the filters' present place
  double m_turn_hz_per_radian = 0;  // for the turn over the halves of a bit

  // Framer.
  double m_hunt_from = 0;      // earliest edge time a start may have
  double m_expected = -1e18;   // where the next start falls if no pause came
  bool m_following = false;    // the last character was taken; look there first
  double m_last_edge = -1e18;  // where the last character taken started
  double m_period = 0, m_nominal_period = 0;  // of a character, in steps
  double m_candidate = -1;     // edge of the character being read, or < 0
  double m_crossing = 0;       // where the filters crossed for it
  bool m_start_checked = false;  // its start bit was seen in the middle
  bool m_in_stream = false;      // it follows the last one without a pause
  bool m_paused = false;         // the sender paused before the character being read
  int m_since_pause = 0;         // characters taken since the sender last paused
  double m_scan = 0;           // the next window end the hunt looks at
  // Level tracking: each tone's signal energy and each filter's noise, by
  // bit window.
  double m_level_mark = 0, m_level_space = 0;
  double m_noise_mark = 0, m_noise_space = 0;
  int m_seen_mark = 0, m_seen_space = 0;  // bits of each tone learned from
  double m_leak = 0;           // share of a tone's energy in the other filter
  // The levels the decisions use, known after the first bits of each tone.
  double m_norm_mark = 0, m_norm_space = 0;
  bool m_levels_known = false;

  double m_ebn0 = 0;           // signal to noise of a bit, measured
  // The two filters' energies over a bit and the share of windows where
  // each is empty, averaged: the tones are keyed, or two carriers sit on
  // them.
  double m_keying_mark = 0, m_keying_space = 0, m_mark_empty = 0, m_space_empty = 0;
  int m_keying_steps = 0;
  bool m_figures = false;      // the last shift handed on was FIGS (Baudot)
  bool m_squelch_open = false;
  // The frequency control's average still holds the signal that last shut
  // the squelch: it opens on a block alone until the average is down.
  bool m_average_spent = false;
  // Characters decoded while the squelch was shut, for the moment it opens.
  struct Held {
    uint8_t code;
    bool framing_error;
    int64_t step;  // when it was decoded
    double edge;   // where it started
  };
  std::deque<Held> m_held;
};

}  // namespace zt::modem
