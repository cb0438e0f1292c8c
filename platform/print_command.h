#pragma once
// A printer's spooler command ("|lp -d shack"): `/bin/sh -c COMMAND` with
// the printed bytes on its standard input. Its output goes to /dev/null, so
// that a spooler's messages do not write over the screen, but the first
// few hundred bytes of its error output are kept: a command that ends
// badly says why in its own words ("lp: Error - The printer or class does
// not exist."). One run is one print job.
#include <sys/types.h>

#include <string>

namespace zt {

class PrintCommand {
 public:
  PrintCommand() = default;
  PrintCommand(PrintCommand&& other) noexcept;
  PrintCommand& operator=(PrintCommand&& other) noexcept;
  PrintCommand(const PrintCommand&) = delete;
  PrintCommand& operator=(const PrintCommand&) = delete;
  // Lets the descriptors go; a command still running is neither ended nor
  // reaped here (see kill_now()).
  ~PrintCommand();

  // Starts the command. Returns its standard input (non-blocking; the
  // caller owns and closes it), or -1 with the reason in *why.
  int start(const std::string& command, std::string* why);
  bool running() const { return m_pid > 0; }

  // Looks whether the command has ended, waiting at most wait_ms for it
  // (0: only a look). Returns true once it has ended and is reaped, with
  // *failure set to how it failed, or "" when it ended with status 0.
  bool ended(int wait_ms, std::string* failure);
  // Ends it at once (SIGKILL) and reaps it.
  void kill_now();

 private:
  void take_error_output();
  void release();

  pid_t m_pid = -1;
  int m_pidfd = -1;        // readable once the command has ended
  int m_error_fd = -1;     // its error output
  std::string m_error;     // the first kErrorKept bytes of it
};

// Returns "command not found" when the shell finds no command by the
// command's first word, "" when it does or when that word is no plain
// name (quoted, an expansion, a redirection: only a run can tell).
std::string command_missing(const std::string& command);

}  // namespace zt
