/*
 * Plays and records sound files at the pace of a sound card. Both ports first wait on their own
 * PeriodClock in each transfer and then move samples, so the caller is held to real time even when
 * there is no more file to read or write. A stop descriptor that becomes ready ends the wait, and
 * the transfer returns 0.
 */
#include "platform/linux/wav_port.h"

#include <poll.h>

#include <algorithm>
#include <cmath>

namespace zt {

namespace {

constexpr double kPeriodSeconds = 0.010;

size_t period_for(int rate) { return static_cast<size_t>(std::lround(rate * kPeriodSeconds)); }

int64_t ns_of(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

void PeriodClock::set(int rate, size_t period) {
  // Uses the rounded period's true length: 11,025 Hz gives 110 samples, which last about 9.977 ms,
  // not 10.
  m_period_ns = 1e9 * static_cast<double>(period) / rate;
}

bool PeriodClock::wait(int stop_fd) {
  if (!m_started) {
    clock_gettime(CLOCK_MONOTONIC, &m_start);
    m_started = true;
  }
  ++m_count;
  // Counted from the start rather than from the previous wait, so delays and rounding do not add
  // up; a late caller returns at once until it has caught up.
  const int64_t due = ns_of(m_start) + static_cast<int64_t>(std::llround(m_period_ns * static_cast<double>(m_count)));
  while (true) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t left = due - ns_of(now);
    if (left <= 0) return true;
    pollfd p{stop_fd, POLLIN, 0};
    timespec ts{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    // A time-out or an interrupting signal goes round again to check the clock. A negative stop_fd
    // makes this a plain sleep.
    if (ppoll(&p, stop_fd >= 0 ? 1 : 0, &ts, nullptr) > 0) return false;
  }
}

std::string WavInPort::open() {
  if (m_reader.is_open()) return "";
  if (std::string error = m_reader.open(m_path); !error.empty()) return error;
  m_period = period_for(m_reader.sample_rate());
  m_clock.set(m_reader.sample_rate(), m_period);
  return "";
}

long WavInPort::transfer(float* samples, size_t n, int stop_fd, std::string*) {
  n = std::min(n, m_period);
  if (!m_clock.wait(stop_fd)) return 0;
  size_t got = m_ended ? 0 : m_reader.read(samples, n);
  // The first short read marks the end, and the reader is not asked again.
  if (got < n && !m_ended) {
    m_ended = true;
    if (m_reader.truncated())
      m_notice = m_path + ": the file is cut short (" + std::to_string(m_reader.frames()) +
                 " samples promised); reception ended with it";
  }
  std::fill(samples + got, samples + n, 0.0f);  // silence after the end
  return static_cast<long>(n);
}

std::string WavOutPort::open() {
  m_period = period_for(m_rate);
  m_clock.set(m_rate, m_period);
  if (m_path.empty() || m_writer.is_open()) return "";
  return m_writer.open(m_path, m_rate);
}

long WavOutPort::transfer(float* samples, size_t n, int stop_fd, std::string*) {
  if (!m_clock.wait(stop_fd)) return 0;
  if (m_writer.is_open()) {
    std::string e = m_writer.write(samples, n);
    if (!e.empty()) {
      // With the writer closed, later transfers skip this block and only keep time.
      m_writer.close();  // what was written stays a whole file
      m_notice = e + "; what is sent is no longer kept";
    }
  }
  return static_cast<long>(n);
}

}  // namespace zt
