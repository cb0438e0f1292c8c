#include "link/timers.h"

#include "frame/program.h"

namespace zt {

namespace {

void read_start(Program& p) {
  bool midnight = false;
  p.tim.start = p.pf.clock.read_ticks(&midnight);
  while (midnight) p.tim.start = p.pf.clock.read_ticks(&midnight);
  p.tim.last_midnight = false;
}

// Waits until n ticks have passed since the start count, or midnight.
void run_to(Program& p, int n) {
  for (;;) {
    bool midnight = false;
    uint32_t now = p.pf.clock.read_ticks(&midnight);
    if (midnight) return;
    if (static_cast<int32_t>(now - p.tim.start) >= n) return;
  }
}

}  // namespace

void wait_ticks(Program& p, int n) {
  read_start(p);
  run_to(p, n);
}

void tone(Program& p, uint16_t divisor, int ticks) {
  read_start(p);
  // Departure: a tone lasts its length to within a quarter of a tick.
  // Counting n changes of the tick count from wherever in a tick the tone
  // starts gave anything from n - 1 to n ticks, a tone of two ticks now
  // and then barely one; a tone asked for more than a quarter into a tick
  // waits for the next tick to start (at most three quarters of a tick).
  const int64_t now = p.pf.clock.machine().now_us();
  const int64_t into_tick = now - tick_start_us(now, p.tim.start);
  if (into_tick * 4 * kPitHz > 65536LL * 1000000LL) {
    run_to(p, 1);
    read_start(p);
  }
  Speaker& s = p.pf.speaker;
  s.out(0x43, 0xB6);
  s.out(0x42, divisor & 0xFF);
  s.out(0x42, divisor >> 8);
  s.out(0x61, p.tim.speaker_on);
  run_to(p, ticks);
  s.out(0x61, p.tim.speaker_off);
}

void chime(Program& p) {
  tone(p, 1700, 3);
  tone(p, 1487, 3);
  tone(p, 1322, 4);
}

void start_minute_timer(Program& p, MinuteTimer& t, int limit) {
  DosTime now = p.pf.clock.dos_time();
  t.last_minute = now.minute;
  t.start_second = now.second;
  t.changes = 0;
  t.limit = limit;
}

bool minute_timer_expired(Program& p, MinuteTimer& t) {
  DosTime now = p.pf.clock.dos_time();
  if (now.minute != t.last_minute) {
    // The 8-bit count stops at 255 rather than wrapping to 0, so a timer
    // left running for hours stays expired instead of starting over.
    if (t.changes < 255) ++t.changes;
    t.last_minute = now.minute;
  }
  return t.changes >= t.limit && now.second >= t.start_second;
}

void init_speaker_values(Program& p) {
  uint8_t v = p.pf.speaker.in(0x61);
  p.tim.speaker_on = v | 0x03;
  p.tim.speaker_off = v & ~0x03;
}

}  // namespace zt
