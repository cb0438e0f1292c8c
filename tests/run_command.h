#pragma once
// Runs a shell command line with standard input from /dev/null and returns
// its exit status and what it wrote on standard output and standard error.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/temp_dir.h"

namespace zt {

struct CommandRun {
  int status = -1;  // the exit status; -1 when it did not exit
  std::string out, err;
};

inline CommandRun run_command(const std::string& command) {
  TempDir dir("/tmp/zephtron-run-XXXXXX");
  std::string out = dir.path + "/out", err = dir.path + "/err";
  int rc = std::system(("(" + command + ") >" + out + " 2>" + err + " </dev/null").c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, file_text(out), file_text(err)};
}

}  // namespace zt
