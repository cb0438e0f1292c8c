#pragma once
// A private tmux server for end-to-end tests of the real binaries: one
// 80 x 25 window per command, keys sent with send-keys, the screen read
// with capture-pane.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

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

class TmuxSession {
 public:
  TmuxSession() : m_socket("zt-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter())) {}
  ~TmuxSession() { run("kill-server"); }

  static bool available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

  // Starts a window named `name` running a shell command.
  void start(const std::string& name, const std::string& command) {
    std::string verb = m_started ? "new-window -d -t zt -n " + name : "new-session -d -s zt -n " + name + " -x 80 -y 25";
    m_started = true;
    run(verb + " " + quoted("TERM=tmux-256color " + command));
    run("set-option -t zt -g remain-on-exit on");
  }
  void keys(const std::string& name, const std::string& keys) { run("send-keys -t zt:" + name + " " + keys); }
  void literal(const std::string& name, const std::string& text) {
    run("send-keys -l -t zt:" + name + " " + quoted(text));
  }
  // Returns the visible screen of a window, one line per row.
  std::string screen(const std::string& name) { return run("capture-pane -p -t zt:" + name); }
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
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::string m_socket;
  bool m_started = false;
};

}  // namespace zt
