/*
 * Puts serial lines back in a quiet state when the process ends by a signal or a normal exit.
 * Callers register descriptors and unkey callbacks in two fixed tables, and the first registration
 * installs the signal handlers and the exit hook. Both endings go through release_all(), which
 * walks the tables by atomic loads alone, so a handler never waits for a lock that the interrupted
 * thread holds.
 */
#include "platform/linux/serial_release.h"
#include "platform/linux/signal_default.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/linux/quit_signal.h"
#include "platform/linux/term_restore.h"

namespace zt::serial_release {

namespace {

// fd: -1 free, -2 being filled in, else the descriptor. The other fields
// are written before fd is published and read only after it.
struct Slot {
  std::atomic<int> fd{-1};
  dev_t rdev = 0;
  TtySaved saved;
};

Slot g_slots[kSlots];

// fn null: free. arg is written before fn is published.
struct Unkey {
  std::atomic<void (*)(void*)> fn{nullptr};
  std::atomic<void*> arg{nullptr};
  std::atomic<bool> taken{false};
};
Unkey g_unkeys[kSlots];

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
struct sigaction g_previous[NSIG];
std::atomic<bool> g_handling[NSIG];
std::once_flag g_installed;

void on_signal(int sig, siginfo_t* info, void* context) {
  int saved_errno = errno;
  if (quit_signal::defer(sig)) {  // the program's loop gives the lines back
    errno = saved_errno;
    return;
  }
  release_all();
  term_restore::restore_now();
  // Chains to the action found at install time; where that was the default, the signal is raised
  // again with it.
  const struct sigaction& prev = g_previous[sig];
  if (prev.sa_flags & SA_SIGINFO) {
    if (prev.sa_sigaction) prev.sa_sigaction(sig, info, context);
  } else if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
    prev.sa_handler(sig);
  } else {
    raise_with_default_action(sig);
  }
  errno = saved_errno;
}

void at_exit() { release_all(); }

void install() {
  for (int sig : kSignals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) continue;
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) continue;  // stays ignored
    // Stored before the handler goes in, since a signal may arrive as soon as sigaction() returns.
    g_previous[sig] = old;
    struct sigaction sa {};
    sa.sa_sigaction = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    if (sigaction(sig, &sa, nullptr) == 0) g_handling[sig] = true;
  }
  std::atexit(at_exit);
}

}  // namespace

// Returns the slot number for remove(), or -1 when the table is full, in which case release_all()
// does not cover the descriptor.
int add(int fd, dev_t rdev, const TtySaved& saved) {
  std::call_once(g_installed, install);
  for (int i = 0; i < kSlots; ++i) {
    int expected = -1;
    // Moving -1 to -2 claims the slot against other threads, and release_all() skips it as
    // negative until the real descriptor is stored.
    if (!g_slots[i].fd.compare_exchange_strong(expected, -2)) continue;
    g_slots[i].rdev = rdev;
    g_slots[i].saved = saved;
    g_slots[i].fd.store(fd, std::memory_order_release);
    return i;
  }
  return -1;
}

void remove(int slot) {
  if (slot >= 0 && slot < kSlots) g_slots[slot].fd.store(-1);
}

int add_unkey(void (*unkey)(void*), void* arg) {
  std::call_once(g_installed, install);
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (!g_unkeys[i].taken.compare_exchange_strong(expected, true)) continue;
    g_unkeys[i].arg.store(arg);
    g_unkeys[i].fn.store(unkey, std::memory_order_release);
    return i;
  }
  return -1;
}

void remove_unkey(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  // Cleared before the slot is freed; the other way round, this store could wipe the callback of a
  // new owner.
  g_unkeys[slot].fn.store(nullptr);
  g_unkeys[slot].taken.store(false);
}

void release_all() {
  for (Slot& s : g_slots) {
    int fd = s.fd.load(std::memory_order_acquire);
    if (fd < 0) continue;
    struct stat st;
    // A descriptor number can be reused after a close, so the device number must still match
    // before the lines are touched.
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != s.rdev) continue;
    int lines = TIOCM_RTS | TIOCM_DTR;
    ioctl(fd, TIOCMBIC, &lines);  // ENOTTY on a pty, which has none
    if (s.saved.valid) tty_restore(fd, s.saved);
  }
  for (Unkey& u : g_unkeys) {
    void (*fn)(void*) = u.fn.load(std::memory_order_acquire);
    if (fn) fn(u.arg.load());
  }
}

// False also for a signal that was ignored at install time.
bool handling(int sig) { return sig > 0 && sig < NSIG && g_handling[sig].load(); }

}  // namespace zt::serial_release
