#include "platform/linux/serial_take.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/linux/serial_release.h"

namespace zt {

namespace {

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

std::string tty_error_reason(int err) {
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

bool take_tty(const std::string& path, TakenTty& tty, std::string* error) {
  // Tested before opening, since the open itself raises DTR and RTS, and a
  // console port never drops them again at close.
  struct stat path_st;
  if (stat(path.c_str(), &path_st) == 0 && S_ISCHR(path_st.st_mode) && is_system_console(path_st.st_rdev)) {
    *error = path + ": the system console (kernel messages go out on it)";
    return false;
  }
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = path + ": " + tty_error_reason(errno);
    return false;
  }
  auto fail = [&](int err) {
    ::close(fd);
    *error = path + ": " + tty_error_reason(err);
    return false;
  };
  if (!isatty(fd)) return fail(ENOTTY);
  // Taken first, so that a second program never touches the lines of the
  // one that has the device.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno);
  if (ioctl(fd, TIOCEXCL) != 0) return fail(errno);
  int lines = TIOCM_RTS | TIOCM_DTR;
  bool modem = ioctl(fd, TIOCMBIC, &lines) == 0;
  TtySaved saved;
  if (int err = tty_save(fd, saved)) return fail(err);
  int lsr = 0;
  struct stat st;
  dev_t rdev = fstat(fd, &st) == 0 ? st.st_rdev : 0;
  tty.fd = fd;
  tty.saved = saved;
  tty.modem_lines = modem;
  tty.has_lsr = ioctl(fd, TIOCSERGETLSR, &lsr) == 0;
  // Kept where a terminating signal can still drop the lines.
  tty.release_slot = serial_release::add(fd, rdev, saved);
  return true;
}

void give_back_tty(TakenTty& tty) {
  if (tty.fd < 0) return;
  serial_release::remove(tty.release_slot);
  tty.release_slot = -1;
  if (tty.modem_lines) {
    int lines = TIOCM_RTS | TIOCM_DTR;
    ioctl(tty.fd, TIOCMBIC, &lines);
  }
  tty_restore(tty.fd, tty.saved);
  ioctl(tty.fd, TIOCNXCL);
  flock(tty.fd, LOCK_UN);
  ::close(tty.fd);
  tty.fd = -1;
}

}  // namespace zt
