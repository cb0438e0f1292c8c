// The BIOS parallel printers on the host. Each printer is a target string:
// "|command" pipes the output to `/bin/sh -c command`, started on the
// job's first byte and given end of file when the job ends; a character
// device, a named pipe or any path under /dev/ is opened for writing as it
// is (never created); anything
// else is a file opened for append. Every descriptor is non-blocking, so a
// printer that takes nothing more reads busy instead of stopping the
// program. A failure sticks, with its reason, until the job ends.
#include "platform/printer.h"
#include "platform/spawn_defaults.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

extern char** environ;

namespace zt {

namespace {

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

// The host's reason for an errno, in the words the operator reads.
std::string reason_for(int err, bool device) {
  switch (err) {
    case ENOENT: return device ? "no such device" : "no such folder";
    case ENOTDIR: return "a part of the path is not a folder";
    case EISDIR: return "is a folder, not a printer";
    case EACCES:
    case EPERM: return "permission denied";
    case EBUSY: return "in use by another program";
    case ENXIO:
    case ENODEV: return "no printer on that device";
    case ENOSPC: return "disk or device full";
    case EIO: return "device I/O error";
    case EROFS: return "read-only file system";
    default: return std::strerror(err);
  }
}

// How a printer command ended.
std::string ended_text(int status) {
  if (WIFSIGNALED(status)) {
    const char* name = sigabbrev_np(WTERMSIG(status));
    return "command killed (SIG" + std::string(name ? name : "?") + ")";
  }
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == 127) return "command not found";
  if (code == 126) return "command cannot be run";
  return "command ended (status " + std::to_string(code) + ")";
}

}  // namespace

// How long close_all() lets a printer command finish: 300 looks 10 ms apart.
constexpr int kReapTries = 300;
// How long a command that stopped reading is given to end, in ms.
constexpr int kEndWaitMs = 250;

struct Printers::Port {
  std::string target;
  int fd = -1;
  pid_t pid = -1;               // the spooler command, when the target is "|command"
  bool regular = false;         // a file: always takes bytes
  bool refused = false;         // the last byte was refused as busy
  std::string problem;          // why not ready; sticks until the job ends
  std::vector<pid_t> finished;  // commands whose input was closed, still to be reaped

  bool failed() const { return !problem.empty(); }

  void fail(const std::string& reason) {
    problem = target + ": " + reason;
    drop();
  }

