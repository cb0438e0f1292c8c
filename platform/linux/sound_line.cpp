/*
 * Moves sound between two ports and the modem unit, with one thread for each direction. open()
 * opens both ports and starts the threads; each thread then closes and reopens its own port when a
 * transfer fails, and records the trouble for update_problem() to publish. m_lock guards the
 * problem texts and the wanted flag, while m_stop and the eventfd end the loops. close() must join
 * both threads before it closes the ports and the eventfd they use.
 */
#include "platform/linux/sound_line.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <vector>

namespace zt {

SoundLine::SoundLine(std::string label, Uart8250& uart, Machine& machine, modem::ModemSettings settings,
                     std::unique_ptr<PushToTalk> ptt, std::unique_ptr<SoundPort> capture,
                     std::unique_ptr<SoundPort> playback)
    : SoundUnit(uart, machine, settings, std::move(ptt)),
      m_label(std::move(label)),
      m_capture(std::move(capture)),
      m_playback(std::move(playback)) {
  // The flag remembers a request made while the playback thread is not waiting, so the next wait
  // ends at once instead of missing the notification.
  set_output_wanted([this] {
    std::lock_guard g(m_lock);
    m_wanted_flag = true;
    m_wanted.notify_all();
  });
}

SoundLine::~SoundLine() { close(); }

std::string SoundLine::open() {
  if (m_open) return "";
  if (std::string e = m_capture->open(); !e.empty()) return m_label + ": " + e;
  if (std::string e = m_playback->open(); !e.empty()) {
    m_capture->close();
    return m_label + ": " + e;
  }
  m_stop_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // The unit gets both rates before the threads start to feed it and draw from it.
  set_capture_rate(m_capture->rate());
  set_playback_rate(m_playback->rate());
  m_stop = false;
  m_open = true;
  m_capture_thread = std::thread([this] { capture_loop(); });
  m_playback_thread = std::thread([this] { playback_loop(); });
  return "";
}

void SoundLine::close() {
  if (!m_open) return;
  m_open = false;
  stop();  // unkeyed first
  m_stop = true;
  // Nothing here reads the eventfd back, so after this one write it stays readable and ends the
  // polls of both threads.
  uint64_t one = 1;
  (void)!::write(m_stop_fd, &one, sizeof one);
  {
    // m_stop is set outside the lock. Taking the lock to notify means a thread that has just
    // tested the condition is already asleep and gets the wake-up.
    std::lock_guard g(m_lock);
    m_wanted.notify_all();
  }
  m_capture_thread.join();
  m_playback_thread.join();
  m_capture->close();
  m_playback->close();
  ::close(m_stop_fd);
  m_stop_fd = -1;
}

bool SoundLine::pause_before_retry() {
  pollfd p{m_stop_fd, POLLIN, 0};
  // poll() gives 0 only when the whole second passed; a written eventfd gives 1, and the caller
  // leaves its loop.
  return poll(&p, 1, 1000) == 0 && !m_stop;
}

// Publishes one text: a capture problem goes before a playback problem, and a port's notice shows
// only when there is neither. Call it without m_lock, which it takes itself and which is not
// recursive.
void SoundLine::update_problem() {
  std::string text;
  {
    std::lock_guard g(m_lock);
    text = !m_capture_problem.empty() ? m_capture_problem : m_playback_problem;
  }
  if (text.empty()) text = m_capture->notice();
  if (text.empty()) text = m_playback->notice();
  set_sound_problem(text);
}

void SoundLine::capture_loop() {
  std::vector<float> buf;
  bool open = true;
  std::string shown_notice;
  // A recording starts once the program listens, so that none of it is lost.
  if (m_capture->recording()) {
    std::unique_lock g(m_lock);
    m_wanted.wait(g, [&] { return listening() || m_stop; });
  }
  while (!m_stop) {
    if (!open) {
      std::string error = m_capture->open();
      if (!error.empty()) {
        {
          std::lock_guard g(m_lock);
          m_capture_problem = m_label + ": " + error + "; retrying";
        }
        update_problem();
        if (!pause_before_retry()) break;
        continue;
      }
      open = true;
      set_capture_rate(m_capture->rate());
      {
        std::lock_guard g(m_lock);
        m_capture_problem.clear();
      }
      update_problem();
    }
    buf.resize(m_capture->period());
    std::string error;
    long got = m_capture->transfer(buf.data(), buf.size(), m_stop_fd, &error);
    if (m_stop) break;
    if (got > 0) {
      capture(buf.data(), static_cast<size_t>(got));
      // Compared with the last one shown, so that the text is published on a change and not at
      // every period.
      if (m_capture->notice() != shown_notice) {
        shown_notice = m_capture->notice();
        update_problem();
      }
      continue;
    }
    // Gone, or silent for seconds: let it go and take it again.
    m_capture->close();
    open = false;
    {
      std::lock_guard g(m_lock);
      m_capture_problem =
          m_label + ": " + (got == 0 ? std::string("no sound comes from the device") : error) + "; retrying";
    }
    update_problem();
    if (!pause_before_retry()) break;
  }
}

void SoundLine::playback_loop() {
  std::vector<float> buf;
  const bool continuous = m_playback->continuous();
  bool open = true;
  int rate = m_playback->rate();
  size_t period = m_playback->period();
  std::string shown_notice;
  timespec next_retry{};
  while (!m_stop) {
    if (!continuous && !on_air()) {
      std::unique_lock g(m_lock);
      // The wait ends on a request, on closing or after a second, and the loop then tests on_air()
      // again, so a stale flag costs one extra pass.
      m_wanted.wait_for(g, std::chrono::seconds(1), [&] { return m_wanted_flag || m_stop; });
      m_wanted_flag = false;
      continue;
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Only whole seconds are compared, so the pause is at most about a second: after a failure at
    // 100.9 next_retry is 101.9, and the retry may come at 101.0.
    if (!open && now.tv_sec >= next_retry.tv_sec) {
      std::string error = m_playback->open();
      if (error.empty()) {
        open = true;
        set_playback_rate(m_playback->rate());
        rate = m_playback->rate();
        period = m_playback->period();
        set_output_lost(false);
        std::lock_guard g(m_lock);
        m_playback_problem.clear();
      } else {
        std::lock_guard g(m_lock);
        m_playback_problem = m_label + ": " + error + "; retrying";
      }
      next_retry = now;
      next_retry.tv_sec += 1;
      update_problem();
    }
    buf.resize(period);
    // Rendered even with the device lost, since this is what moves the codes along.
    playback(buf.data(), buf.size());
    if (open) {
      std::string error;
      long put = m_playback->transfer(buf.data(), buf.size(), m_stop_fd, &error);
      if (m_stop) break;
      if (put < 0) {
        m_playback->close();
        open = false;
        set_output_lost(true);
        {
          std::lock_guard g(m_lock);
          m_playback_problem = m_label + ": " + error + "; retrying";
        }
        update_problem();
        next_retry = now;
        next_retry.tv_sec += 1;
      } else if (m_playback->notice() != shown_notice) {
        shown_notice = m_playback->notice();
        update_problem();
      }
    } else {
      // No device: the codes still take their time, into nothing.
      pollfd p{m_stop_fd, POLLIN, 0};
      // Sleeps as long as the period would have played, at the last known rate: 480 samples at
      // 48000 per second give 10 ms. The eventfd cuts it short at closing.
      poll(&p, 1, static_cast<int>(1000 * period / rate));
    }
    if (!on_air()) {
      // Drained before output_idle(), so that the end of the sound is played out before the unit
      // is told that the output is idle.
      if (open && !continuous) m_playback->drain(m_stop_fd);
      output_idle();
    }
  }
}

}  // namespace zt
