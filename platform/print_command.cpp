// The spooler command of a "|command" printer: started with a pipe on its
// standard input and one on its error output, watched through a pidfd so
// that a wait for its end blocks in poll() rather than looking again and
// again, and reaped with how it ended in words.
#include "platform/print_command.h"
#include "platform/spawn_defaults.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <vector>

extern char** environ;

namespace zt {

namespace {

// How much of a command's error output is kept: its first lines.
constexpr size_t kErrorKept = 512;
// How much of its first line the reason quotes.
constexpr size_t kLineKept = 160;
// How long command_missing() lets the shell answer.
constexpr int kLookupWaitMs = 2000;

// The first line of a command's error output that has any text, with
// control characters as blanks.
std::string first_line(const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line;
    for (size_t i = start; i < end && line.size() < kLineKept; ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      line += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
    size_t a = line.find_first_not_of(' ');
    if (a != std::string::npos) return line.substr(a, line.find_last_not_of(' ') - a + 1);
    start = end + 1;
  }
  return "";
}

// How a command ended, "" for status 0.
std::string failure_text(int status, const std::string& error_output) {
  std::string line = first_line(error_output);
  if (WIFSIGNALED(status)) {
    const char* name = sigabbrev_np(WTERMSIG(status));
    std::string text = "command killed (SIG" + std::string(name ? name : "?") + ")";
    return line.empty() ? text : text + ": " + line;
  }
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == 0) return "";
  if (code == 127) return "command not found";
  if (code == 126) return "command cannot be run";
  return line.empty() ? "command ended (status " + std::to_string(code) + ")" : line;
}

// A descriptor that becomes readable when the child ends (-1 on a kernel
// without pidfds). Called through syscall(): this C library's header for it
// is not usable from C++.
int pidfd_of(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Runs `/bin/sh -c` with `words` after it: standard input from in_fd
// (-1: /dev/null), standard output to /dev/null, error output to err_fd
// (-1: /dev/null). Returns 0 with *child set, or posix_spawn's error.
int spawn_shell(std::initializer_list<const char*> words, int in_fd, int err_fd, pid_t* child) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (in_fd >= 0) posix_spawn_file_actions_adddup2(&fa, in_fd, 0);
  else posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, err_fd >= 0 ? err_fd : 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_setflags(&attr, spawn_with_default_signals(&attr));
  std::vector<const char*> argv = {"/bin/sh", "-c"};
  argv.insert(argv.end(), words);
  argv.push_back(nullptr);
  int rc = posix_spawn(child, "/bin/sh", &fa, &attr, const_cast<char**>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  return rc;
}

// Waits at most wait_ms for the child to end, blocked in poll() on its
// pidfd (looking every 10 ms without one) and on watch_fd (-1: none),
// calling drain() before each look. Returns what waitpid() said: the pid
// once reaped (with *status), -1 when it was reaped elsewhere, 0 while it
// still runs. watch_fd is read anew at each pass: drain() may close it.
template <class Drain>
pid_t wait_child(pid_t pid, int pidfd, const int& watch_fd, int wait_ms, int* status, Drain drain) {
  int64_t until = now_ms() + wait_ms;
  for (;;) {
    drain();
    pid_t r;
    do {
      r = waitpid(pid, status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r != 0) return r;
    int64_t left = until - now_ms();
    if (left <= 0) return 0;
    pollfd pf[2] = {{pidfd, POLLIN, 0}, {watch_fd, POLLIN, 0}};  // negative descriptors are skipped
    poll(pf, 2, pidfd >= 0 ? static_cast<int>(left) : static_cast<int>(std::min<int64_t>(left, 10)));
  }
}

// Ends a child at once and reaps it.
void kill_and_reap(pid_t pid) {
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// The command's first word when it is a plain name or path that the shell
// looks up as it stands, else "".
std::string plain_first_word(const std::string& command) {
  size_t start = command.find_first_not_of(" \t");
  if (start == std::string::npos || command[start] == '-') return "";
  size_t end = start;
  auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("_./+-,:%@", c) != nullptr;
  };
  while (end < command.size() && plain(command[end])) ++end;
  if (end == start) return "";
  // What follows must end the word: a blank, an operator, a redirection.
  if (end < command.size() && !std::strchr(" \t\n;&|<>", command[end])) return "";
  return command.substr(start, end - start);
}

}  // namespace

PrintCommand::PrintCommand(PrintCommand&& o) noexcept
    : m_pid(o.m_pid), m_pidfd(o.m_pidfd), m_error_fd(o.m_error_fd), m_error(std::move(o.m_error)) {
  o.m_pid = -1;
  o.m_pidfd = o.m_error_fd = -1;
}

PrintCommand& PrintCommand::operator=(PrintCommand&& o) noexcept {
  if (this != &o) {
    release();
    m_pid = o.m_pid;
    m_pidfd = o.m_pidfd;
    m_error_fd = o.m_error_fd;
    m_error = std::move(o.m_error);
    o.m_pid = -1;
    o.m_pidfd = o.m_error_fd = -1;
  }
  return *this;
}

PrintCommand::~PrintCommand() { release(); }

void PrintCommand::release() {
  close_fd(m_pidfd);
  close_fd(m_error_fd);
}

int PrintCommand::start(const std::string& command, std::string* why) {
  int in[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0) {
    *why = std::strerror(errno);
    return -1;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    *why = std::strerror(errno);
    ::close(in[0]);
    ::close(in[1]);
    return -1;
  }
  pid_t child;
  int rc = spawn_shell({command.c_str()}, in[0], err[1], &child);
  ::close(in[0]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(err[0]);
    *why = "command cannot be started: " + std::string(std::strerror(rc));
    return -1;
  }
  release();
  m_pid = child;
  m_pidfd = pidfd_of(child);  // -1 on a kernel without pidfds: then ended() looks every 10 ms
  m_error_fd = err[0];
  m_error.clear();
  fcntl(m_error_fd, F_SETFL, fcntl(m_error_fd, F_GETFL) | O_NONBLOCK);
  fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
  return in[1];
}

// Reads what the command wrote to its error output, keeping the start;
// the rest is read and dropped, so that a chatty command never stops on a
// full pipe.
void PrintCommand::take_error_output() {
  char buf[4096];
  while (m_error_fd >= 0) {
    ssize_t n = ::read(m_error_fd, buf, sizeof buf);
    if (n > 0) {
      size_t room = kErrorKept - std::min(kErrorKept, m_error.size());
      m_error.append(buf, std::min(room, static_cast<size_t>(n)));
    } else if (n == 0) {
      close_fd(m_error_fd);  // every writer has gone
    } else if (errno != EINTR) {
      break;  // nothing more for now
    }
  }
}

bool PrintCommand::ended(int wait_ms, std::string* failure) {
  if (m_pid <= 0) {
    failure->clear();
    return true;
  }
  int status;
  pid_t r = wait_child(m_pid, m_pidfd, m_error_fd, wait_ms, &status, [this] { take_error_output(); });
  if (r == 0) return false;
  take_error_output();
  // Reaped by someone else (r < 0): how it ended is not known.
  *failure = r == m_pid ? failure_text(status, m_error) : std::string();
  m_pid = -1;
  release();
  return true;
}

void PrintCommand::kill_now() {
  if (m_pid <= 0) return;
  kill_and_reap(m_pid);
  m_pid = -1;
  release();
}

std::string command_missing(const std::string& command) {
  std::string word = plain_first_word(command);
  if (word.empty()) return "";
  pid_t child;
  if (spawn_shell({"command -v \"$1\"", "sh", word.c_str()}, -1, -1, &child) != 0) return "";
  int pidfd = pidfd_of(child);
  int status = 0;
  pid_t r = wait_child(child, pidfd, -1, kLookupWaitMs, &status, [] {});
  if (pidfd >= 0) ::close(pidfd);
  if (r == 0) {  // no answer: leave it to the run
    kill_and_reap(child);
    return "";
  }
  return r == child && WIFEXITED(status) && WEXITSTATUS(status) != 0 ? "command not found" : "";
}

}  // namespace zt
