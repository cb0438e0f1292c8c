// Reception: characters a second through the receive ring, the receive
// buffer and the receive window (the program on the simulated platform);
// the latency from a byte on the serial pty to the screen and the CPU used
// on a quiet line (the real program, its COM2 on a pty pair).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/harness.h"

namespace {

double now_s() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// ASCII text of 60-character lines through ring, buffer and window.
void BM_ReceiveThroughRingBufferAndWindow(benchmark::State& state) {
  zt::Harness h;
  // Received characters in ASCII code (no translation table in the way).
  h.program().link.code = zt::LineCode::Ascii;
  std::string line(60, 'X');
  for (int i = 0; i < 60; i += 6) line.replace(i, 5, "RYRY ");
  line += "\r\n";
  std::string chunk;
  while (chunk.size() < 8000) chunk += line;
  int64_t chars = 0;
  for (auto _ : state) {
    h.receive(chunk);
    h.settle();
    chars += static_cast<int64_t>(chunk.size());
  }
  state.SetItemsProcessed(chars);
  state.counters["chars_per_s"] = benchmark::Counter(static_cast<double>(chars), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReceiveThroughRingBufferAndWindow)->UseRealTime()->Unit(benchmark::kMillisecond);

// The real program with COM2 on a pty pair.
struct Receiver {
  pid_t pid = -1;
  int term = -1;      // the program's terminal
  int line = -1, line_slave = -1;  // the terminal unit's side
  std::string dir, seen;

  Receiver() {
    char tmpl[] = "/tmp/zephtron-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    char name[64];
    openpty(&line, &line_slave, name, nullptr, nullptr);
    winsize ws{25, 80, 0, 0};
    pid = forkpty(&term, nullptr, nullptr, &ws);
    if (pid == 0) {
      setenv("TERM", "xterm-256color", 1);
      execl(ZEPHTRON_BINARY, "zephtron", "--call", "N0CALL", "--com2", name, "--dir", dir.c_str(), "--config",
            "/dev/null", static_cast<char*>(nullptr));
      _exit(127);
    }
    wait_for("RECV BUFF", 10);
    drain(300);
  }
  ~Receiver() {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(term);
    close(line);
    close(line_slave);
    std::system(("rm -rf " + dir).c_str());
  }
  void drain(int ms) {
    pollfd p{term, POLLIN, 0};
    if (poll(&p, 1, ms) > 0) {
      char buf[8192];
      ssize_t n = read(term, buf, sizeof buf);
      if (n > 0) seen.append(buf, n);
    }
  }
  bool wait_for(const std::string& text, double timeout_s) {
    double until = now_s() + timeout_s;
    while (seen.find(text) == std::string::npos && now_s() < until) drain(5);
    return seen.find(text) != std::string::npos;
  }
  double cpu() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), {});
    std::istringstream f(s.substr(s.rfind(')') + 2));
    std::string field;
    double total = 0;
    for (int i = 3; i <= 15 && f >> field; ++i)
      if (i == 14 || i == 15) total += std::stod(field);
    return total / sysconf(_SC_CLK_TCK);
  }
};

// From a Baudot code written on the line to its letter on the terminal.
void BM_LatencyPtyToScreen(benchmark::State& state) {
  Receiver r;
  const unsigned char ltrs = 0x1F;
  write(r.line, &ltrs, 1);
  std::vector<double> ms;
  const unsigned char codes[] = {0x03, 0x19, 0x0E, 0x09, 0x01, 0x0D, 0x1A, 0x14};  // A B C D E F G H
  const char letters[] = "ABCDEFGH";
  int i = 0;
  for (auto _ : state) {
    r.seen.clear();
    double t0 = now_s();
    write(r.line, &codes[i % 8], 1);
    r.wait_for(std::string(1, letters[i % 8]), 2);
    double dt = now_s() - t0;
    state.SetIterationTime(dt);
    ms.push_back(dt * 1000);
    ++i;
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_LatencyPtyToScreen)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// CPU over 10 s with the receiver running on a quiet line.
void BM_IdleCpuQuietLine(benchmark::State& state) {
  for (auto _ : state) {
    Receiver r;
    double c0 = r.cpu(), t0 = now_s();
    while (now_s() - t0 < 10) r.drain(200);
    state.counters["cpu_percent"] = 100 * (r.cpu() - c0) / (now_s() - t0);
  }
}
BENCHMARK(BM_IdleCpuQuietLine)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
