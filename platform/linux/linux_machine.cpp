/*
 * Runs the program's idle loop against the system clock, the terminal's input and an eventfd. An
 * idle() call serves a pending quit first, then either returns without blocking for a program that
 * made progress, or shows a changed screen and blocks in ppoll(). The pacer counts in monotonic
 * microseconds, while ticks and wake_at() deadlines are in the time of now_us(); the two must not
 * be mixed. The wake deadline and the zone offset are atomics, but m_shown has no lock and belongs
 * to the thread that calls idle().
 */
#include "platform/linux/linux_machine.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/keyboard.h"
#include "platform/linux/quit_signal.h"
#include "platform/ui.h"
#include "platform/video.h"

namespace zt {

namespace {

int64_t monotonic_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace

LinuxMachine::LinuxMachine(int64_t present_interval_us) : m_pacer(present_interval_us) {
  m_event_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

LinuxMachine::~LinuxMachine() {
  // arm() was given the eventfd, so it is disarmed before the descriptor closes and its number can
  // be used again for something else.
  quit_signal::disarm();
  if (m_event_fd >= 0) ::close(m_event_fd);
}

void LinuxMachine::attach(Ui& ui, const VideoAdapter& video, BiosKeyboard& keyboard) {
  m_ui = &ui;
  m_video = &video;
  m_keyboard = &keyboard;
}

int64_t LinuxMachine::now_us() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const int64_t sec = ts.tv_sec;
  if (utc()) return sec * 1000000 + ts.tv_nsec / 1000;
  if (sec >= m_offset_until_s.load(std::memory_order_relaxed) ||
      sec < m_offset_from_s.load(std::memory_order_relaxed)) {
    // A new minute (or the clock was set back): the zone offset again,
    // so that a change to or from summer time shows within the minute.
    time_t t = static_cast<time_t>(sec);
    tm local{};
    localtime_r(&t, &local);
    m_offset_us.store(static_cast<int64_t>(local.tm_gmtoff) * 1000000, std::memory_order_relaxed);
    // The second remainder keeps the minute's start at or below sec for times before 1970 too: 125
    // gives 120, and -5 gives -5 - 55 = -60.
    const int64_t minute = sec - ((sec % 60) + 60) % 60;
    m_offset_from_s.store(minute, std::memory_order_relaxed);
    m_offset_until_s.store(minute + 60, std::memory_order_relaxed);
  }
  return sec * 1000000 + ts.tv_nsec / 1000 + m_offset_us.load(std::memory_order_relaxed);
}

namespace {

// Fills what the display is to show into `out` (LinuxMachine::m_shown).
template <size_t N>
void take_shown(const VideoAdapter& v, std::array<uint8_t, N>& out) {
  static_assert(N == VideoAdapter::kPageBytes + 6);
  std::memcpy(out.data(), v.page(v.active_page()), VideoAdapter::kPageBytes);
  uint8_t* rest = out.data() + VideoAdapter::kPageBytes;
  rest[0] = v.active_page();
  rest[1] = static_cast<uint8_t>(v.cursor_row());
  rest[2] = static_cast<uint8_t>(v.cursor_col());
  rest[3] = v.cursor_start();
  rest[4] = v.border();
  rest[5] = v.mode_control();
}

}  // namespace

void LinuxMachine::present(int64_t mono_us) {
  bool changed = true;
  if (m_ui && m_video) {
    changed = screen_changed();
    m_ui->present(*m_video);
    if (changed) take_shown(*m_video, m_shown);
  }
  m_pacer.presented(mono_us, changed);
}

bool LinuxMachine::screen_changed() const {
  if (!m_video) return false;
  std::array<uint8_t, kShownBytes> now;
  take_shown(*m_video, now);
  return now != m_shown;
}

void LinuxMachine::set_quit_handler(std::function<void(int)> handler) {
  // Noted before the move, after which handler no longer tells whether it was set.
  bool on = static_cast<bool>(handler);
  Machine::set_quit_handler(std::move(handler));
  if (on) quit_signal::arm(m_event_fd);
  else quit_signal::disarm();
}

void LinuxMachine::take_signal() {
  if (int sig = quit_signal::pending()) request_quit(sig);
  take_quit();
}

void LinuxMachine::idle() {
  take_signal();
  const int64_t mono = monotonic_us();
  if (take_progress()) {
    // Busy: return at once, but keep the screen and the keyboard alive.
    if (m_pacer.busy_due(mono)) {
      present(mono);
      wait_events(0);
    }
    return;
  }
  // A change too soon after the last present waits for the next: the
  // machine blocks no longer than until then and makes it before it
  // returns, with whatever else changed meanwhile.
  const bool due = m_pacer.due(mono);
  bool held = false;
  if (due) present(mono);
  else held = screen_changed();

  const int64_t now = now_us();
  int64_t deadline = tick_start_us(now, ticks_since_midnight(now) + 1);
  const int64_t wake = m_wake_at.load();
  if (wake != 0 && wake < deadline) deadline = wake;
  int64_t timeout = deadline > now ? deadline - now : 0;
  // due_at() is on the monotonic clock, hence mono and not now. With the next tick 40,000 us away
  // and the present due in 15,000, the machine blocks for at most 15,000.
  if (held) timeout = std::min(timeout, std::max<int64_t>(0, m_pacer.due_at() - mono));
  ++m_blocked;
  wait_events(timeout);
  if (held) {
    const int64_t after = monotonic_us();
    if (m_pacer.due(after)) present(after);
  }
  take_signal();

  int64_t w = m_wake_at.load();
  // The exchange clears only the deadline just read; a different one that another thread set in
  // between stays.
  if (w != 0 && now_us() >= w) m_wake_at.compare_exchange_strong(w, 0);  // one-shot: passed
}

void LinuxMachine::wait_events(int64_t timeout_us) {
  pollfd fds[2];
  int n = 0;
  if (m_event_fd >= 0) fds[n++] = pollfd{m_event_fd, POLLIN, 0};
  const int ui_fd = (m_ui && m_keyboard) ? m_ui->input_fd() : -1;
  if (ui_fd >= 0) fds[n++] = pollfd{ui_fd, POLLIN, 0};
  timespec ts{static_cast<time_t>(timeout_us / 1000000), static_cast<long>((timeout_us % 1000000) * 1000)};
  if (n == 0) {
    if (timeout_us > 0) nanosleep(&ts, nullptr);
    return;
  }
  if (ppoll(fds, static_cast<nfds_t>(n), &ts, nullptr) <= 0) return;  // time-out or a signal
  for (int i = 0; i < n; ++i) {
    if (!fds[i].revents) continue;
    if (fds[i].fd == m_event_fd) {
      uint64_t count;
      // One read resets the counter, so several wake() calls end a single wait; left unread, it
      // would make the next ppoll() return at once.
      ssize_t r = ::read(m_event_fd, &count, sizeof count);
      (void)r;
    } else {
      m_ui->pump(*m_keyboard);
      m_pacer.input();
    }
  }
}

void LinuxMachine::wake() {
  if (m_event_fd < 0) return;
  const uint64_t one = 1;
  // A signal handler may run between a failed call and the test of its errno, so the old value is
  // put back afterwards.
  const int saved_errno = errno;
  ssize_t r = ::write(m_event_fd, &one, sizeof one);
  (void)r;
  errno = saved_errno;
}

void LinuxMachine::wake_at(int64_t local_us) {
  int64_t cur = m_wake_at.load();
  for (;;) {
    // An earlier request still ahead keeps its place.
    if (cur != 0 && cur <= local_us && cur > now_us()) return;
    // A failed exchange loads the current value into cur, and the test above runs again on it.
    if (m_wake_at.compare_exchange_weak(cur, local_us)) return;
  }
}

}  // namespace zt
