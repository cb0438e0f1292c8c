#pragma once
// Taking a host tty as a line of the station, and giving it back: the one
// careful open that the serial backend and a push-to-talk line share.
//
// The system console is refused (the kernel writes its messages on it, and
// they would go on the air while the transmitter is keyed). The device is
// opened with O_NOCTTY, taken exclusively (an flock, then TIOCEXCL), its
// DTR and RTS dropped at once (Linux raises them on open, and RTS keys the
// transmitter), its settings saved, and it is kept in serial_release so
// that a terminating signal still drops the lines and puts the settings
// back. Giving it back drops DTR and RTS, restores the settings, lets the
// locks go and closes it.
#include <string>

#include "platform/linux/termios2.h"

namespace zt {

struct TakenTty {
  int fd = -1;
  TtySaved saved;
  int release_slot = -1;     // serial_release's slot of fd
  bool modem_lines = false;  // DTR and RTS can be set (ptys have none)
  bool has_lsr = false;      // the driver reports the transmitter empty (8250 ports)
};

// Opens and takes the tty at `path` (non-blocking). Returns whether it was
// taken; otherwise `error` is set to "PATH: reason" (e.g. "/dev/ttyUSB0: in
// use by another program").
bool take_tty(const std::string& path, TakenTty& tty, std::string* error);

// Drops DTR and RTS, puts the saved settings back, lets the device go and
// closes it. Does nothing when it is not taken.
void give_back_tty(TakenTty& tty);

// Returns the operator's words for an errno from opening or using a tty.
std::string tty_error_reason(int err);

}  // namespace zt
