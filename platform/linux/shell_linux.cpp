// Runs the command processor as a child on the operator's terminal.
#include "platform/linux/shell_linux.h"
#include "platform/spawn_defaults.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace zt {

LinuxShell::LinuxShell(Ui& ui, std::string dir, std::function<std::string(const char*)> getenv)
    : m_ui(ui), m_dir(std::move(dir)), m_getenv(std::move(getenv)) {
  if (!m_getenv) {
    m_getenv = [](const char* name) {
      const char* v = std::getenv(name);
      return std::string(v ? v : "");
    };
  }
}

std::string LinuxShell::program() const {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    std::string v = m_getenv(name);
    if (!v.empty()) return v;
  }
  return "/bin/sh";
}

namespace {

// Makes `pgrp` the terminal's foreground process group; SIGTTOU is held
// back meanwhile, since we may be in the background when we take it back.
void give_terminal(int tty, pid_t pgrp) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &old);
  tcsetpgrp(tty, pgrp);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

int LinuxShell::run() {
  const std::string prog = program();
  // The terminal goes to the child's group only when we hold it now.
  const int tty = STDIN_FILENO;
  const bool job_control = isatty(tty) && tcgetpgrp(tty) == getpgrp();

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!m_dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, m_dir.c_str());
  if (job_control) posix_spawn_file_actions_addtcsetpgrp_np(&fa, tty);
  posix_spawnattr_t attr;
  short flags = spawn_with_default_signals(&attr);
  if (job_control) {
    posix_spawnattr_setpgroup(&attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attr, flags);

  m_ui.suspend();
  for (size_t done = 0; done < m_greeting.size();) {
    ssize_t n = ::write(STDOUT_FILENO, m_greeting.data() + done, m_greeting.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const char* argv[] = {prog.c_str(), nullptr};
  pid_t child = -1;
  int rc = posix_spawnp(&child, prog.c_str(), &fa, &attr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);

  int result = -1;
  if (rc == 0) {
    int status = 0;
    pid_t r;
    do {
      r = waitpid(child, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r == child) {
      if (WIFEXITED(status)) result = WEXITSTATUS(status);
      else if (WIFSIGNALED(status)) result = 128 + WTERMSIG(status);
    }
    if (job_control) give_terminal(tty, getpgrp());
  }
  m_ui.resume();
  return result;
}

}  // namespace zt
