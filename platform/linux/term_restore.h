#pragma once
// The terminal's way back on every way out of the program: one process-wide
// record of the bytes and the termios settings that give the terminal back,
// used by the TerminalUi destructor and by the handlers this file installs
// for fatal and terminating signals, exit() and std::terminate. It also
// turns SIGWINCH and SIGCONT into flags plus a byte on a self-pipe, so that
// a poll() on the pipe wakes up for them.
#include <termios.h>

#include <string_view>

namespace zt::term_restore {

// Takes ownership of the process-wide record and installs the handlers
// (signals only where the disposition is still the default one). Returns
// false when another owner holds it. out_fd: where the leave sequence goes;
// tty_fd and saved: the termios to set again (saved null: none);
// wake_fd: the write end of a pipe.
bool acquire(int out_fd, int tty_fd, const termios* saved, int wake_fd);
// Removes the handlers again (the exit() and terminate hooks stay, idle).
void release();

// Sets the bytes that give the terminal back (at most 255).
void set_leave_sequence(std::string_view bytes);
// Marks whether the terminal is taken; restore_now() does nothing when not.
void set_taken(bool taken);
// Returns whether the terminal is still taken (a signal, exit() or
// std::terminate may have given it back meanwhile).
bool is_taken();
// Gives the terminal back if it is taken: writes the leave sequence and
// sets the saved termios. Async-signal-safe.
void restore_now();

// Return and clear the flags set by SIGWINCH and SIGCONT.
bool take_winch();
bool take_cont();

}  // namespace zt::term_restore
