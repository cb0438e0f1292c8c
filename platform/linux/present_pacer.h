#pragma once
// When the real-time machine brings the display up to date. A present
// that shows a change follows the last one that did by at least an
// interval (20 ms) unless a key came in between: characters that arrive
// faster than that share a present, a typed key shows at once, and a
// change waits at most one interval, since the machine blocks no longer
// than until the present is due. A busy program (one that never blocks)
// gets a present, changed or not, once an interval.
#include <cstdint>

namespace zt {

class PresentPacer {
 public:
  explicit PresentPacer(int64_t interval_us) : m_interval_us(interval_us) {}

  // Returns whether a present of a changed screen is due at monotonic
  // time now_us.
  bool due(int64_t now_us) const { return !m_shown || m_input || now_us - m_last_shown_us >= m_interval_us; }
  // Returns the monotonic time at which it is due.
  int64_t due_at() const { return m_last_shown_us + m_interval_us; }
  // Returns whether a busy program's present is due.
  bool busy_due(int64_t now_us) const { return !m_any || m_input || now_us - m_last_us >= m_interval_us; }

  // A present was made at now_us; changed: it had something to show (one
  // that found the screen as shown before does not hold the next back).
  void presented(int64_t now_us, bool changed = true) {
    m_last_us = now_us;
    m_any = true;
    if (changed) {
      m_last_shown_us = now_us;
      m_shown = true;
    }
    m_input = false;
  }
  // Input was read (keys, a window size change): the next present is due.
  void input() { m_input = true; }

 private:
  int64_t m_interval_us;
  int64_t m_last_us = 0, m_last_shown_us = 0;
  bool m_any = false, m_shown = false;
  bool m_input = false;
};

}  // namespace zt
