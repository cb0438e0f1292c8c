#pragma once
// The transmitter's last safeguard on a host tty. The open serial devices
// are kept here, where a signal handler can reach them, so that a
// terminating or fatal signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
// SIGABRT, SIGBUS, SIGFPE) and exit() drop RTS and DTR and put each
// device's saved settings back before the process ends. The kernel's HUPCL
// drops the lines at the last close of a port only: not while another
// process (root passes TIOCEXCL) still holds it open, and never on a port
// that is also a console; and it leaves the settings as the program set
// them. Only SIGKILL is left to HUPCL alone.
//
// The handlers are installed with the first device kept, over what was
// there then; ignored signals stay ignored. A handler drops the lines,
// gives the terminal back (term_restore, which skips installing its own
// handler for a signal that already has one), then runs the previous
// handler, or the signal's default action ends the process.
#include <sys/types.h>

#include "platform/linux/termios2.h"

namespace zt::serial_release {

constexpr int kSlots = 8;

// Keeps an open device: its descriptor, its device number (a descriptor
// that no longer names it is left alone) and its saved settings. Returns
// the slot, or -1 when every slot is taken.
int add(int fd, dev_t rdev, const TtySaved& saved);
// Forgets a slot; call it before the descriptor is closed.
void remove(int slot);
// Keeps a way to unkey a transmitter that is not keyed by a tty line (a
// rig keyed by its own command): release_all() calls unkey(arg), which
// must be async-signal-safe. Returns the slot, or -1 when every slot is
// taken.
int add_unkey(void (*unkey)(void*), void* arg);
// Forgets an unkey slot.
void remove_unkey(int slot);
// Drops RTS and DTR and puts back the saved settings of every device kept,
// then calls every unkey kept. Async-signal-safe.
void release_all();
// Returns whether the handler is installed for a signal (for tests).
bool handling(int sig);

}  // namespace zt::serial_release
