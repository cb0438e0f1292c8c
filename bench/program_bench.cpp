// The whole program as the operator runs it, on a pseudo-terminal of 80 x 25
// in a fresh start directory on an air channel of its own: the time from
// exec to the terminal screen, CPU use while the terminal screen is up and
// nothing happens, and resident memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

double now_s() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// A running zephtron on a pty.
struct Station {
  pid_t pid = -1;
  int master = -1;
  std::string dir;
  std::string seen;
  double started = 0;

  Station() {
    char tmpl[] = "/tmp/zephtron-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    winsize ws{25, 80, 0, 0};
    started = now_s();
    pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
      setenv("TERM", "xterm-256color", 1);
      std::string channel = "air:bench" + std::to_string(getpid());
      execl(ZEPHTRON_BINARY, "zephtron", "--call", "N0CALL", "--com2", channel.c_str(), "--dir", dir.c_str(),
            "--config", "/dev/null", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Station() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
    std::system(("rm -rf " + dir).c_str());
  }
  // Reads the terminal's output until the text appears; returns the time.
  double wait_for(const std::string& text, double timeout_s = 10) {
    double until = now_s() + timeout_s;
    while (seen.find(text) == std::string::npos && now_s() < until) drain(50);
    return now_s();
  }
  // Reads (and answers nothing) for up to ms milliseconds.
  void drain(int ms) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, ms) > 0) {
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) seen.append(buf, n);
    }
  }
  // Returns the process's user + system CPU seconds.
  double cpu() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), {});
    std::istringstream f(s.substr(s.rfind(')') + 2));
    std::string field;
    double ut = 0, st = 0;
    for (int i = 3; i <= 15 && f >> field; ++i) {
      if (i == 14) ut = std::stod(field);
      if (i == 15) st = std::stod(field);
    }
    return (ut + st) / sysconf(_SC_CLK_TCK);
  }
  long rss_kib() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
  }
};

// Exec to the terminal screen: the banner's 18 ticks and the serial set-up's
// two settle waits of 14 ticks each (46 ticks, 2.53 s) plus the program's own time.
void BM_StartToTerminalScreen(benchmark::State& state) {
  for (auto _ : state) {
    Station s;
    double at = s.wait_for("RECV BUFF");
    double ms = (at - s.started) * 1000;
    state.SetIterationTime(at - s.started);
    state.counters["start_ms"] = ms;
    state.counters["beyond_46_ticks_ms"] = ms - 46 * 65536.0 * 1000 / 1193182;
  }
}
BENCHMARK(BM_StartToTerminalScreen)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// CPU use over 10 s with the terminal screen up and nothing happening.
void BM_IdleCpuTerminalScreen(benchmark::State& state) {
  for (auto _ : state) {
    Station s;
    s.wait_for("RECV BUFF");
    s.drain(500);
    double c0 = s.cpu(), t0 = now_s();
    while (now_s() - t0 < 10) s.drain(200);
    double c1 = s.cpu(), t1 = now_s();
    state.counters["cpu_percent"] = 100 * (c1 - c0) / (t1 - t0);
    state.counters["rss_kib"] = static_cast<double>(s.rss_kib());
  }
}
BENCHMARK(BM_IdleCpuTerminalScreen)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
