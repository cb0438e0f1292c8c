#pragma once
// Runs the program as a terminal starts it: standard input and output on a
// pseudo-terminal of 80 x 25 (either may be put on something else instead),
// standard error into a file. For the start-up paths that end before the
// screen is taken; a program still running after the time limit is killed.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace zt {

struct PtyRun {
  int status = -1;     // the exit status; -1 when it did not exit by itself
  std::string screen;  // what it wrote on the terminal
  std::string err;     // what it wrote on standard error
};

// `in` and `out`: a file to put on standard input or output instead of the
// terminal (empty: the terminal).
inline PtyRun run_on_pty(const std::vector<std::string>& argv, const std::string& in = {},
                         const std::string& out = {}, int limit_ms = 10000) {
  TempDir dir("/tmp/zephtron-pty-XXXXXX");
  const std::string err = dir.path + "/err";
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  winsize ws{25, 80, 0, 0};
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    if (!in.empty()) dup2(open(in.c_str(), O_RDONLY), 0);
    if (!out.empty()) dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    setenv("TERM", "xterm-256color", 1);
    execv(args[0], args.data());
    _exit(127);
  }
  PtyRun r;
  if (pid < 0) return r;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  bool killed = false;
  for (;;) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    if (left <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO: the last holder of the terminal has closed it
    r.screen.append(buf, static_cast<size_t>(n));
  }
  // The terminal may be closed before the program ends (neither standard
  // input nor output on it): the limit holds for the wait too.
  int status = 0;
  while (!killed && waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= end) {
      kill(pid, SIGKILL);
      killed = true;
    } else {
      usleep(10000);
    }
  }
  if (killed) waitpid(pid, &status, 0);
  close(master);
  if (!killed && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.err = file_text(err);
  return r;
}

}  // namespace zt
