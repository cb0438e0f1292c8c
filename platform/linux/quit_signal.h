#pragma once
// The terminating signals the program ends its own way: SIGTERM, SIGHUP
// (the terminal window closed), SIGINT and SIGQUIT. While armed, the first
// of them is only noted here and the machine's wait woken (the handlers of
// term_restore and serial_release ask defer() first); the program's loop
// then sees it (LinuxMachine::idle) and leaves through its exit procedure,
// which writes the auto-save file's last block, closes the files and gives
// the lines and the terminal back, outside any signal handler. A second
// one, or one while not armed, ends the program at once, as the fatal
// signals always do.
namespace zt::quit_signal {

// Arms the deferral; a noted signal writes 1 to the eventfd wake_fd. A
// signal of the four that no handler takes yet gets one of this module's
// (the window front end has no terminal handlers); disarm() takes it away.
void arm(int wake_fd);
void disarm();

// From a handler of sig: returns true when the signal has been noted for
// the program's loop (the handler then does nothing more). Async-signal-safe.
bool defer(int sig);

// The noted signal, 0 when none.
int pending();

}  // namespace zt::quit_signal
