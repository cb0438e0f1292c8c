#pragma once
// A private tmux server for end-to-end tests of the real binaries: one
// 80 x 25 window per command, keys sent with send-keys, the screen read
// with capture-pane.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/temp_dir.h"

namespace zt {

// Returns the standard output of a shell command.
inline std::string shell_output(const std::string& cmd) {
  std::string out;
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  pclose(f);
  return out;
}

// Returns a single-quoted shell word.
inline std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Returns the command line of the program under test in a start directory.
inline std::string program_command(const std::string& dir, const std::string& options) {
  return std::string(ZEPHTRON_BINARY) + " --config /dev/null --dir " + dir + " " + options;
}

// A process as /proc shows it: its parent, its start time (which tells it
// from a later process that has taken its number) and whether it has ended
// (gone, or a zombie that holds nothing any more).
struct ProcEntry {
  pid_t ppid = 0;
  unsigned long long start = 0;
  bool ended = true;
};

inline ProcEntry proc_entry(pid_t pid) {
  ProcEntry e;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return e;
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return e;
  std::istringstream rest(stat.substr(close + 2));
  std::string state, skip;
  rest >> state >> e.ppid;
  for (int field = 5; field < 22; ++field) rest >> skip;  // fields 5 to 21
  rest >> e.start;
  e.ended = state == "Z" || state == "X";
  return e;
}

class TmuxSession {
 public:
  TmuxSession() : m_socket("zt-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter())) {}
  ~TmuxSession() { stop(); }

  // Ends the server and waits until every process of its windows has ended
  // (killed after 5 s): a program still running holds its COM port, and
  // one that finds the port gone would take it again by name, even when
  // the name (a freed pty number) has become another test's new pty.
  void stop() {
    if (!m_started) return;
    m_started = false;
    std::vector<std::pair<pid_t, unsigned long long>> procs = window_processes();
    run("kill-server");
    auto running = [](const std::pair<pid_t, unsigned long long>& p) {
      ProcEntry e = proc_entry(p.first);
      return !e.ended && e.start == p.second;
    };
    auto wait_all = [&](int ms) {
      for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
           std::chrono::steady_clock::now() < until;) {
        bool any = false;
        for (const auto& p : procs) any = any || running(p);
        if (!any) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return false;
    };
    if (wait_all(5000)) return;
    for (const auto& p : procs)
      if (running(p)) kill(p.first, SIGKILL);
    wait_all(2000);
  }

  static bool available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

  // The colours the window's terminal reports: tmux-256color's 256, or
  // true colour as a terminal that says so in COLORTERM (the tmux server
  // told as well that its own terminal takes it, so that an attached
  // client would be sent the colours themselves).
  enum class Colours { Cube256, TrueColour };

  // Starts a window named `name` running a shell command.
  void start(const std::string& name, const std::string& command, Colours colours = Colours::Cube256) {
    std::string verb = m_started ? "new-window -d -t zt -n " + name : "new-session -d -s zt -n " + name + " -x 80 -y 25";
    m_started = true;
    // The whole command sees them, and nothing of the test's own
    // environment decides the colours.
    const std::string env = colours == Colours::TrueColour ? "export TERM=tmux-256color COLORTERM=truecolor; "
                                                           : "export TERM=tmux-256color; unset COLORTERM; ";
    run(verb + " " + quoted(env + command));
    if (colours == Colours::TrueColour) run("set-option -s -a terminal-features " + quoted("*:RGB"));
    run("set-option -t zt -g remain-on-exit on");
  }
  void keys(const std::string& name, const std::string& keys) { run("send-keys -t zt:" + name + " " + keys); }
  void literal(const std::string& name, const std::string& text) {
    run("send-keys -l -t zt:" + name + " " + quoted(text));
  }
  // Returns the visible screen of a window, one line per row.
  std::string screen(const std::string& name) { return run("capture-pane -p -t zt:" + name); }
  // Returns the screen with its colours (capture-pane -e; tmux_colours.h
  // reads it).
  std::string coloured_screen(const std::string& name) { return run("capture-pane -p -e -t zt:" + name); }
  // Returns row r (from 1) of a window's screen.
  std::string row(const std::string& name, int r) {
    std::string s = screen(name);
    size_t at = 0;
    for (int i = 1; i < r && at != std::string::npos; ++i) {
      at = s.find('\n', at);
      if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return {};
    return s.substr(at, s.find('\n', at) - at);
  }
  // Waits until the window's screen contains the text; returns whether it did.
  bool wait_for(const std::string& name, const std::string& text, double seconds = 10) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < until) {
      if (screen(name).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  std::string run(const std::string& args) { return shell_output("tmux -L " + m_socket + " " + args + " 2>/dev/null"); }

 private:
  // Returns the processes of the windows (their first processes and all
  // below them) with their start times.
  std::vector<std::pair<pid_t, unsigned long long>> window_processes() {
    std::vector<pid_t> roots;
    std::istringstream panes(run("list-panes -a -F '#{pane_pid}'"));
    for (pid_t pid; panes >> pid;) roots.push_back(pid);
    std::multimap<pid_t, pid_t> children;
    if (DIR* proc = opendir("/proc")) {
      while (dirent* d = readdir(proc)) {
        std::string name = d->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        pid_t pid = std::stoi(name);
        children.emplace(proc_entry(pid).ppid, pid);
      }
      closedir(proc);
    }
    std::vector<std::pair<pid_t, unsigned long long>> out;
    for (size_t i = 0; i < roots.size(); ++i) {
      ProcEntry e = proc_entry(roots[i]);
      if (e.ended) continue;
      out.emplace_back(roots[i], e.start);
      auto [from, to] = children.equal_range(roots[i]);
      for (auto it = from; it != to; ++it) roots.push_back(it->second);
    }
    return out;
  }

  static int& counter() {
    static int n = 0;
    return n;
  }
  std::string m_socket;
  bool m_started = false;
};

}  // namespace zt
