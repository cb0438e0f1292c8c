#include "platform/linux/tone_synth.h"

#include <algorithm>
#include <cmath>

namespace zt {

namespace {
constexpr double kPi = 3.14159265358979323846;
// How square the wave is: tanh(k sin) is within 1 % of a square wave at
// most of its cycle and has no edges sharper than the sine's.
constexpr double kSquareness = 4.0;
}  // namespace

ToneSynth::ToneSynth(int rate) : m_rate(rate), m_latency_samples(kLatencyUs * rate / 1000000) {}

void ToneSynth::set_rate(int rate) {
  m_latency_samples = m_latency_samples ? kLatencyUs * rate / 1000000 : 0;
  m_rate = rate;
}

void ToneSynth::start(int hz, int64_t at_us) {
  std::lock_guard<std::mutex> g(m_lock);
  m_events.push_back({at_us, hz > 0 ? hz : 1});
}

void ToneSynth::stop(int64_t at_us) {
  std::lock_guard<std::mutex> g(m_lock);
  m_events.push_back({at_us, 0});
}

bool ToneSynth::silent() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_events.empty() && !m_on && m_level <= 0;
}

int64_t ToneSynth::sample_at(int64_t at_us) const {
  std::lock_guard<std::mutex> g(m_lock);
  if (!m_anchored) return -1;
  return m_anchor_pos + (at_us - m_anchor_us) * m_rate / 1000000;
}

void ToneSynth::render(float* out, int n) {
  const double fade_step = 1.0 / (static_cast<double>(kFadeUs) * m_rate / 1e6);
  int i = 0;
  for (;;) {
    // Takes the events due by now; finds when the next one falls.
    int64_t due = -1;
    {
      std::lock_guard<std::mutex> g(m_lock);
      while (!m_events.empty()) {
        const Event next = m_events.front();
        if (!m_anchored) {
          m_anchored = true;
          m_anchor_us = next.at_us;
          m_anchor_pos = m_pos + m_latency_samples;
        }
        due = m_anchor_pos + (next.at_us - m_anchor_us) * m_rate / 1000000;
        if (due > m_pos) break;
        // Due now (or late): it takes effect at once.
        m_events.pop_front();
        due = -1;
        if (next.hz) {
          if (!m_on && m_level <= 0) m_phase = 0;
          m_hz = next.hz;
          m_on = true;
        } else {
          m_on = false;
        }
      }
      // A silence with nothing to come: the next tone is placed afresh
      // (a file keeps one clock throughout).
      if (m_events.empty() && !m_on && m_level <= 0 && m_latency_samples > 0) m_anchored = false;
    }
    if (i >= n) return;
    int run = n - i;
    if (due >= 0 && due - m_pos < run) run = static_cast<int>(due - m_pos);
    const double step = static_cast<double>(m_hz) / m_rate;
    for (int k = 0; k < run; ++k, ++i, ++m_pos) {
      if (m_on && m_level < 1) m_level = std::min(1.0, m_level + fade_step);
      if (!m_on && m_level > 0) m_level = std::max(0.0, m_level - fade_step);
      if (m_level <= 0) {
        out[i] = 0;
        continue;
      }
      // The fades follow a raised cosine of the linear level.
      const double env = 0.5 - 0.5 * std::cos(kPi * m_level);
      const double v = std::tanh(kSquareness * std::sin(2 * kPi * m_phase)) / std::tanh(kSquareness);
      out[i] = static_cast<float>(v * env * kAmplitude);
      m_phase += step;
      if (m_phase >= 1) m_phase -= 1;
    }
  }
}

}  // namespace zt
