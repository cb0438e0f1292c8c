#pragma once
// The command processor on Linux: the program named by COMSPEC, else SHELL,
// else /bin/sh, run as an interactive child on the operator's terminal.
// The terminal is handed back (Ui::suspend) before and taken again
// (Ui::resume) after; the child gets its own process group as the
// terminal's foreground, so the terminal's signals reach it, not us.
#include <functional>
#include <map>
#include <string>

#include "platform/shell.h"
#include "platform/ui.h"

namespace zt {

class LinuxShell : public CommandProcessor {
 public:
  // `dir` is the folder the child starts in (empty: the process's own
  // current directory); `getenv` looks up COMSPEC and SHELL (the real
  // environment unless given).
  explicit LinuxShell(Ui& ui, std::string dir = {},
                      std::function<std::string(const char*)> getenv = {});

  // Returns the child's exit status (128 + the signal when a signal ended
  // it), or -1 when it could not be started.
  int run() override;

  // Returns the program run() would start.
  std::string program() const;

  // A text written to the terminal once it is handed back, before the
  // child starts (such as how to return); none by default.
  void set_greeting(std::string text) { m_greeting = std::move(text); }

 private:
  Ui& m_ui;
  std::string m_dir;
  std::string m_greeting;
  std::function<std::string(const char*)> m_getenv;
};

}  // namespace zt
