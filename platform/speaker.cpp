/*
 * Turns writes to the timer and speaker ports into start and stop calls on the sink.
 */
#include "platform/speaker.h"

namespace zt {

void Speaker::out(uint16_t port, uint8_t value) {
  if (port == 0x43) {
    m_mode = value;
    m_low_next = true;
  } else if (port == 0x42) {
    if (m_low_next) m_divisor = (m_divisor & 0xFF00) | value;
    else m_divisor = (m_divisor & 0x00FF) | (value << 8);
    m_low_next = !m_low_next;
  } else if (port == 0x61) {
    // Compared across the write, so repeating the same bits calls nothing.
    bool was = sounding();
    m_port61 = value;
    bool now = sounding();
    if (m_sink && !was && now) m_sink->tone_on(frequency());
    if (m_sink && was && !now) m_sink->tone_off();
  }
}

}  // namespace zt
