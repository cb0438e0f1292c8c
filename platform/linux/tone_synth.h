#pragma once
// The PC speaker's sound as samples: each tone a square wave at its pitch,
// its edges rounded (a tanh of the sine) and its start and end faded over a
// few milliseconds so that it does not click, silence between tones.
//
// The tones come as events with the time they happened (a steady clock in
// microseconds, from the program's thread); render() turns them into samples
// on the sound device's thread. The first event after a silence is placed a
// fixed latency after the samples already rendered, every later one at its
// own distance from that first, so each tone keeps its length and each gap
// its own whatever the device's buffering. offline(): no latency, for a
// file written as the events come.
#include <cstdint>
#include <deque>
#include <mutex>

namespace zt {

class ToneSynth {
 public:
  static constexpr double kAmplitude = 0.3;
  static constexpr int64_t kFadeUs = 4000;
  static constexpr int64_t kLatencyUs = 40000;

  explicit ToneSynth(int rate);

  // Thread-safe.
  void start(int hz, int64_t at_us);
  void stop(int64_t at_us);

  // Renders n mono samples. Not thread-safe against itself.
  void render(float* out, int n);
  // Returns whether nothing sounds and nothing waits: the device may rest.
  bool silent() const;
  // Returns the number of samples rendered up to an event time, for a
  // caller that renders exactly to it (offline); -1 before any event.
  int64_t sample_at(int64_t at_us) const;
  // Places the first event at the samples already rendered.
  void set_offline() { m_latency_samples = 0; }

  // Changes the sample rate; only while silent() and not rendering.
  void set_rate(int rate);
  int rate() const { return m_rate; }
  int64_t rendered() const { return m_pos; }

 private:
  struct Event {
    int64_t at_us;
    int hz;  // 0: the tone stops
  };
  mutable std::mutex m_lock;
  std::deque<Event> m_events;

  int m_rate;
  int64_t m_latency_samples;
  int64_t m_pos = 0;  // samples rendered
  bool m_anchored = false;
  int64_t m_anchor_us = 0, m_anchor_pos = 0;
  int m_hz = 0;          // the tone sounding (or fading out)
  bool m_on = false;     // the envelope rises (true) or falls
  double m_level = 0;    // the envelope, 0 to 1
  double m_phase = 0;    // of the tone, in cycles
};

}  // namespace zt
