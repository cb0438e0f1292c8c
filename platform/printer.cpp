// The BIOS parallel printers on the host. Each printer is a target string:
// "|command" pipes the output to `/bin/sh -c command`, started on the
// job's first byte and given end of file when the job ends; a character
// device, a named pipe or any path under /dev/ is opened for writing as it
// is (never created); anything
// else is a file opened for append. Every descriptor is non-blocking, so a
// printer that takes nothing more reads busy instead of stopping the
// program. A failure sticks, with its reason, until the job ends; a
// command that fails, under its job or after its end (a spooler that
// refuses the job), leaves the printer not ready until retry().
#include "platform/printer.h"
#include "platform/print_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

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

int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// How long close_all() lets the printer commands finish, in ms.
constexpr int kCloseWaitMs = 3000;
// How long a command that stopped reading is given to end, in ms.
constexpr int kEndWaitMs = 250;

struct Printers::Port {
  // The command of an ended job, watched until it ends.
  struct EndedJob {
    PrintCommand cmd;
    bool last = true;  // the job that ended last
  };

  std::string target;
  int fd = -1;
  PrintCommand cmd;             // the job's command, when the target is "|command"
  bool regular = false;         // a file: always takes bytes
  bool refused = false;         // the last byte was refused as busy
  std::string problem;          // why not ready; sticks until the job ends
  std::vector<EndedJob> ended;  // commands whose input was closed, still running
  JobState last = JobState::kDone;  // how the job that ended last stands
  std::string job_failure;      // how a command's job failed; sticks until retry()
  bool looked_up = false;       // the command's name was looked up since retry()
  bool news = false;            // a failure that reap() found, not yet fetched

  bool failed() const { return !problem.empty(); }
  bool is_command() const { return !target.empty() && target[0] == '|'; }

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
    if (is_command()) {
      std::string why;
      fd = cmd.start(target.substr(1), &why);
      if (fd < 0) fail(why);
      return fd >= 0;
    }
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

  // Returns true when the job's command has ended by itself (and says so).
  // `wait_ms` gives one that has stopped reading that long to end: its
  // input is closed as it exits a moment before its end can be seen.
  bool command_ended(int wait_ms = 0) {
    if (!cmd.running()) return false;
    std::string why;
    if (!cmd.ended(wait_ms, &why)) return false;
    fail(why.empty() ? "command ended (status 0)" : why);
    return true;
  }

  // Why the far end of a pipe or device takes nothing any more.
  std::string gone_reader() const {
    if (cmd.running()) return "command stopped reading";
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) ? "nothing reads the pipe" : "device error";
  }

  // Closes the descriptor; a running command is watched until it ends.
  void drop() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    regular = false;
    if (cmd.running()) {
      for (EndedJob& e : ended) e.last = false;
      ended.push_back({std::move(cmd), true});
      cmd = PrintCommand();
    }
  }

  // Takes how an ended job's command ended.
  void settle(const EndedJob& e, const std::string& why) {
    if (e.last) last = why.empty() ? JobState::kDone : JobState::kFailed;
    if (!why.empty()) job_failure = target + ": " + why;
  }

  // Reaps the commands of ended jobs that have ended, and says a failure
  // through `news`. With a deadline (steady ms) each is waited for until
  // then to hand its job on (a spooler queues it at end of file), and one
  // still running is ended, so that a command that hangs cannot hold the
  // program up.
  void reap(int64_t until_ms) {
    for (auto it = ended.begin(); it != ended.end();) {
      std::string why;
      int wait_ms = until_ms ? static_cast<int>(std::max<int64_t>(0, until_ms - steady_ms())) : 0;
      bool done = it->cmd.ended(wait_ms, &why);
      if (!done && until_ms) {
        it->cmd.kill_now();
        done = true;
      }
      if (!done) {
        ++it;
        continue;
      }
      news = news || !why.empty();
      settle(*it, why);
      it = ended.erase(it);
    }
  }

  void end_job(int64_t until_ms) {
    // A job was open: its command gets end of file now, or it failed
    // under the job already.
    bool open_job = fd >= 0 || cmd.running() || failed();
    if (open_job) {
      last = cmd.running() ? JobState::kRunning : JobState::kDone;
      if (is_command() && failed()) {
        job_failure = problem;
        last = JobState::kFailed;
      }
    }
    drop();
    problem.clear();
    reap(until_ms);
  }

  JobState wait_job(int wait_ms) {
    if (last != JobState::kRunning) return last;
    for (auto it = ended.begin(); it != ended.end(); ++it) {
      if (!it->last) continue;
      std::string why;
      if (it->cmd.ended(wait_ms, &why)) {
        settle(*it, why);
        ended.erase(it);
      }
      break;
    }
    return last;
  }

  uint8_t status() {
    // A command is started by the job's first byte, not by a look at the
    // status (which would make an empty job). Until then the printer is
    // as good as the last job's end and whether the shell knows the
    // command's name.
    if (fd < 0 && !failed() && is_command()) {
      if (!looked_up) {
        looked_up = true;
        std::string why = command_missing(target.substr(1));
        if (!why.empty()) job_failure = target + ": " + why;
      }
      return job_failure.empty() ? kPrnReady : kPrnFailed;
    }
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
    if (fd < 0 && !job_failure.empty()) return kPrnFailed;  // until retry()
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
    p->end_job(steady_ms() + kCloseWaitMs);
    p->target = std::move(target);
    p->last = JobState::kDone;
    p->job_failure.clear();
    p->looked_up = p->news = false;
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
  return p->failed() ? p->problem : p->job_failure;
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
  if (Port* p = port(index)) p->end_job(0);
}

JobState Printers::wait_job(int index, int timeout_ms) {
  Port* p = port(index);
  return p ? p->wait_job(timeout_ms) : JobState::kDone;
}

void Printers::retry(int index) {
  if (Port* p = port(index)) {
    p->job_failure.clear();
    p->looked_up = false;
    if (p->last == JobState::kFailed) p->last = JobState::kDone;
  }
}

unsigned Printers::reap_ended() {
  unsigned failed = 0;
  for (size_t i = 0; i < m_ports.size(); ++i) {
    Port* p = m_ports[i];
    p->reap(0);
    if (p->news) failed |= 1u << i;
    p->news = false;
  }
  return failed;
}

void Printers::close_all() {
  int64_t until = steady_ms() + kCloseWaitMs;
  for (auto* p : m_ports) p->end_job(until);
}

}  // namespace zt
