/*
 * Turns the machine's microsecond clock into BIOS ticks, a DOS date and a DOS time. read_ticks()
 * remembers the last day and count, to notice midnight and a polling caller. The date and time
 * calls keep no state.
 */
#include "platform/clock.h"

#include <ctime>

namespace zt {

BiosClock::BiosClock(Machine& m) : m_machine(m) {}

uint32_t BiosClock::read_ticks(bool* midnight) {
  int64_t now = m_machine.now_us();
  int64_t day = now / kUsPerDay;
  uint32_t ticks = ticks_since_midnight(now);
  bool passed = m_last_day >= 0 && day != m_last_day;
  if (!passed && ticks == m_last_ticks && ++m_repeats >= 2) {
    // Time may have moved on during the idle, so day, count and midnight are worked out again.
    m_machine.idle();
    now = m_machine.now_us();
    day = now / kUsPerDay;
    ticks = ticks_since_midnight(now);
    passed = m_last_day >= 0 && day != m_last_day;
  }
  if (passed || ticks != m_last_ticks) m_repeats = 0;
  m_last_day = day;
  m_last_ticks = ticks;
  if (midnight) *midnight = passed;
  return ticks;
}

static std::tm broken_down(int64_t local_us) {
  std::time_t secs = static_cast<std::time_t>(local_us / 1000000);
  std::tm tm{};
  // The value is already local time; localtime_r would apply the zone twice.
  gmtime_r(&secs, &tm);
  return tm;
}

DosDate BiosClock::dos_date() const {
  std::tm tm = broken_down(m_machine.now_us());
  return DosDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday};
}

DosTime BiosClock::dos_time() const {
  int64_t now = m_machine.now_us();
  std::tm tm = broken_down(now);
  return DosTime{tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>((now / 10000) % 100)};
}

}  // namespace zt
