// The note of a terminating signal that the program's loop acts on: only
// lock-free atomics and a write(), so that defer() may run in any handler.
#include "platform/linux/quit_signal.h"
#include "platform/linux/signal_default.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace zt::quit_signal {

namespace {

std::atomic<bool> g_armed{false};
std::atomic<int> g_wake_fd{-1};
std::atomic<int> g_pending{0};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

constexpr int kDeferred[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
bool g_installed[NSIG] = {};

bool deferred_kind(int sig) {
  for (int s : kDeferred)
    if (s == sig) return true;
  return false;
}

// The handler where no other takes these signals (a front end without a
// terminal to give back): noted, or else the signal's own end.
void on_quit(int sig) {
  if (!defer(sig)) raise_with_default_action(sig);
}

}  // namespace

void arm(int wake_fd) {
  g_wake_fd.store(wake_fd);
  g_armed.store(true);
  for (int sig : kDeferred) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) continue;
    // A handler already there (the terminal's, the serial lines') asks
    // defer() itself; an ignored signal stays ignored.
    if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
    struct sigaction sa {};
    sa.sa_handler = on_quit;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (sigaction(sig, &sa, nullptr) == 0) g_installed[sig] = true;
  }
}

void disarm() {
  g_armed.store(false);
  g_wake_fd.store(-1);
  for (int sig : kDeferred) {
    if (g_installed[sig]) signal(sig, SIG_DFL);
    g_installed[sig] = false;
  }
}

bool defer(int sig) {
  if (!g_armed.load() || !deferred_kind(sig)) return false;
  int none = 0;
  if (!g_pending.compare_exchange_strong(none, sig)) return false;  // a second one: at once
  int fd = g_wake_fd.load();
  if (fd >= 0) {
    int saved_errno = errno;
    const uint64_t one = 1;
    ssize_t r = ::write(fd, &one, sizeof one);
    (void)r;
    errno = saved_errno;
  }
  return true;
}

int pending() { return g_pending.load(); }

}  // namespace zt::quit_signal
