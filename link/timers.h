#pragma once
// Delays, tones and minute timers, timed against the BIOS tick count
// (18.2 ticks a second) and the DOS clock. Delays and tones are synchronous;
// one that spans midnight ends there rather than waiting a whole day.
#include <cstdint>

namespace zt {

struct Program;
struct MinuteTimer;

// Waits n ticks.
void wait_ticks(Program& p, int n);
inline void one_second_wait(Program& p) { wait_ticks(p, 18); }
inline void five_second_wait(Program& p) { wait_ticks(p, 90); }
inline void settle_wait(Program& p) { wait_ticks(p, 14); }

// Sounds the speaker with a timer divisor for n ticks.
void tone(Program& p, uint16_t divisor, int ticks);
inline void error_tone(Program& p) { tone(p, 1695, 5); }     // 704 Hz
inline void high_tone(Program& p) { tone(p, 476, 2); }       // 2,507 Hz
inline void refusal_tone(Program& p) { tone(p, 1487, 3); }   // 802 Hz
void chime(Program& p);                                      // 702, 802, 903 Hz

// Starts a minute timer with a limit in minutes.
void start_minute_timer(Program& p, MinuteTimer& t, int limit);
// Returns true when the timer has run its limit (counting one minute change
// per call, the hour's wrap included).
bool minute_timer_expired(Program& p, MinuteTimer& t);

// Reads port 0x61 once and keeps the speaker on and off values.
void init_speaker_values(Program& p);

}  // namespace zt
