#pragma once
// The real zephtron program on a pseudo-terminal (80 x 25 unless told), in a fresh
// start directory, for the whole-program benchmarks: its terminal output,
// its CPU time (the run time of its threads from schedstat, nanoseconds)
// and its resident memory (anonymous and file-backed apart).
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uart.h"
#include "tests/mini_terminal.h"
#include "tests/process_cpu.h"

namespace zt {

inline double monotonic_s() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// The terminal's type and COLORTERM as a terminal would set them.
struct TerminalType {
  const char* term = "xterm-256color";
  const char* colorterm = nullptr;  // none
};

class StationProcess {
 public:
  // Starts the program with its COM2 on the given device-map entry and
  // LPT1 on `lpt1` (none when empty; a relative path is in the start
  // directory), after `prepare` has laid files in the start directory, on
  // a terminal of rows x cols of a type.
  explicit StationProcess(const std::string& com2, const std::string& lpt1 = "",
                          const std::function<void(const std::string& dir)>& prepare = {}, int rows = 25,
                          int cols = 80, TerminalType terminal = {}) {
    char tmpl[] = "/tmp/zephtron-bench-XXXXXX";
    m_dir = mkdtemp(tmpl);
    if (prepare) prepare(m_dir);
    winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    std::string printer = lpt1.empty() || lpt1[0] == '/' || lpt1[0] == '|' ? lpt1 : m_dir + "/" + lpt1;
    m_started = monotonic_s();
    m_pid = forkpty(&m_term, nullptr, nullptr, &ws);
    if (m_pid == 0) {
      setenv("TERM", terminal.term, 1);
      if (terminal.colorterm) setenv("COLORTERM", terminal.colorterm, 1);
      else unsetenv("COLORTERM");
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
      if (n > 0) {
        m_seen.append(buf, n);
        m_screen.feed(std::string(buf, n));
        m_bytes += static_cast<uint64_t>(n);
      }
    }
  }
  // Reads until the text has appeared; returns whether it did.
  bool wait_for(const std::string& text, double timeout_s) {
    double until = monotonic_s() + timeout_s;
    while (m_seen.find(text) == std::string::npos && monotonic_s() < until) drain(5);
    return m_seen.find(text) != std::string::npos;
  }
  // The screen as what the terminal was sent so far leaves it.
  const MiniTerminal& screen() const { return m_screen; }
  // Returns the number the status row shows after RECV BUFF, or -1.
  long received_count() const {
    for (int r = 0; r < MiniTerminal::kRows; ++r) {
      const std::string row = m_screen.row_text(r);
      const size_t at = row.find("RECV BUFF:");
      if (at != std::string::npos) return std::strtol(row.c_str() + at + 10, nullptr, 10);
    }
    return -1;
  }
  // The bytes the terminal was sent so far.
  uint64_t terminal_bytes() const { return m_bytes; }
  pid_t pid() const { return m_pid; }
  // Returns the CPU seconds the program's threads have run so far.
  double cpu_s() const { return static_cast<double>(process_run_ns(m_pid)) / 1e9; }
  // Resident memory in KiB: anonymous (heap, stacks, buffers), file-backed
  // (the program's and its libraries' mapped code and data) and shared.
  struct Resident {
    long anon_kib = -1, file_kib = -1, shmem_kib = -1;
    long total_kib() const { return anon_kib + file_kib + shmem_kib; }
  };
  Resident resident() const {
    std::ifstream in("/proc/" + std::to_string(m_pid) + "/status");
    std::string line;
    Resident r;
    while (std::getline(in, line)) {
      if (line.rfind("RssAnon:", 0) == 0) r.anon_kib = std::stol(line.substr(8));
      if (line.rfind("RssFile:", 0) == 0) r.file_kib = std::stol(line.substr(8));
      if (line.rfind("RssShmem:", 0) == 0) r.shmem_kib = std::stol(line.substr(9));
    }
    return r;
  }
  // Returns the times the program's threads went to sleep and were woken
  // (their voluntary context switches).
  long wakeups() const {
    long n = 0;
    const bool there = for_each_thread(m_pid, [&](const std::string& task) {
      std::ifstream in(task + "/status");
      std::string line;
      while (std::getline(in, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) n += std::stol(line.substr(24));
    });
    return there ? n : -1;
  }
  // Over seconds of nothing happening: the share of one core used, and
  // wake-ups a second.
  struct Idle {
    double cpu_percent = 0, wakeups_per_s = 0;
  };
  Idle idle(double seconds) {
    const double c0 = cpu_s(), t0 = monotonic_s();
    const long w0 = wakeups();
    while (monotonic_s() - t0 < seconds) drain(200);
    const double wall = monotonic_s() - t0;
    return {100 * (cpu_s() - c0) / wall, static_cast<double>(wakeups() - w0) / wall};
  }

 private:
  pid_t m_pid = -1;
  int m_term = -1;
  std::string m_dir, m_seen;
  MiniTerminal m_screen;
  uint64_t m_bytes = 0;
  double m_started = 0;
};

// Puts CPU use and wake-ups over seconds of nothing happening into a
// benchmark's counters.
template <class State>
void count_idle(State& state, StationProcess& s, double seconds) {
  const StationProcess::Idle idle = s.idle(seconds);
  state.counters["cpu_percent"] = idle.cpu_percent;
  state.counters["wakeups_per_s"] = idle.wakeups_per_s;
}

// Puts the resident memory of a program into a benchmark's counters.
template <class State>
void count_resident(State& state, const StationProcess& s) {
  const StationProcess::Resident r = s.resident();
  state.counters["rss_anon_kib"] = static_cast<double>(r.anon_kib);
  state.counters["rss_file_kib"] = static_cast<double>(r.file_kib);
  state.counters["rss_kib"] = static_cast<double>(r.total_kib());
}

// From the start, loads a file of the start directory into the pix buffer
// (F3, D, its name) and leaves the load menu (X); returns whether the
// program said it loaded.
inline bool load_pix_from_disk(StationProcess& s, const std::string& name) {
  s.wait_for("RECV BUFF", 10);
  s.type("\x1bOR");  // F3: load from disk
  s.wait_for("LOAD X-BUFFER FROM DISK", 5);
  s.type("d");
  s.wait_for("INPUT COMPLETE FILESPEC", 5);
  s.type(name + "\r");
  const bool loaded = s.wait_for("LOADED WITH SELECTED DATA", 5);
  s.type("x");
  s.drain(300);
  return loaded;
}

// Baudot letters A-H written one at a time on `line` (the far end of the
// program's COM2, at its start-up speed of 75 baud), one character time
// apart as a terminal unit delivers them, CR LF after every 60: the time
// from each write to its letter in its cell of the receive window's last
// row, in milliseconds (2 s when it never came).
inline std::vector<double> letters_to_screen(StationProcess& s, int line, int count) {
  const unsigned char codes[] = {0x03, 0x19, 0x0E, 0x09, 0x01, 0x0D, 0x1A, 0x14};  // A B C D E F G H
  const char letters[] = "ABCDEFGH";
  const double char_s = static_cast<double>(line_params(1536, kLcrStopBits).char_time_us()) / 1e6;
  auto wait_until = [&](double at) {
    while (monotonic_s() < at) s.drain(std::max(0, static_cast<int>((at - monotonic_s()) * 1000)));
  };
  const unsigned char ltrs = 0x1F;
  if (write(line, &ltrs, 1) != 1) return {};
  std::vector<double> ms;
  double next = monotonic_s() + char_s;
  for (int i = 0; i < count; ++i) {
    wait_until(next);
    const int col = i % 60;
    const double t0 = monotonic_s();
    if (write(line, &codes[i % 8], 1) != 1) break;
    while (s.screen().cell(14, col).text != std::string(1, letters[i % 8]) && monotonic_s() - t0 < 2) s.drain(1);
    ms.push_back((monotonic_s() - t0) * 1000);
    next = t0 + char_s;
    if (col == 59) {
      wait_until(next);
      const unsigned char crlf[] = {0x08, 0x02};
      if (write(line, crlf, 2) != 2) break;
      next += 2 * char_s;
    }
  }
  return ms;
}

// letters_to_screen() over the benchmark's iterations: each letter's time
// as an iteration's (manual time, in seconds), their median and maximum in
// milliseconds as counters.
template <class State>
void time_letters_to_screen(State& state, StationProcess& s, int line) {
  std::vector<double> ms = letters_to_screen(s, line, static_cast<int>(state.max_iterations));
  if (ms.size() != static_cast<size_t>(state.max_iterations)) state.SkipWithError("write failed");
  size_t i = 0;
  for (auto _ : state) state.SetIterationTime(i < ms.size() ? ms[i++] / 1000 : 0);
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return;
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["max_ms"] = ms.back();
}

// The program with its COM2 on a pty pair whose other end (line) the
// benchmark holds as the terminal unit, started and at the terminal screen.
struct PtyStation {
  int line = -1, line_slave = -1;
  std::string name;
  std::unique_ptr<StationProcess> station;
  explicit PtyStation(TerminalType terminal = {},
                      const std::function<void(const std::string& dir)>& prepare = {}) {
    char buf[64];
    openpty(&line, &line_slave, buf, nullptr, nullptr);
    name = buf;
    station = std::make_unique<StationProcess>(name, "", prepare, 25, 80, terminal);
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
