// Only <asm/termbits.h> and <sys/ioctl.h> here: <termios.h> would define
// struct termios a second time.
#include "platform/linux/termios2.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

namespace zt {

// The kernel struct is copied byte for byte into the opaque buffer of TtySaved, so it has to fit
// there; a larger one would make the memcpy in tty_save overrun the buffer.
static_assert(sizeof(struct termios2) <= sizeof(TtySaved::bytes));

namespace {

int get2(int fd, struct termios2& t) { return ioctl(fd, TCGETS2, &t) == 0 ? 0 : errno; }
int set2(int fd, const struct termios2& t) { return ioctl(fd, TCSETS2, &t) == 0 ? 0 : errno; }

// Any count other than 5, 6 or 7 gives 8 data bits.
tcflag_t size_flag(int bits) {
  switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

}  // namespace

int tty_save(int fd, TtySaved& saved) {
  struct termios2 t;
  int err = get2(fd, t);
  if (err) return err;
  std::memcpy(saved.bytes, &t, sizeof t);
  saved.valid = true;
  return 0;
}

int tty_restore(int fd, const TtySaved& saved) {
  // Without an earlier successful tty_save the bytes hold no settings, so nothing is sent to the
  // tty.
  if (!saved.valid) return EINVAL;
  struct termios2 t;
  std::memcpy(&t, saved.bytes, sizeof t);
  return set2(fd, t);
}

int tty_set_line(int fd, const TtyLine& line) {
  struct termios2 t;
  int err = get2(fd, t);
  if (err) return err;
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY |
                 INPCK | IUCLC | IMAXBEL);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  // The speed sits in c_cflag twice, for output and, shifted by IBSHIFT, for input. Both fields
  // are cleared first, since leftover bits would mix with BOTHER below into another speed code.
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
  // BOTHER makes the kernel take the rates from c_ispeed and c_ospeed as plain integers.
  t.c_cflag |= size_flag(line.data_bits) | CLOCAL | CREAD | HUPCL | BOTHER | (BOTHER << IBSHIFT);
  if (line.two_stop) t.c_cflag |= CSTOPB;
  // PARODD was cleared above, so PARENB alone means even parity.
  if (line.parity) t.c_cflag |= PARENB;
  t.c_ispeed = line.baud;
  t.c_ospeed = line.baud;
  // A blocking read returns as soon as one byte is there, with no time-out.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return set2(fd, t);
}

int tty_get_line(int fd, TtyLine& line) {
  struct termios2 t;
  int err = get2(fd, t);
  if (err) return err;
  line.baud = t.c_ospeed;
  switch (t.c_cflag & CSIZE) {
    case CS5: line.data_bits = 5; break;
    case CS6: line.data_bits = 6; break;
    case CS7: line.data_bits = 7; break;
    default: line.data_bits = 8; break;
  }
  line.two_stop = (t.c_cflag & CSTOPB) != 0;
  line.parity = (t.c_cflag & PARENB) != 0;
  return 0;
}

bool tty_is_raw(int fd) {
  struct termios2 t;
  if (get2(fd, t)) return false;
  tcflag_t need = CLOCAL | CREAD | HUPCL;
  return (t.c_cflag & need) == need && !(t.c_lflag & (ICANON | ECHO | ISIG)) && !(t.c_oflag & OPOST);
}

}  // namespace zt
