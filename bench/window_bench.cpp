// What the window front end costs, on a display of the benchmark's own
// (Xvfb): the real program with --window, a key sent as a keyboard sends it
// (XTest) to its glyph in the window's pixels, CPU while nothing happens
// with the window open (the cursor blinking), and CPU with the tuning panel
// shown while a recording comes in (the whole program and the window's
// thread alone).
#include <X11/keysym.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/modem_signals.h"
#include "tests/process_cpu.h"
#include "tests/temp_dir.h"
#include "tests/x_display.h"

namespace {

// The CPU seconds the program's threads have run (schedstat, nanoseconds).
double run_seconds(pid_t pid) { return static_cast<double>(zt::process_run_ns(pid)) / 1e9; }

using Clock = std::chrono::steady_clock;

// Returns the time the process's thread of that name has run on a CPU, in
// seconds (schedstat, as run_seconds() for the whole program; -1: no such
// thread).
double thread_run_seconds(pid_t pid, const std::string& name) {
  double seconds = -1;
  zt::for_each_thread(pid, [&](const std::string& task) {
    std::ifstream comm(task + "/comm");
    std::string n;
    if (!std::getline(comm, n) || n != name) return;
    std::ifstream in(task + "/schedstat");
    int64_t ns = 0;
    if (in >> ns) seconds = static_cast<double>(ns) / 1e9;
  });
  return seconds;
}

// The share of a CPU, in percent, the program took while the benchmark
// slept for `span`: all of it, and its window thread alone.
struct CpuShare {
  double program, window;
};
CpuShare cpu_over(pid_t pid, std::chrono::seconds span) {
  const double cpu0 = run_seconds(pid), window0 = thread_run_seconds(pid, "zt-window");
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(span);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  return {100.0 * (run_seconds(pid) - cpu0) / wall, 100.0 * (thread_run_seconds(pid, "zt-window") - window0) / wall};
}

struct WindowRun {
  std::unique_ptr<zt::XTestDisplay> x;
  zt::TempDir dir;
  std::unique_ptr<zt::WindowProgram> program;
  Window win = 0;
  bool ok = false;

  WindowRun() {
    x = std::make_unique<zt::XTestDisplay>("1024x768x24");
    if (!x->ok()) return;
    program = std::make_unique<zt::WindowProgram>(
        x->name(), dir.path,
        std::vector<std::string>{"--call", "N0CALL", "--com2", "air:winbench" + std::to_string(getpid()), "--speaker", "off"});
    win = x->wait_window(program->pid());
    if (!win) return;
    x->focus(win);
    std::this_thread::sleep_for(std::chrono::seconds(4));  // past the start-up waits
    ok = true;
  }
};

// The upper 12 lines of the type window's line of entry (row 24, column 1)
// at 1x: the glyph without the underline cursor.
bool cell_blank(zt::XTestDisplay& x, Window w) {
  zt::XImageCopy img = x.capture(w, 8, 8 + 23 * 16, 9, 12);
  if (img.px.empty()) return false;
  return std::all_of(img.px.begin(), img.px.end(), [&](uint32_t v) { return v == img.px[0]; });
}

// Each iteration: a key (a letter, then Backspace in turn) sent through
// XTest, timed until the cell shows the change.
void BM_WindowKeyToPixels(benchmark::State& state) {
  WindowRun run;
  if (!run.ok) {
    state.SkipWithError("no display");
    return;
  }
  std::vector<double> ms;
  bool typed = false;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    run.x->tap(typed ? XK_BackSpace : XK_a);
    typed = !typed;
    while (cell_blank(*run.x, run.win) == typed && Clock::now() - t0 < std::chrono::seconds(2)) {
    }
    const double d = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    ms.push_back(d);
    state.SetIterationTime(d / 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_WindowKeyToPixels)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

// CPU of the program over 10 s with the window open on the terminal
// screen and nothing happening but the cursor's blinking.
void BM_WindowIdleCpu(benchmark::State& state) {
  WindowRun run;
  if (!run.ok) {
    state.SkipWithError("no display");
    return;
  }
  for (auto _ : state) {
    state.counters["cpu_percent"] = cpu_over(run.program->pid(), std::chrono::seconds(10)).program;
  }
}
BENCHMARK(BM_WindowIdleCpu)->Iterations(1)->Unit(benchmark::kSecond);

// The same over 5 s while the CW identification's banner blinks on row 25
// (80 blinking cells redrawn at each blink edge).
void BM_WindowBlinkingCpu(benchmark::State& state) {
  WindowRun run;
  if (!run.ok) {
    state.SkipWithError("no display");
    return;
  }
  for (auto _ : state) {
    run.x->tap(XK_t, {XK_Control_L});
    std::this_thread::sleep_for(std::chrono::seconds(1));
    run.x->tap(XK_Tab);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    state.counters["cpu_percent"] = cpu_over(run.program->pid(), std::chrono::seconds(5)).program;
  }
}
BENCHMARK(BM_WindowBlinkingCpu)->Iterations(1)->Unit(benchmark::kSecond);

// CPU over 20 s with the window open at 2x on a 1920 x 1080 desktop and the
// tuning panel shown (60 lines of waterfall), its COM2 on a 48 kHz
// recording of 45.45-baud Baudot with noise (wav:): the whole program
// (the recording's capture thread, the demodulator and the waterfall's
// spectrum included), and the window's thread alone (the panel drawn four
// times a second).
void BM_WindowTuningPanelCpu(benchmark::State& state) {
  zt::bench::BenchDir dir;
  const zt::bench::Signal sig =
      zt::bench::make_signal({.chars = 200, .snr_db = 10, .seed = 902, .rate = 48000}, dir.path, "panel");
  zt::XTestDisplay x("1920x1080x24");
  if (!x.ok()) {
    state.SkipWithError("no display");
    return;
  }
  for (auto _ : state) {
    zt::WindowProgram program(x.name(), dir.path,
                              {"--call", "N0CALL", "--com2", "wav:" + sig.path, "--speaker", "off"});
    if (!x.wait_window(program.pid())) {
      state.SkipWithError("no window");
      return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(4));  // past the start-up waits
    const CpuShare cpu = cpu_over(program.pid(), std::chrono::seconds(20));
    state.counters["cpu_percent"] = cpu.program;
    state.counters["window_thread_percent"] = cpu.window;
  }
}
BENCHMARK(BM_WindowTuningPanelCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
