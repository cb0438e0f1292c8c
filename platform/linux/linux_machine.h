#pragma once
// The machine in real time on Linux: local civil time from the system
// clock, and idle() blocking in poll() on the terminal's input and an
// eventfd until the next 18.2 Hz BIOS tick, the earliest wake_at()
// deadline, a key or a wake() from another thread (the serial reader). With
// nothing happening that is about 18 wake-ups a second, each of which only
// compares the screen with what the terminal already shows. Presents are
// paced (present_pacer.h): at most one every kPresentIntervalUs unless a
// key came, so that a burst of received characters costs one present.
//
// Construction (from main): BiosKeyboard needs the machine first, so the
// display, keyboard and video are attached afterwards:
//   zt::LinuxMachine machine;
//   zt::BiosKeyboard keyboard(machine);
//   zt::VideoAdapter video;
//   zt::TerminalUi ui;
//   machine.attach(ui, video, keyboard);
// Without attach() idle() still waits for ticks, wake() and wake_at().
#include <array>
#include <atomic>
#include <cstdint>

#include "platform/linux/present_pacer.h"
#include "platform/machine.h"

namespace zt {

class Ui;
class VideoAdapter;
class BiosKeyboard;

class LinuxMachine : public Machine {
 public:
  // Presents come at most this often while the screen changes without a
  // key; a busy program (progress on every idle) still gets the screen
  // brought up to date and the keyboard read this often.
  static constexpr int64_t kPresentIntervalUs = 20000;

  explicit LinuxMachine(int64_t present_interval_us = kPresentIntervalUs);
  ~LinuxMachine() override;
  LinuxMachine(const LinuxMachine&) = delete;
  LinuxMachine& operator=(const LinuxMachine&) = delete;

  // Connects the display that idle() presents and pumps, the video memory
  // it shows and the keyboard its keys go to. Call before the first idle().
  void attach(Ui& ui, const VideoAdapter& video, BiosKeyboard& keyboard);

  // Returns the local civil time: CLOCK_REALTIME plus the zone offset of
  // localtime_r, which is looked up again at each new minute; under utc()
  // CLOCK_REALTIME as it is.
  int64_t now_us() const override;
  void idle() override;
  // Writes the eventfd; safe from any thread and from signal handlers.
  void wake() override;
  // Takes effect from the next idle() on (a call from another thread while
  // idle() blocks is seen at the next tick at the latest).
  void wake_at(int64_t local_us) override;

  // Also arms quit_signal: a terminating signal is then handed to the
  // handler at the next idle() instead of ending the process at once.
  void set_quit_handler(std::function<void(int)> handler) override;

  // Returns how many times idle() blocked in poll() (for benchmarks).
  uint64_t blocked_count() const { return m_blocked; }

 private:
  // Hands a noted signal to the quit handler (which does not return).
  void take_signal();
  void present(int64_t mono_us);
  // Returns whether the screen differs from what the last present showed.
  bool screen_changed() const;
  void wait_events(int64_t timeout_us);

  int m_event_fd = -1;
  Ui* m_ui = nullptr;
  const VideoAdapter* m_video = nullptr;
  BiosKeyboard* m_keyboard = nullptr;
  std::atomic<int64_t> m_wake_at{0};  // 0: none
  mutable std::atomic<int64_t> m_offset_us{0};
  mutable std::atomic<int64_t> m_offset_from_s{0};   // the offset holds from this UTC second ...
  mutable std::atomic<int64_t> m_offset_until_s{0};  // ... to this one (exclusive)
  PresentPacer m_pacer;
  // What the last present showed: the active page's cells, then the page
  // number, cursor, border and mode control.
  static constexpr size_t kShownBytes = 25 * 80 * 2 + 6;
  std::array<uint8_t, kShownBytes> m_shown{};
  uint64_t m_blocked = 0;
};

}  // namespace zt
