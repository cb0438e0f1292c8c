#include "platform/linux/serial_pacer.h"

#include <algorithm>
#include <utility>

namespace zt {

void SerialPacer::start(std::function<void(uint8_t)> emit, std::function<void()> drain) {
  stop();
  std::lock_guard g(m_lock);
  m_emit = std::move(emit);
  m_drain = std::move(drain);
  m_stop = false;
  m_running = true;
  m_thread = std::thread([this] { run(); });
}

void SerialPacer::stop() {
  size_t dropped = 0;
  {
    std::lock_guard g(m_lock);
    if (!m_running) return;
    m_stop = true;
    m_cv.notify_all();
  }
  m_thread.join();
  {
    std::lock_guard g(m_lock);
    dropped = m_queue.size();
    m_queue.clear();
    m_running = false;
  }
  // The codes still waiting count as gone, so the UART does not stay busy.
  for (size_t i = 0; i < dropped; ++i) m_uart.transmitted();
  if (dropped) m_machine.wake();
}

void SerialPacer::set_char_time_us(int64_t us) {
  std::lock_guard g(m_lock);
  m_char_us = us;
}

void SerialPacer::send(uint8_t code) {
  std::lock_guard g(m_lock);
  m_queue.push_back(code);
  m_max_queued = std::max(m_max_queued, static_cast<int>(m_queue.size()));
  m_cv.notify_all();
}

int SerialPacer::max_queued() const {
  std::lock_guard g(m_lock);
  return m_max_queued;
}

void SerialPacer::keep_times(bool on) {
  std::lock_guard g(m_lock);
  m_keep_times = on;
  m_times.clear();
}

std::vector<SerialPacer::Clock::time_point> SerialPacer::emit_times() const {
  std::lock_guard g(m_lock);
  return m_times;
}

void SerialPacer::run() {
  std::unique_lock g(m_lock);
  bool have_prev = false;
  Clock::time_point prev_deadline{};
  while (true) {
    m_cv.wait(g, [&] { return m_stop || !m_queue.empty(); });
    if (m_stop) return;
    uint8_t code = m_queue.front();
    auto char_time = std::chrono::microseconds(m_char_us);
    Clock::time_point now = Clock::now();
    // Back to back with the previous code: keep the line's own rhythm.
    Clock::time_point base = now;
    if (have_prev && now - prev_deadline <= char_time / 2) base = prev_deadline;
    Clock::time_point deadline = base + char_time;
    if (m_keep_times) m_times.push_back(now);
    g.unlock();
    m_emit(code);
    g.lock();
    m_cv.wait_until(g, deadline, [&] { return m_stop; });
    if (m_stop) return;  // stop() reports the code gone
    if (m_drain) {
      g.unlock();
      m_drain();
      g.lock();
    }
    // A device that took clearly longer than the character time (a slow
    // adapter) sets the rhythm from when it really finished.
    Clock::time_point end = Clock::now();
    prev_deadline = end - deadline > char_time / 4 ? end : deadline;
    have_prev = true;
    m_queue.pop_front();
    g.unlock();
    m_uart.transmitted();
    m_machine.wake();
    g.lock();
  }
}

}  // namespace zt
