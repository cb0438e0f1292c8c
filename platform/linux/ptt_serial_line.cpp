/*
 * One mutex covers the descriptor and the problem text, so set() and problem() may be called from
 * different threads. A negative descriptor means the device is not held, and set() then takes it
 * before switching the line.
 */
#include "platform/linux/ptt_serial_line.h"

#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

namespace zt {

SerialLinePtt::~SerialLinePtt() {
  std::lock_guard g(m_lock);
  give_back_tty(m_tty);  // drops both lines
}

std::string SerialLinePtt::label() const { return std::string("push-to-talk ") + (m_line == Line::kRts ? "rts:" : "dtr:"); }

// The caller holds m_lock, which is not recursive, so this must not lock it again.
std::string SerialLinePtt::take_locked() {
  std::string error;
  if (!take_tty(m_path, m_tty, &error)) return label() + error;
  if (!m_tty.modem_lines) {
    give_back_tty(m_tty);
    return label() + m_path + ": the device has no RTS and DTR lines (a pseudo-terminal?)";
  }
  return "";
}

std::string SerialLinePtt::open() {
  std::lock_guard g(m_lock);
  if (m_tty.fd >= 0) return "";
  return take_locked();
}

void SerialLinePtt::set(bool keyed) {
  std::lock_guard g(m_lock);
  if (m_tty.fd < 0) {
    m_problem = take_locked();
    if (!m_problem.empty()) {
      m_problem += "; retrying";
      return;
    }
  }
  int bit = m_line == Line::kRts ? TIOCM_RTS : TIOCM_DTR;
  // These requests change just the bit in the mask, leaving the other line as it was.
  if (ioctl(m_tty.fd, keyed ? TIOCMBIS : TIOCMBIC, &bit) == 0) {
    m_problem.clear();
    return;
  }
  // Unplugged: let it go; the next change takes it again.
  int err = errno;
  // errno is saved first because giving the device back can overwrite it.
  give_back_tty(m_tty);
  m_problem = label() + m_path + ": device lost (" + std::strerror(err) + "); retrying";
}

std::string SerialLinePtt::problem() const {
  std::lock_guard g(m_lock);
  return m_problem;
}

}  // namespace zt
