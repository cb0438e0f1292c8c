#pragma once
// The tty line settings through termios2: any speed as an integer rate
// (BOTHER), character size, stop bits, raw mode. This is the only place
// that includes <asm/termbits.h>, which cannot share a translation unit
// with <termios.h>; callers see plain values and an opaque saved state.
#include <cstdint>

namespace zt {

// A tty line format.
struct TtyLine {
  uint32_t baud = 0;     // integer rate, e.g. 45 (115,200 / 2,560)
  int data_bits = 8;     // 5..8
  bool two_stop = false; // CSTOPB: 2 stop bits, 1.5 with 5 data bits
  bool parity = false;   // even parity when set
};

// The termios2 state of a tty, kept to put it back on close.
struct TtySaved {
  alignas(8) unsigned char bytes[64];
  bool valid = false;
};

// Reads the tty's settings into saved. Returns 0 or an errno value.
int tty_save(int fd, TtySaved& saved);
// Puts saved settings back. Returns 0 or an errno value.
int tty_restore(int fd, const TtySaved& saved);
// Puts the tty into raw mode with the given format, receiver on, modem
// status ignored (CLOCAL) and the modem lines dropped on last close
// (HUPCL). Returns 0 or an errno value.
int tty_set_line(int fd, const TtyLine& line);
// Reads the tty's format back. Returns 0 or an errno value.
int tty_get_line(int fd, TtyLine& line);
// Returns whether the tty is in raw mode with CLOCAL, CREAD and HUPCL set.
bool tty_is_raw(int fd);

}  // namespace zt
