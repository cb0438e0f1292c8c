#pragma once
// The real zephtron program on a pseudo-terminal (80 x 25 unless told), in a fresh
// start directory, for the whole-program benchmarks: its terminal output,
// its CPU time and its resident memory.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "tests/process_cpu.h"

namespace zt {

inline double monotonic_s() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

class StationProcess {
 public:
  // Starts the program with its COM2 on the given device-map entry and
  // LPT1 on `lpt1` (none when empty; a relative path is in the start
  // directory), after `prepare` has laid files in the start directory, on
  // a terminal of rows x cols.
  explicit StationProcess(const std::string& com2, const std::string& lpt1 = "",
                          const std::function<void(const std::string& dir)>& prepare = {}, int rows = 25,
                          int cols = 80) {
    char tmpl[] = "/tmp/zephtron-bench-XXXXXX";
    m_dir = mkdtemp(tmpl);
    if (prepare) prepare(m_dir);
    winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    std::string printer = lpt1.empty() || lpt1[0] == '/' || lpt1[0] == '|' ? lpt1 : m_dir + "/" + lpt1;
    m_started = monotonic_s();
    m_pid = forkpty(&m_term, nullptr, nullptr, &ws);
    if (m_pid == 0) {
      setenv("TERM", "xterm-256color", 1);
      execl(ZEPHTRON_BINARY, "zephtron", "--call", "N0CALL", "--com2", com2.c_str(), "--dir", m_dir.c_str(),
            "--config", "/dev/null", "--lpt1", printer.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~StationProcess() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_term >= 0) close(m_term);
    std::system(("rm -rf " + m_dir).c_str());
  }
  StationProcess(const StationProcess&) = delete;
  StationProcess& operator=(const StationProcess&) = delete;

  double started() const { return m_started; }
  // The start directory.
  const std::string& dir() const { return m_dir; }
  // The terminal output read so far.
  std::string& seen() { return m_seen; }

  // Types bytes on the terminal (keys as the terminal sends them).
  void type(const std::string& bytes) { (void)!write(m_term, bytes.data(), bytes.size()); }
  // Reads the terminal's output for up to ms milliseconds.
  void drain(int ms) {
    pollfd p{m_term, POLLIN, 0};
    if (poll(&p, 1, ms) > 0) {
      char buf[8192];
      ssize_t n = read(m_term, buf, sizeof buf);
      if (n > 0) m_seen.append(buf, n);
    }
  }
  // Reads until the text has appeared; returns whether it did.
  bool wait_for(const std::string& text, double timeout_s) {
    double until = monotonic_s() + timeout_s;
    while (m_seen.find(text) == std::string::npos && monotonic_s() < until) drain(5);
    return m_seen.find(text) != std::string::npos;
  }
  // Returns the process's user + system CPU seconds.
  double cpu_s() const { return process_cpu_seconds(m_pid); }
  // Returns the resident memory in KiB.
  long rss_kib() const {
    std::ifstream in("/proc/" + std::to_string(m_pid) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
  }
  // Returns the share of one core used over seconds of nothing happening.
  double idle_cpu_percent(double seconds) {
    double c0 = cpu_s(), t0 = monotonic_s();
    while (monotonic_s() - t0 < seconds) drain(200);
    return 100 * (cpu_s() - c0) / (monotonic_s() - t0);
  }

 private:
  pid_t m_pid = -1;
  int m_term = -1;
  std::string m_dir, m_seen;
  double m_started = 0;
};

// The program with its COM2 on a pty pair whose other end (line) the
// benchmark holds as the terminal unit, started and at the terminal screen.
struct PtyStation {
  int line = -1, line_slave = -1;
  std::string name;
  std::unique_ptr<StationProcess> station;
  PtyStation() {
    char buf[64];
    openpty(&line, &line_slave, buf, nullptr, nullptr);
    name = buf;
    station = std::make_unique<StationProcess>(name);
    station->wait_for("RECV BUFF", 10);
    station->drain(300);
  }
  ~PtyStation() {
    station.reset();
    close(line);
    close(line_slave);
  }
  PtyStation(const PtyStation&) = delete;
  PtyStation& operator=(const PtyStation&) = delete;
};

}  // namespace zt
