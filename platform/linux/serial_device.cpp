#include "platform/linux/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/linux/serial_release.h"

namespace zt {

namespace {

std::string reason_for(int err) {
  switch (err) {
    case ENOENT: return "no such device";
    case ENXIO:
    case ENODEV: return "device not present";
    case EACCES:
    case EPERM: return "permission denied (is the user in the dialout group?)";
    case EBUSY:
    case EWOULDBLOCK: return "in use by another program";
    case ENOTTY: return "not a serial device";
    default: return std::strerror(err);
  }
}

bool lost_error(int err) { return err == EIO || err == ENXIO || err == ENODEV || err == EBADF; }

// Returns whether a device number is a system console: /dev/console, or a
// console that /proc/consoles lists with its "major:minor".
bool is_system_console(dev_t rdev) {
  if (major(rdev) == 5 && minor(rdev) == 1) return true;
  std::ifstream in("/proc/consoles");
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.rfind(':');
    if (colon == std::string::npos) continue;
    size_t start = line.rfind(' ', colon);
    start = start == std::string::npos ? 0 : start + 1;
    char* end = nullptr;
    unsigned long maj = std::strtoul(line.c_str() + start, &end, 10);
    if (end != line.c_str() + colon) continue;
    unsigned long min = std::strtoul(line.c_str() + colon + 1, &end, 10);
    if (maj == major(rdev) && min == minor(rdev)) return true;
  }
  return false;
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
  // Not a terminal unit's line: the kernel writes its messages there (they
  // would go on the air while the transmitter is keyed), and its settings
  // and modem lines belong to the system. Tested before opening, since the
  // open itself raises DTR and RTS, and a console port never drops them
  // again at close.
  struct stat path_st;
  if (stat(m_path.c_str(), &path_st) == 0 && S_ISCHR(path_st.st_mode) && is_system_console(path_st.st_rdev)) {
    *error = m_path + ": the system console (kernel messages go out on it)";
    return -1;
  }
  int fd = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = m_path + ": " + reason_for(errno);
    return -1;
  }
  auto fail = [&](int err) {
    ::close(fd);
    *error = m_path + ": " + reason_for(err);
    return -1;
  };
  if (!isatty(fd)) return fail(ENOTTY);
  // Taken first, so that a second program never touches the lines of the
  // one that has the device.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno);
  if (ioctl(fd, TIOCEXCL) != 0) return fail(errno);
  // Linux raised DTR and RTS on open; RTS keys the transmitter.
  int lines = TIOCM_RTS | TIOCM_DTR;
  bool modem = ioctl(fd, TIOCMBIC, &lines) == 0;
  TtySaved saved;
  if (int err = tty_save(fd, saved)) return fail(err);
  int lsr = 0;
  bool has_lsr = ioctl(fd, TIOCSERGETLSR, &lsr) == 0;

  struct stat st;
  dev_t rdev = fstat(fd, &st) == 0 ? st.st_rdev : 0;

  std::unique_lock g(m_fd_lock);
  m_fd = fd;
  m_saved = saved;
  // Kept where a terminating signal can still drop the lines.
  m_release_slot = serial_release::add(fd, rdev, saved);
  m_modem_lines = modem;
  m_has_lsr = has_lsr;
  apply_line_locked();
  apply_modem_locked();
  tcflush(fd, TCIOFLUSH);
  return fd;
}

void SerialDevice::release_fd_locked() {
  if (m_fd < 0) return;
  serial_release::remove(m_release_slot);
  m_release_slot = -1;
  if (m_modem_lines) {
    int lines = TIOCM_RTS | TIOCM_DTR;
    ioctl(m_fd, TIOCMBIC, &lines);
  }
  tty_restore(m_fd, m_saved);
  ioctl(m_fd, TIOCNXCL);
  flock(m_fd, LOCK_UN);
  ::close(m_fd);
  m_fd = -1;
}

void SerialDevice::apply_line_locked() {
  LineParams line;
  {
    std::lock_guard s(m_state_lock);
    line = m_line;
  }
  if (m_fd >= 0) tty_set_line(m_fd, tty_line_for(line));
}

void SerialDevice::apply_modem_locked() {
  uint8_t mcr;
  {
    std::lock_guard s(m_state_lock);
    mcr = m_mcr;
  }
  if (m_fd < 0 || !m_modem_lines) return;
  int up = 0, down = 0;
  (mcr & kMcrRts ? up : down) |= TIOCM_RTS;
  (mcr & kMcrDtr ? up : down) |= TIOCM_DTR;
  if (up && ioctl(m_fd, TIOCMBIS, &up) != 0 && errno == ENOTTY) m_modem_lines = false;
  if (down && ioctl(m_fd, TIOCMBIC, &down) != 0 && errno == ENOTTY) m_modem_lines = false;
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
  if (m_fd < 0) return;  // device lost: the code is lost with it
  for (int tries = 0; tries < 2; ++tries) {
    ssize_t n = ::write(m_fd, &code, 1);
    if (n == 1) return;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // Output buffer full (a pty nobody reads): wait a moment, then drop.
      pollfd p{m_fd, POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    return;  // a lost device: the reader notices and reopens
  }
}

void SerialDevice::drain() {
  std::shared_lock g(m_fd_lock);
  if (m_fd < 0) return;
  if (m_has_lsr) {
    // 8250 ports: poll the transmitter-empty bit; it is usually set already
    // when the character time has passed.
    while (!m_stop) {
      int lsr = 0;
      if (ioctl(m_fd, TIOCSERGETLSR, &lsr) != 0 || (lsr & TIOCSER_TEMT)) return;
      g.unlock();
      usleep(1000);
      g.lock();
      if (m_fd < 0) return;
    }
  } else {
    tcdrain(m_fd);  // USB adapters answer per character; ptys at once
  }
}

uint8_t SerialDevice::modem_status() {
  std::shared_lock g(m_fd_lock);
  if (m_fd < 0) return 0;
  int bits = 0;
  if (!m_modem_lines || ioctl(m_fd, TIOCMGET, &bits) != 0) return kMsrCts;  // no lines: always clear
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
      fd = m_fd;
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
    set_problem(m_path + ": device lost (" + std::string(std::strerror(err)) + "); retrying");
    pollfd s{m_stop_pipe[0], POLLIN, 0};
    poll(&s, 1, 1000);
  }
}

}  // namespace zt
