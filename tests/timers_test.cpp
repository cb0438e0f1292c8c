// Delays, tones and minute timers on the virtual clock.
#include <gtest/gtest.h>

#include "link/timers.h"
#include "tests/harness.h"

namespace zt {
namespace {

// Integer division drops the fraction, giving 54925 us.
constexpr int64_t kTickUs = 65536LL * 1000000 / 1193182;  // about 54.9 ms

TEST(TickDelays, AWaitEndsAfterItsTicks) {
  int64_t started = 0, ended = 0;
  Harness h(HarnessOptions{.entry = [&](Program& p) {
    // Without this first wait the 90 ticks would be counted from somewhere inside a tick, and the
    // measured span could come out short by that part.
    wait_ticks(p, 1);  // line up on a tick
    started = p.pf.machine.now_us();
    wait_ticks(p, 90);
    ended = p.pf.machine.now_us();
  }});
  h.run_to_end();
  // 90 ticks are 4,943,250 us, about 4.94 s, and one tick either way is accepted.
  EXPECT_NEAR(static_cast<double>(ended - started), 90.0 * kTickUs, kTickUs);
}

TEST(TickDelays, AFiveSecondWaitStartedBeforeMidnightEndsAtMidnight) {
  int64_t ended = 0;
  int64_t midnight = local_time_us(2026, 12, 21, 0, 0, 0);
  // Three ticks leave about 165 ms of the day, so a wait that ran its full five seconds would miss
  // the upper bound below by far.
  Harness h(HarnessOptions{.start_time = midnight - 3 * kTickUs, .entry = [&](Program& p) {
    five_second_wait(p);
    ended = p.pf.machine.now_us();
  }});
  h.run_to_end();
  EXPECT_GE(ended, midnight);
  EXPECT_LT(ended, midnight + kTickUs);
}

TEST(Tones, EachToneHasItsFrequencyAndLength) {
  Harness h(HarnessOptions{.entry = [&](Program& p) {
    init_speaker_values(p);
    error_tone(p);
    high_tone(p);
    refusal_tone(p);
    chime(p);
  }});
  h.run_to_end();
  auto& t = h.tones();
  // Stopping here on a wrong count keeps the loop below inside the six expected entries, the last
  // three of which are the chime's rising notes.
  ASSERT_EQ(t.size(), 6u);
  struct Expect { int hz, ticks; } expect[] = {{703, 5}, {2506, 2}, {802, 3}, {701, 3}, {802, 3}, {902, 4}};
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].hz, expect[i].hz) << i;
    EXPECT_NEAR(t[i].ticks(), expect[i].ticks, 1) << i;
  }
}

TEST(Tones, AToneStartedBeforeMidnightStopsWithinItsLength) {
  int64_t midnight = local_time_us(2026, 12, 21, 0, 0, 0);
  // Half a tick is about 27 ms, so the five-tick error tone is still sounding when the day
  // changes.
  Harness h(HarnessOptions{.start_time = midnight - kTickUs / 2, .entry = [&](Program& p) {
    init_speaker_values(p);
    error_tone(p);
  }});
  h.run_to_end();
  ASSERT_EQ(h.tones().size(), 1u);
  EXPECT_LE(h.tones()[0].end_us - h.tones()[0].start_us, 5 * kTickUs + 1000);
  EXPECT_FALSE(h.program().pf.speaker.sounding());
}

// Starts a timer at a time of day, then asks it every second; returns the
// time of day at which it first reported expiry.
std::string expiry(int hour, int minute, int second, int limit) {
  std::string when;
  Harness h(HarnessOptions{.start_time = local_time_us(2026, 12, 20, hour, minute, second), .entry = [&](Program& p) {
    MinuteTimer t;
    // The loop asks once per tick, so expiry is seen within about 55 ms and the text, cut to whole
    // seconds, still shows the second it fell in.
    start_minute_timer(p, t, limit);
    while (!minute_timer_expired(p, t)) wait_ticks(p, 1);
    DosTime now = p.pf.clock.dos_time();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d", now.hour, now.minute, now.second);
    when = buf;
  }});
  h.run_to_end();
  return when;
}

TEST(MinuteTimers, ExpireAtTheStartSecondAfterTheLimitsMinutes) {
  // A timer that counted only changes of the minute would already report at 10:04:00.
  EXPECT_EQ(expiry(10, 0, 50, 4), "10:04:50");
  EXPECT_EQ(expiry(10, 58, 30, 4), "11:02:30");  // the hour's wrap counts
  EXPECT_EQ(expiry(23, 55, 0, 9), "00:04:00");   // and the day's
}

}  // namespace
}  // namespace zt
