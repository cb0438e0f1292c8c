#pragma once
// The test process's own children (the printer commands a program under
// test starts) and descriptors: waits that end when a child ends, not after
// a guessed time, and counts to find what a program leaves behind.
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>

namespace zt {

// Waits until a child has ended (or none is left), leaving it to be reaped
// by whoever started it.
inline void wait_for_a_child_end() {
  siginfo_t info{};
  while (waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
}

// Waits until every child has ended, reaping them.
inline void wait_for_all_children() {
  int status;
  while (waitpid(-1, &status, 0) > 0 || errno == EINTR) {
  }
}

// Returns true while the process has a child, running or ended and not
// yet reaped.
inline bool any_child() {
  siginfo_t info{};
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// Returns the number of descriptors the process holds open.
inline int open_descriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

}  // namespace zt