  // Opens the target; returns whether it is open.
  bool open() {
    if (fd >= 0) return true;
    if (failed()) return false;
    // "air:NAME", "audio:DEVICE" and "wav:FILES" name terminal units for the
    // serial ports, never a printer.
    for (const char* unit : {"air:", "audio:", "wav:"}) {
      if (target.rfind(unit, 0) == 0) {
        fail("a terminal unit's line, not a printer");
        return false;
      }
    }
    if (target[0] == '|') return start_command(target.substr(1));
    struct stat st;
    bool exists = stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
      fail(reason_for(EISDIR, false));
      return false;
    }
    bool device = (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) || target.rfind("/dev/", 0) == 0;
    if (device) {
      // Opened without waiting for a carrier and without becoming our
      // controlling terminal; never created.
      fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } else {
      fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
      fail(reason_for(errno, device));
      return false;
    }
    regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    return true;
  }

  // Starts `/bin/sh -c command` reading from a pipe. Its output goes to
  // /dev/null so that a spooler's messages do not write over the screen.
  bool start_command(const std::string& command) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) {
      fail(reason_for(errno, false));
      return false;
    }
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
      fail("command cannot be started: " + std::string(std::strerror(rc)));
      return false;
    }
    pid = child;
    fd = p[1];
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return true;
  }

  // Returns true when the command has ended by itself (and says so).
  // `wait_ms` gives one that has stopped reading that long to end: its
  // input is closed as it exits a moment before its end can be seen.
  bool command_ended(int wait_ms = 0) {
    if (pid <= 0) return false;
    timespec pause{0, 1000000};
    for (int waited = 0;; ++waited) {
      int status;
      pid_t r;
      do {
        r = waitpid(pid, &status, WNOHANG);
      } while (r < 0 && errno == EINTR);
      if (r == pid) {
        pid = -1;  // reaped
        fail(ended_text(status));
        return true;
      }
      if (r != 0 || waited >= wait_ms) return false;
      nanosleep(&pause, nullptr);
    }
  }

  // Why the far end of a pipe or device takes nothing any more.
  std::string gone_reader() const {
    if (pid > 0) return "command stopped reading";
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) ? "nothing reads the pipe" : "device error";
  }

  // Closes the descriptor; a running command is reaped later.
  void drop() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    regular = false;
    if (pid > 0) finished.push_back(pid);
    pid = -1;
  }

  // Reaps the commands whose input was closed. `wait` gives each a few
  // seconds to hand its job on (a spooler queues it at end of file), then
  // ends it, so that a command that hangs cannot hold the program up.
  void reap(bool wait) {
    timespec pause{0, 10000000};
    for (auto it = finished.begin(); it != finished.end();) {
      int status;
      pid_t r = 0;
      for (int tries = wait ? kReapTries : 1; tries > 0; --tries) {
        do {
          r = waitpid(*it, &status, WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r != 0) break;
        if (tries > 1) nanosleep(&pause, nullptr);
      }
      if (r == 0 && wait) {
        kill(*it, SIGKILL);
        while (waitpid(*it, &status, 0) < 0 && errno == EINTR) {
        }
        r = *it;
      }
      if (r == 0) ++it;
      else it = finished.erase(it);
    }
  }

  void end_job(bool wait) {
    drop();
    problem.clear();
    reap(wait);
  }

  uint8_t status() {
    // A command is started by the job's first byte, not by a look at the
    // status (which would make an empty job).
    if (fd < 0 && !failed() && target[0] == '|') return kPrnReady;
    if (!open()) return kPrnFailed;
    if (regular) return kPrnReady;
    if (command_ended()) return kPrnFailed;
    pollfd pf{fd, POLLOUT, 0};
    if (poll(&pf, 1, 0) < 0) return kPrnBusy;
    if (pf.revents & (POLLERR | POLLHUP | POLLNVAL)) {
      if (!command_ended(kEndWaitMs)) fail(gone_reader());
      return kPrnFailed;
    }
    return (pf.revents & POLLOUT) ? kPrnReady : kPrnBusy;
  }

  uint8_t print(uint8_t ch) {
    if (!open()) return kPrnFailed;
    refused = false;
    if (write_byte(fd, ch) == 1) return kPrnReady;
    int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK) {
      refused = true;
      return kPrnBusy | kPrnTimeout;
    }
    if (command_ended(err == EPIPE ? kEndWaitMs : 0)) return kPrnFailed;
    fail(err == EPIPE ? gone_reader() : reason_for(err, !regular));
    return kPrnFailed;
  }
};

Printers::Printers() {
  for (auto& p : m_ports) p = new Port;
}

Printers::~Printers() {
  close_all();
  for (auto& p : m_ports) delete p;
}

Printers::Port* Printers::port(int index) const {
  if (index < 0 || index > 2) return nullptr;
  return m_ports[static_cast<size_t>(index)];
}

void Printers::set_parallel(int index, std::string target) {
  if (Port* p = port(index)) {
    p->end_job(true);
    p->target = std::move(target);
  }
}

std::string Printers::target(int index) const {
  Port* p = port(index);
  return p ? p->target : std::string();
}

uint8_t Printers::parallel_status(int index) {
  Port* p = port(index);
  if (!p || p->target.empty()) return kPrnNone;
  return p->status();
}

uint8_t Printers::parallel_print(int index, uint8_t ch) {
  Port* p = port(index);
  if (!p || p->target.empty()) return kPrnNone;
  return p->print(ch);
}

std::string Printers::problem(int index) const {
  Port* p = port(index);
  if (!p || p->target.empty()) return "no printer set";
  return p->problem;
}

bool Printers::wait_ready(int index, int timeout_ms) {
  Port* p = port(index);
  if (!p || p->fd < 0 || p->regular) return true;
  pollfd pf{p->fd, POLLOUT, 0};
  int n;
  while ((n = poll(&pf, 1, timeout_ms)) < 0 && errno == EINTR) {
  }
  if (n <= 0 || !(pf.revents & POLLOUT)) return false;
  if (p->refused) {
    // Writable at once, yet the last byte was refused: a device that does
    // not tell by poll() when it can take more. Give it a moment.
    p->refused = false;
    timespec pause{0, 2000000};
    nanosleep(&pause, nullptr);
  }
  return true;
}

void Printers::end_job(int index) {
  if (Port* p = port(index)) p->end_job(false);
}

void Printers::reap_ended() {
  for (auto* p : m_ports) p->reap(false);
}

void Printers::close_all() {
  for (auto* p : m_ports) p->end_job(true);
}

}  // namespace zt
