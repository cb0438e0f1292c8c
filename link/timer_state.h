#pragma once
// Shared state of the tick delays and tones, and the minute timers.
#include <cstdint>

namespace zt {

struct MinuteTimer {
  uint8_t changes = 0;      // minute changes observed
  int last_minute = -1;
  int limit = 0;
  int start_second = 0;
};

struct TimerState {
  uint32_t start = 0;        // start count of the running delay or tone
  bool last_midnight = false;
  uint8_t speaker_on = 0x03; // port 0x61 with bits 0-1 set
  uint8_t speaker_off = 0;   // port 0x61 with bits 0-1 clear
  MinuteTimer message_timer; // limit 4 (picture server)
  MinuteTimer id_timer;      // limit 9 (CW identification)
};

}  // namespace zt
