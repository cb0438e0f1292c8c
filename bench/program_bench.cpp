// The whole program as the operator runs it, on an air channel of its own:
// start-up (its own CPU time to the terminal screen against a bare exec),
// CPU use while the terminal screen is up and nothing happens, and the
// resident memory, anonymous and file-backed apart, in four states.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "bench/station_process.h"
#include "frame/buffers.h"

namespace {

std::string own_channel() { return "air:bench" + std::to_string(getpid()); }

// The CPU time of a program run to its end (fork, exec, exit), from the
// kernel's account of the child (wait4: microseconds).
double exec_cpu_ms(const char* path, const char* arg) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execl(path, path, arg, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// Exec to the terminal screen. The wall time is mostly waits (the banner's
// 18 ticks and the serial set-up's two settle waits of 14, each ending on
// a tick edge, so that it says little of the program's own time); the CPU
// time is what all the program's threads ran until the screen was there
// (schedstat, nanoseconds). Against it, the same binary run with --version
// (exec, the libraries loaded and bound, static set-up, exit) and /bin/true
// (the exec alone).
void BM_StartToTerminalScreen(benchmark::State& state) {
  double cpu_ms = 0, wall_ms = 0, version_ms = 0, true_ms = 0;
  for (auto _ : state) {
    zt::StationProcess s(own_channel());
    s.wait_for("RECV BUFF", 10);
    const double at = zt::monotonic_s();
    cpu_ms += s.cpu_s() * 1e3;
    wall_ms += (at - s.started()) * 1e3;
    state.SetIterationTime(at - s.started());
    version_ms += exec_cpu_ms(ZEPHTRON_BINARY, "--version");
    true_ms += exec_cpu_ms("/bin/true", nullptr);
  }
  // Each the mean over the iterations.
  using benchmark::Counter;
  state.counters["cpu_ms"] = Counter(cpu_ms, Counter::kAvgIterations);
  state.counters["wall_ms"] = Counter(wall_ms, Counter::kAvgIterations);
  state.counters["version_cpu_ms"] = Counter(version_ms, Counter::kAvgIterations);
  state.counters["true_cpu_ms"] = Counter(true_ms, Counter::kAvgIterations);
  // The program's own, beyond what loading it costs.
  state.counters["beyond_version_ms"] = Counter(cpu_ms - version_ms, Counter::kAvgIterations);
}
BENCHMARK(BM_StartToTerminalScreen)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// CPU use over 10 s with the terminal screen up and nothing happening.
void BM_IdleCpuTerminalScreen(benchmark::State& state) {
  for (auto _ : state) {
    zt::StationProcess s(own_channel());
    s.wait_for("RECV BUFF", 10);
    s.drain(500);
    zt::count_idle(state, s, 10);
    zt::count_resident(state, s);
  }
}
BENCHMARK(BM_IdleCpuTerminalScreen)->Iterations(1)->Unit(benchmark::kSecond);

// Resident memory at the terminal screen after start, with a full receive
// buffer (65,500 characters received on the line, a pty pair), in the
// editor on a pix buffer of 60,000 bytes (F3 from a file, then Ctrl-F3),
// and in the picture server (searching for a call-up) are in
// BM_IdleCpuTerminalScreen, here and in BM_IdleCpuServerSearching.
void BM_ResidentFullReceiveBuffer(benchmark::State& state) {
  for (auto _ : state) {
    zt::PtyStation r;
    zt::StationProcess& s = *r.station;
    // Lines of 64 letters and CR LF in Baudot, letters shift first, more
    // than the buffer holds.
    std::string codes(1, '\x1F');
    const unsigned char letters[] = {0x03, 0x19, 0x0E, 0x09, 0x01, 0x0D, 0x1A, 0x14};  // A-H
    while (codes.size() < 70000) {
      for (int i = 0; i < 64; ++i) codes.push_back(static_cast<char>(letters[i % 8]));
      codes += "\x08\x02";  // CR LF
    }
    for (size_t at = 0; at < codes.size();) {
      const ssize_t n = write(r.line, codes.data() + at, std::min<size_t>(1024, codes.size() - at));
      if (n <= 0) break;
      at += static_cast<size_t>(n);
      s.drain(2);
    }
    const double until = zt::monotonic_s() + 60;
    long count = -1;
    while ((count = s.received_count()) < zt::kRecvLast && zt::monotonic_s() < until) s.drain(200);
    if (count < zt::kRecvLast) state.SkipWithError("the receive buffer did not fill");
    s.drain(500);
    state.counters["received"] = static_cast<double>(count);
    zt::count_resident(state, s);
  }
}
BENCHMARK(BM_ResidentFullReceiveBuffer)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ResidentEditorWith60kB(benchmark::State& state) {
  for (auto _ : state) {
    std::string text;
    while (text.size() < 60000) text += "CQ CQ DE ZT1ABC ZT1ABC PSE K RYRYRYRYRYRYRYRYRY 599 TNX 73 QRU\r\n";
    text.resize(60000);
    zt::StationProcess s(own_channel(), "", [&](const std::string& dir) {
      std::ofstream(dir + "/BIG.PIX", std::ios::binary) << text;
    });
    if (!zt::load_pix_from_disk(s, "BIG.PIX")) state.SkipWithError("the file did not load");
    s.seen().clear();
    s.type("\x1b[1;5R");  // Ctrl-F3: the editor
    if (!s.wait_for("SCRIVLET", 5)) state.SkipWithError("the editor did not open");
    s.drain(500);
    zt::count_resident(state, s);
  }
}
BENCHMARK(BM_ResidentEditorWith60kB)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
