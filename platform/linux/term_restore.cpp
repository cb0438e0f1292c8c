/*
 * Keeps the leave sequence and the saved termios in one global record that signal handlers, exit()
 * and std::terminate can reach. acquire() fills the record before it installs the handlers,
 * set_taken(true) arms it, and restore_now() gives the terminal back once per arming. Window and
 * continue signals set atomic flags and write a byte to wake_fd; take_winch() and take_cont()
 * collect them. release() disarms without restoring, so restore_now() has to come first if the
 * terminal is still taken.
 */
#include "platform/linux/term_restore.h"
#include "platform/linux/quit_signal.h"
#include "platform/linux/signal_default.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace zt::term_restore {

namespace {

// Two buffers for the leave sequence, so that a signal arriving while it
// is being changed always finds a whole one.
struct Leave {
  char bytes[256];
  size_t length;
};

struct State {
  std::atomic<bool> owned{false};
  int out_fd = -1;
  int tty_fd = -1;
  termios saved{};
  bool have_saved = false;
  int wake_fd = -1;
  Leave leave[2]{};
  std::atomic<int> current{0};
  std::atomic<bool> taken{false};
  std::atomic<bool> winch{false};
  std::atomic<bool> cont{false};
  bool hooks_installed = false;
  std::terminate_handler previous_terminate = nullptr;
};

State g;

constexpr int kFatal[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
constexpr int kOthers[] = {SIGTSTP, SIGCONT, SIGWINCH};
// Marks the signals that got a handler here, so that release() leaves the dispositions it did not
// change alone.
bool g_installed[NSIG] = {};

void write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void poke() {
  if (g.wake_fd >= 0) {
    // The handler may have interrupted code that is about to read errno, so the write must not
    // change it.
    int saved_errno = errno;
    char b = 1;
    ssize_t r = ::write(g.wake_fd, &b, 1);
    (void)r;
    errno = saved_errno;
  }
}

void on_fatal(int sig) {
  if (quit_signal::defer(sig)) return;  // the program's loop ends it its own way
  restore_now();
  raise_with_default_action(sig);
}

void on_tstp(int) {
  int saved_errno = errno;
  restore_now();
  signal(SIGTSTP, SIG_DFL);
  // SIGTSTP is blocked while its own handler runs; without unblocking it, the raise() below would
  // stay pending until the handler returned.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT (in an orphaned process group it is discarded)
  // Going on either way: the terminal is to be taken again.
  g.cont.store(true);
  poke();
  struct sigaction sa {};
  sa.sa_handler = on_tstp;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &sa, nullptr);
  errno = saved_errno;
}

void on_flag(int sig) {
  // The flag is set before the byte is written, so a loop woken by the pipe finds it.
  if (sig == SIGWINCH) g.winch.store(true);
  if (sig == SIGCONT) g.cont.store(true);
  poke();
}

void on_exit_hook() { restore_now(); }

void on_terminate() {
  restore_now();
  if (g.previous_terminate) g.previous_terminate();
  std::abort();
}

void install(int sig, void (*handler)(int)) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0) return;
  // With SA_SIGINFO the handler is in sa_sigaction, so sa_handler says nothing about the
  // disposition.
  bool is_default = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL;
  if (!is_default) return;  // the program's own handler or an ignored signal stays
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  if (sigaction(sig, &sa, nullptr) == 0) g_installed[sig] = true;
}

}  // namespace

bool acquire(int out_fd, int tty_fd, const termios* saved, int wake_fd) {
  bool expected = false;
  if (!g.owned.compare_exchange_strong(expected, true)) return false;
  g.out_fd = out_fd;
  g.tty_fd = tty_fd;
  g.have_saved = saved != nullptr;
  if (saved) g.saved = *saved;
  g.wake_fd = wake_fd;
  g.taken.store(false);
  g.winch.store(false);
  g.cont.store(false);
  if (!g.hooks_installed) {
    g.hooks_installed = true;
    std::atexit(on_exit_hook);
    g.previous_terminate = std::set_terminate(on_terminate);
  }
  for (int sig : kFatal) install(sig, on_fatal);
  install(SIGTSTP, on_tstp);
  install(SIGCONT, on_flag);
  install(SIGWINCH, on_flag);
  return true;
}

void release() {
  if (!g.owned.load()) return;
  // Cleared first: a signal that arrives during the teardown then finds nothing to restore and
  // does not use the descriptors being reset.
  g.taken.store(false);
  for (int sig : kFatal) {
    if (g_installed[sig]) signal(sig, SIG_DFL);
    g_installed[sig] = false;
  }
  for (int sig : kOthers) {
    if (g_installed[sig]) signal(sig, SIG_DFL);
    g_installed[sig] = false;
  }
  g.wake_fd = -1;
  g.out_fd = -1;
  g.tty_fd = -1;
  g.owned.store(false);
}

void set_leave_sequence(std::string_view bytes) {
  // Fills the buffer not in use; the store to current at the end publishes it.
  int next = 1 - g.current.load();
  size_t n = bytes.size() < sizeof g.leave[0].bytes ? bytes.size() : sizeof g.leave[0].bytes;
  std::memcpy(g.leave[next].bytes, bytes.data(), n);
  g.leave[next].length = n;
  g.current.store(next);
}

void set_taken(bool taken) { g.taken.store(taken); }

bool is_taken() { return g.taken.load(); }

void restore_now() {
  // The exchange lets one caller through, so a signal followed by the exit hook does not send the
  // leave sequence twice.
  if (!g.owned.load() || !g.taken.exchange(false)) return;
  const Leave& l = g.leave[g.current.load()];
  if (g.out_fd >= 0) write_all(g.out_fd, l.bytes, l.length);
  if (g.have_saved && g.tty_fd >= 0) tcsetattr(g.tty_fd, TCSANOW, &g.saved);
}

bool take_winch() { return g.winch.exchange(false); }
bool take_cont() { return g.cont.exchange(false); }

}  // namespace zt::term_restore
