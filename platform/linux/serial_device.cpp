#include "platform/linux/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace zt {

namespace {

bool lost_error(int err) { return err == EIO || err == ENXIO || err == ENODEV || err == EBADF; }

// Returns whether a descriptor is the far end of a pseudo-terminal (the
// slave majors 136 to 143).
bool is_pty_slave(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

}  // namespace

TtyLine tty_line_for(const LineParams& params) {
  TtyLine line;
  line.baud = params.baud > 0 ? static_cast<uint32_t>(std::lround(params.baud)) : 45;
  line.data_bits = params.data_bits;
  line.two_stop = params.stop_bits > 1.0;
  line.parity = params.parity;
  return line;
}

SerialDevice::SerialDevice(std::string path, Uart8250& uart, Machine& machine)
    : m_path(std::move(path)), m_uart(uart), m_machine(machine), m_pacer(uart, machine) {
  m_line = line_params(2560, 0x04);  // until the program sets the line up
}

SerialDevice::~SerialDevice() { close(); }

std::string SerialDevice::open() {
  if (m_open) return {};
  std::string error;
  int fd = open_fd(&error);
  if (fd < 0) return error;
  if (pipe2(m_stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    int err = errno;
    std::unique_lock g(m_fd_lock);
    release_fd_locked();
    return m_path + ": " + std::strerror(err);
  }
  m_stop = false;
  m_open = true;
  m_pacer.set_char_time_us(m_line.char_time_us());
  m_pacer.start([this](uint8_t c) { emit(c); }, [this] { drain(); });
  m_reader = std::thread([this] { reader(); });
  return {};
}

void SerialDevice::close() {
  if (!m_open) return;
  m_open = false;
  m_stop = true;
  char b = 1;
  (void)!write(m_stop_pipe[1], &b, 1);
  m_reader.join();
  m_pacer.stop();
  {
    std::unique_lock g(m_fd_lock);
    release_fd_locked();
  }
  ::close(m_stop_pipe[0]);
  ::close(m_stop_pipe[1]);
  m_stop_pipe[0] = m_stop_pipe[1] = -1;
  if (m_uart.host() == this) m_uart.attach(nullptr);
}

int SerialDevice::open_fd(std::string* error) {
  TakenTty tty;
  if (!take_tty(m_path, tty, error)) return -1;
  std::unique_lock g(m_fd_lock);
  m_tty = tty;
  m_modem_lines = tty.modem_lines;
  m_has_lsr = tty.has_lsr;
  struct stat link_st;
  m_pty_by_name = is_pty_slave(tty.fd) && !(lstat(m_path.c_str(), &link_st) == 0 && S_ISLNK(link_st.st_mode));
  apply_line_locked();
  apply_modem_locked();
  tcflush(m_tty.fd, TCIOFLUSH);
  return m_tty.fd;
}

void SerialDevice::release_fd_locked() { give_back_tty(m_tty); }

void SerialDevice::apply_line_locked() {
  LineParams line;
  {
    std::lock_guard s(m_state_lock);
    line = m_line;
  }
  if (m_tty.fd >= 0) tty_set_line(m_tty.fd, tty_line_for(line));
}

void SerialDevice::apply_modem_locked() {
  uint8_t mcr;
  {
    std::lock_guard s(m_state_lock);
    mcr = m_mcr;
  }
  if (m_tty.fd < 0 || !m_modem_lines) return;
  int up = 0, down = 0;
  (mcr & kMcrRts ? up : down) |= TIOCM_RTS;
  (mcr & kMcrDtr ? up : down) |= TIOCM_DTR;
  if (up && ioctl(m_tty.fd, TIOCMBIS, &up) != 0 && errno == ENOTTY) m_modem_lines = false;
  if (down && ioctl(m_tty.fd, TIOCMBIC, &down) != 0 && errno == ENOTTY) m_modem_lines = false;
}

void SerialDevice::set_line(const LineParams& params) {
  {
    std::lock_guard s(m_state_lock);
    m_line = params;
  }
  m_pacer.set_char_time_us(params.char_time_us());
  std::shared_lock g(m_fd_lock);
  apply_line_locked();
}

void SerialDevice::set_modem_control(uint8_t mcr) {
  {
    std::lock_guard s(m_state_lock);
    m_mcr = mcr;
  }
  std::shared_lock g(m_fd_lock);
  apply_modem_locked();
}

void SerialDevice::send(uint8_t code) {
  if (!m_open) {
    m_uart.transmitted();  // nothing wired: gone at once
    return;
  }
  m_pacer.send(code);
}

void SerialDevice::emit(uint8_t code) {
  std::shared_lock g(m_fd_lock);
  if (m_tty.fd < 0) return;  // device lost: the code is lost with it
  for (int tries = 0; tries < 2; ++tries) {
    ssize_t n = ::write(m_tty.fd, &code, 1);
    if (n == 1) return;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // Output buffer full (a pty nobody reads): wait a moment, then drop.
      pollfd p{m_tty.fd, POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    return;  // a lost device: the reader notices and reopens
  }
}

void SerialDevice::drain() {
  std::shared_lock g(m_fd_lock);
  if (m_tty.fd < 0) return;
  if (m_has_lsr) {
    // 8250 ports: poll the transmitter-empty bit; it is usually set already
    // when the character time has passed.
    while (!m_stop) {
      int lsr = 0;
      if (ioctl(m_tty.fd, TIOCSERGETLSR, &lsr) != 0 || (lsr & TIOCSER_TEMT)) return;
      g.unlock();
      usleep(1000);
      g.lock();
      if (m_tty.fd < 0) return;
    }
  } else {
    tcdrain(m_tty.fd);  // USB adapters answer per character; ptys at once
  }
}

uint8_t SerialDevice::modem_status() {
  std::shared_lock g(m_fd_lock);
  if (m_tty.fd < 0) return 0;
  int bits = 0;
  if (!m_modem_lines || ioctl(m_tty.fd, TIOCMGET, &bits) != 0) return kMsrCts;  // no lines: always clear
  uint8_t msr = 0;
  if (bits & TIOCM_CTS) msr |= kMsrCts;
  if (bits & TIOCM_DSR) msr |= 0x20;
  if (bits & TIOCM_RI) msr |= 0x40;
  if (bits & TIOCM_CD) msr |= 0x80;
  return msr;
}

std::string SerialDevice::problem() const {
  std::lock_guard s(m_state_lock);
  return m_problem;
}

void SerialDevice::set_problem(std::string text) {
  bool changed;
  {
    std::lock_guard s(m_state_lock);
    changed = text != m_problem;
    m_problem = std::move(text);
  }
  if (changed) m_machine.wake();
}

void SerialDevice::reader() {
  uint8_t buf[256];
  while (!m_stop) {
    int fd;
    {
      std::shared_lock g(m_fd_lock);
      fd = m_tty.fd;
    }
    if (fd < 0) {
      // Lost: try again about once a second, without spinning.
      std::string error;
      if (open_fd(&error) >= 0) {
        set_problem({});
        continue;
      }
      set_problem(error + "; retrying");
      pollfd p{m_stop_pipe[0], POLLIN, 0};
      poll(&p, 1, 1000);
      continue;
    }
    pollfd p[2] = {{fd, POLLIN, 0}, {m_stop_pipe[0], POLLIN, 0}};
    int r = poll(p, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[1].revents) break;
    if (!p[0].revents) continue;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      for (ssize_t i = 0; i < n; ++i) m_uart.received(buf[i]);
      m_machine.wake();
      continue;
    }
    int err = n < 0 ? errno : EIO;  // 0: hung up
    if (n < 0 && (err == EAGAIN || err == EINTR)) {
      if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) err = EIO;
      else continue;
    }
    if (!lost_error(err) && !(p[0].revents & (POLLHUP | POLLERR | POLLNVAL))) continue;
    {
      std::unique_lock g(m_fd_lock);
      release_fd_locked();
    }
    // A pseudo-terminal named by its own path never comes back: the
    // number goes to the next pty made on the host, which belongs to
    // another program (a link that named it may be pointed at a new one).
    if (m_pty_by_name) {
      set_problem(m_path + ": device lost (" + std::string(std::strerror(err)) + ")");
      pollfd s{m_stop_pipe[0], POLLIN, 0};
      while (poll(&s, 1, -1) < 0 && errno == EINTR) {}
      break;
    }
    set_problem(m_path + ": device lost (" + std::string(std::strerror(err)) + "); retrying");
    pollfd s{m_stop_pipe[0], POLLIN, 0};
    poll(&s, 1, 1000);
  }
}

}  // namespace zt
