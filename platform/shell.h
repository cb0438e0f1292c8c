#pragma once
// The command processor that the shell key runs: COMSPEC if set, else SHELL,
// else /bin/sh, with the terminal handed back while it runs.
#include <string>

namespace zt {

class CommandProcessor {
 public:
  virtual ~CommandProcessor() = default;
  // Runs the command processor and waits for it to end. Returns its exit
  // status, or -1 when it could not be started.
  virtual int run() = 0;
};

}  // namespace zt
