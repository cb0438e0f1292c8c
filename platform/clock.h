#pragma once
// BIOS time of day (INT 0x1A) and the DOS date and time (INT 0x21 2A/2C),
// both derived from the machine's local time (UTC where the machine runs on
// UTC).
#include <cstdint>

#include "platform/machine.h"

namespace zt {

struct DosDate {
  int year;   // 1980..2099
  int month;  // 1..12
  int day;    // 1..31
  int weekday;  // 0 Sunday
};

struct DosTime {
  int hour, minute, second, hundredths;
};

class BiosClock {
 public:
  explicit BiosClock(Machine& m);

  // INT 0x1A function 0: returns the ticks since midnight; *midnight is set
  // when midnight has passed since the previous read. A read that returns
  // the same count as the two reads before it is a poll that found nothing:
  // it waits for the machine first (the first repeat does not, so a wait
  // that starts right after another keeps its exact length).
  uint32_t read_ticks(bool* midnight);

  DosDate dos_date() const;
  DosTime dos_time() const;
  // Whether the date and time are UTC (Machine::utc()).
  bool utc() const { return m_machine.utc(); }

  Machine& machine() { return m_machine; }

 private:
  Machine& m_machine;
  int64_t m_last_day = -1;
  uint32_t m_last_ticks = 0xFFFFFFFF;
  int m_repeats = 0;
};

}  // namespace zt
