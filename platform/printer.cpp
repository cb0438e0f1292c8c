// The BIOS printer services on the host. Each printer is a target string:
// "|command" pipes the output to `/bin/sh -c command` (started on first
// use, ended by close_all()), a character device is opened for writing as
// it is, anything else is a file opened for append. A printer is ready when
// its target can be opened (or is open) and its last write succeeded.
#include "platform/printer.h"
#include "platform/spawn_defaults.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

extern char** environ;

namespace zt {

namespace {

constexpr uint8_t kReady = kPrnNotBusy | kPrnSelected;  // 0x90
constexpr uint8_t kFailed = kPrnIoError | kPrnTimeout;  // 0x09
constexpr uint8_t kNoPrinter = kPrnIoError;             // 0x08

// Writes one byte with SIGPIPE held back, so a spooler command that has
// ended gives EPIPE instead of ending the program. Returns write()'s result
// with errno kept.
ssize_t write_byte(int fd, uint8_t ch) {
  sigset_t pipe_set, old;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
  ssize_t n;
  do {
    n = ::write(fd, &ch, 1);
  } while (n < 0 && errno == EINTR);
  int err = errno;
  if (n < 0 && err == EPIPE) {
    // Take the SIGPIPE this write raised before unblocking.
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) && !sigismember(&old, SIGPIPE)) {
      timespec zero{0, 0};
      sigtimedwait(&pipe_set, nullptr, &zero);
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return n;
}

}  // namespace

struct Printers::Port {
  std::string target;
  int fd = -1;
  pid_t pid = -1;                // the spooler command, when the target is "|command"
  bool failed = false;           // the last write failed
  std::vector<pid_t> finished;  // spooler commands that failed, still to be reaped

  // Opens the target; returns whether it is open.
  bool open() {
    if (fd >= 0) return true;
    // "air:NAME", "audio:DEVICE" and "wav:FILES" name terminal units for the
    // serial ports, never a printer.
    if (target.empty() || target.rfind("air:", 0) == 0 || target.rfind("audio:", 0) == 0 ||
        target.rfind("wav:", 0) == 0)
      return false;
    if (target[0] == '|') return start_command(target.substr(1));
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) {
      // A device: opened without waiting for a carrier and without becoming
      // our controlling terminal; writes then block as a printer would.
      fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    } else {
      fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    }
    return fd >= 0;
  }

  // Starts `/bin/sh -c command` reading from a pipe. Its output goes to
  // /dev/null so that a spooler's messages do not write over the screen.
  bool start_command(const std::string& command) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, p[0], 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_setflags(&attr, spawn_with_default_signals(&attr));
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t child;
    int rc = posix_spawn(&child, "/bin/sh", &fa, &attr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    ::close(p[0]);
    if (rc != 0) {
      ::close(p[1]);
      return false;
    }
    pid = child;
    fd = p[1];
    return true;
  }

  // Closes the target; `wait` waits for a spooler command to end, else it
  // is reaped later.
  void close(bool wait) {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (pid > 0) finished.push_back(pid);
    pid = -1;
    for (auto it = finished.begin(); it != finished.end();) {
      int status;
      pid_t r;
      do {
        r = waitpid(*it, &status, wait ? 0 : WNOHANG);
      } while (r < 0 && errno == EINTR);
      if (r == 0) {
        ++it;
      } else {
        it = finished.erase(it);
      }
    }
  }

  // Returns whether the printer is ready. A failure is reported once; the
  // target is then closed so that the next test tries it afresh.
  bool ready() {
    if (failed) {
      failed = false;
      close(false);
      return false;
    }
    return open();
  }

  // Prints one byte; returns whether it was written.
  bool print(uint8_t ch) {
    if (!open()) return false;
    if (write_byte(fd, ch) == 1) return true;
    failed = true;  // EPIPE, EIO, ENOSPC, ...: not ready
    return false;
  }
};

Printers::Printers() {
  for (auto& p : m_ports) p = new Port;
}

Printers::~Printers() {
  close_all();
  for (auto& p : m_ports) delete p;
}

Printers::Port* Printers::port(bool serial, int index) {
  if (index < 0 || index > 2) return nullptr;
  return m_ports[static_cast<size_t>((serial ? 3 : 0) + index)];
}

void Printers::set_parallel(int index, std::string target) {
  if (Port* p = port(false, index)) {
    p->close(true);
    p->failed = false;
    p->target = std::move(target);
  }
}

void Printers::set_serial(int index, std::string target) {
  if (Port* p = port(true, index)) {
    p->close(true);
    p->failed = false;
    p->target = std::move(target);
  }
}

uint8_t Printers::parallel_status(int index) {
  Port* p = port(false, index);
  if (!p || p->target.empty()) return kNoPrinter;
  return p->ready() ? kReady : kFailed;
}

uint8_t Printers::parallel_print(int index, uint8_t ch) {
  Port* p = port(false, index);
  if (!p || p->target.empty()) return kNoPrinter;
  return p->print(ch) ? kReady : kFailed;
}

uint8_t Printers::serial_status(int index) {
  Port* p = port(true, index);
  if (!p || p->target.empty()) return 0;
  return p->ready() ? kModemCts : 0;
}

bool Printers::serial_send(int index, uint8_t ch) {
  Port* p = port(true, index);
  return p && !p->target.empty() && p->print(ch);
}

void Printers::close_all() {
  for (auto* p : m_ports) {
    p->close(true);
    p->failed = false;
  }
}

}  // namespace zt
