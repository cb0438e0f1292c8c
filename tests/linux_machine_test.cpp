// The real-time machine: local time, idle() ending at the next tick, at a
// wake_at() deadline, on wake() from another thread and on input; presents
// paced so that changes in quick succession share one, a key shows at once
// and the last change is on the screen after one more idle().
#include <gtest/gtest.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/keyboard.h"
#include "platform/linux/linux_machine.h"
#include "platform/ui.h"
#include "platform/video.h"
#include "tests/time_zone.h"

namespace zt {
namespace {

// A display whose input is a pipe: each byte written becomes the key 'a'.
class PipeUi : public Ui {
 public:
  PipeUi() { EXPECT_EQ(pipe2(m_fd, O_NONBLOCK), 0); }
  ~PipeUi() override {
    ::close(m_fd[0]);
    ::close(m_fd[1]);
  }
  void present(const VideoAdapter& video) override {
    ++presents;
    shown = video.page(0)[0];
  }
  int input_fd() const override { return m_fd[0]; }
  void pump(BiosKeyboard& kbd) override {
    ++pumps;
    char b;
    while (::read(m_fd[0], &b, 1) == 1) kbd.press(0x1E61);
  }
  void suspend() override {}
  void resume() override {}
  void bell() override {}
  void type() { ASSERT_EQ(::write(m_fd[1], "x", 1), 1); }

  int presents = 0, pumps = 0;
  uint8_t shown = 0;  // the first cell's character at the last present

 private:
  int m_fd[2];
};

class LinuxMachineTest : public ::testing::Test {
 protected:
  void SetUp() override { m_machine.attach(m_ui, m_video, m_kbd); }

  // Clears the initial progress mark (a present), waits for the next present
  // to be due and blocks once, so that the test continues right after the
  // start of a tick.
  void align_to_tick() {
    m_machine.idle();
    m_machine.idle();
    m_machine.idle();
  }
  uint32_t tick() const { return ticks_since_midnight(m_machine.now_us()); }

  LinuxMachine m_machine;
  BiosKeyboard m_kbd{m_machine};
  VideoAdapter m_video;
  PipeUi m_ui;
};

TEST_F(LinuxMachineTest, IdleWithNothingHappeningEndsAtTheNextTick) {
  align_to_tick();
  const uint64_t blocked = m_machine.blocked_count();
  const uint32_t before = tick();
  const int presents = m_ui.presents;
  m_machine.idle();
  const uint32_t after = tick();
  EXPECT_GE(after, before + 1);
  EXPECT_LE(after, before + 2);
  EXPECT_EQ(m_machine.blocked_count(), blocked + 1);
  EXPECT_EQ(m_ui.presents, presents + 1);  // the screen is brought up to date before blocking
}

TEST_F(LinuxMachineTest, ProgressMakesIdleReturnAtOnce) {
  align_to_tick();
  const uint64_t blocked = m_machine.blocked_count();
  m_machine.progress();
  m_machine.idle();
  EXPECT_EQ(m_machine.blocked_count(), blocked);
}

TEST_F(LinuxMachineTest, WakeFromAnotherThreadEndsABlockedIdle) {
  align_to_tick();
  const uint32_t before = tick();
  std::thread waker([this] {
    timespec ts{0, 5 * 1000 * 1000};
    nanosleep(&ts, nullptr);
    m_machine.wake();
  });
  m_machine.idle();
  const uint32_t after = tick();
  waker.join();
  EXPECT_EQ(after, before);  // back well before the tick ended
}

TEST_F(LinuxMachineTest, WakeAtDeadlineEndsIdleEarly) {
  align_to_tick();
  const uint32_t before = tick();
  const int64_t target = m_machine.now_us() + 5000;
  m_machine.wake_at(target + 30000);
  m_machine.wake_at(target);  // the earlier one wins
  m_machine.idle();
  EXPECT_GE(m_machine.now_us(), target);
  EXPECT_EQ(tick(), before);
}

TEST_F(LinuxMachineTest, InputIsPumpedIntoTheKeyboard) {
  align_to_tick();
  m_ui.type();
  m_machine.idle();
  EXPECT_EQ(m_ui.pumps, 1);
  EXPECT_EQ(m_kbd.pending(), 1);
}

// A screen that changes again and again, each change waking the machine
// (as received characters do): the presents wait for their interval, and
// one idle() after the last change shows it.
TEST_F(LinuxMachineTest, ChangesInQuickSuccessionShareAPresentAndTheLastOneShows) {
  align_to_tick();
  for (uint8_t ch = 'A'; ch <= 'Z'; ++ch) {
    m_video.page(0)[0] = ch;
    m_machine.wake();
    m_machine.idle();
  }
  m_machine.idle();
  EXPECT_EQ(m_ui.shown, 'Z');
}

// With an interval longer than the test, every present after the first is
// held back, and a key lets the next one through at once.
TEST(LinuxMachinePresents, HeldBackUntilTheIntervalOrAKey) {
  LinuxMachine machine(3600 * 1000000LL);
  BiosKeyboard kbd(machine);
  VideoAdapter video;
  PipeUi ui;
  machine.attach(ui, video, kbd);
  machine.idle();  // the first present, at once
  EXPECT_EQ(ui.presents, 1);
  for (uint8_t ch = 'A'; ch <= 'J'; ++ch) {
    video.page(0)[0] = ch;
    machine.wake();
    machine.idle();
  }
  EXPECT_EQ(ui.presents, 1);
  ui.type();
  machine.idle();  // the key is read, and the screen shown at once
  EXPECT_EQ(ui.pumps, 1);
  EXPECT_EQ(ui.presents, 2);
  EXPECT_EQ(ui.shown, 'J');
}

TEST(PresentPacer, DueAfterTheIntervalOrInput) {
  PresentPacer pacer(20000);
  EXPECT_TRUE(pacer.due(5));  // nothing shown yet
  pacer.presented(1000);
  EXPECT_FALSE(pacer.due(1000));
  EXPECT_FALSE(pacer.due(20999));
  EXPECT_TRUE(pacer.due(21000));
  EXPECT_EQ(pacer.due_at(), 21000);
  pacer.input();
  EXPECT_TRUE(pacer.due(1001));
  pacer.presented(1001);
  EXPECT_FALSE(pacer.due(1002));
  // A present that found nothing to show (a tick's) holds nothing back,
  // but counts for a busy program's presents.
  pacer.presented(15000, false);
  EXPECT_TRUE(pacer.due(21001));
  EXPECT_FALSE(pacer.busy_due(21001));
  EXPECT_TRUE(pacer.busy_due(35000));
}

TEST(LinuxMachineClock, NowIsLocalCivilTime) {
  ScopedTimeZone zone("ZTT-3");  // three hours east of UTC, no summer time
  {
    LinuxMachine m;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const int64_t utc = static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    const int64_t offset = m.now_us() - utc;
    EXPECT_NEAR(static_cast<double>(offset), 3.0 * 3600e6, 1e6);
    // The host setting time = utc: the clock is UTC whatever TZ says.
    m.set_utc(true);
    EXPECT_NEAR(static_cast<double>(m.now_us() - utc), 0.0, 1e6);
  }
}

}  // namespace
}  // namespace zt
