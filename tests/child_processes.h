#pragma once
// The test process's own children (the printer commands a program under
// test starts) and descriptors: waits that end when a child ends, not after
// a guessed time, and counts to find what a program leaves behind.
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

namespace zt {

// Waits until a child has ended (or none is left), leaving it to be reaped
// by whoever started it. A child that runs on for a minute (one another
// test left behind) ends the wait too.
inline void wait_for_a_child_end() {
  auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < until) {
    siginfo_t info{};
    int r = waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT);
    if ((r == 0 && info.si_pid != 0) || (r < 0 && errno != EINTR)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Waits until every child has ended, reaping them (for a minute at most).
inline void wait_for_all_children() {
  auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < until) {
    int status;
    pid_t r = waitpid(-1, &status, WNOHANG);
    if (r < 0 && errno != EINTR) return;  // none left
    if (r == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
