#pragma once
// When the real-time machine brings the display up to date. A present
// follows the last one by at least an interval (20 ms) unless a key came
// in between: characters that arrive faster than that share a present, a
// typed key shows at once, and a change waits at most one interval, since
// the machine blocks no longer than until the present is due.
#include <cstdint>

namespace zt {

class PresentPacer {
 public:
  explicit PresentPacer(int64_t interval_us) : m_interval_us(interval_us) {}

  // Returns whether a present is due at monotonic time now_us.
  bool due(int64_t now_us) const { return !m_presented || m_input || now_us - m_last_us >= m_interval_us; }
  // Returns the monotonic time at which the next present is due.
  int64_t due_at() const { return m_last_us + m_interval_us; }

  void presented(int64_t now_us) {
    m_last_us = now_us;
    m_presented = true;
    m_input = false;
  }
  // Input was read (keys, a window size change): the next present is due.
  void input() { m_input = true; }

 private:
  int64_t m_interval_us;
  int64_t m_last_us = 0;
  bool m_presented = false;
  bool m_input = false;
};

}  // namespace zt
