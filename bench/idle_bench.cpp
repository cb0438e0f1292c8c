// What the terminal front end and the real-time machine cost: CPU use while
// nothing happens (idle() with an unchanged screen on a pseudo-terminal),
// one present() of an unchanged screen, and the bytes a received line
// (a scroll of rows 2-15 plus the new line) sends to the terminal.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "bench/terminal_pty.h"
#include "platform/keyboard.h"
#include "platform/linux/linux_machine.h"
#include "platform/linux/term_ui.h"
#include "platform/video.h"

namespace {

double cpu_seconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double wall_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

using Pty = zt::TerminalPty;

void fill(zt::VideoAdapter& video) {
  uint8_t* p = video.page(0);
  for (int i = 0; i < 25 * 80; ++i) {
    p[i * 2] = static_cast<uint8_t>('A' + i % 26);
    p[i * 2 + 1] = static_cast<uint8_t>(0x07 + (i / 80) % 4 * 0x10);
  }
}

// Each iteration is one idle() that blocks until the next tick.
void BM_IdleNothingHappening(benchmark::State& state) {
  Pty pty;
  zt::LinuxMachine machine;
  zt::BiosKeyboard keyboard(machine);
  zt::VideoAdapter video;
  fill(video);
  zt::TerminalUi ui(pty.options());
  machine.attach(ui, video, keyboard);
  machine.idle();
  machine.idle();
  const double cpu0 = cpu_seconds(), wall0 = wall_seconds();
  const uint64_t blocked0 = machine.blocked_count();
  for (auto _ : state) machine.idle();
  const double wall = wall_seconds() - wall0;
  state.counters["cpu_percent"] = 100.0 * (cpu_seconds() - cpu0) / wall;
  state.counters["wakeups_per_s"] = static_cast<double>(machine.blocked_count() - blocked0) / wall;
}
BENCHMARK(BM_IdleNothingHappening)->Iterations(54)->Unit(benchmark::kMillisecond);

void BM_PresentUnchanged(benchmark::State& state) {
  Pty pty;
  zt::VideoAdapter video;
  fill(video);
  zt::TerminalUi ui(pty.options());
  ui.present(video);
  for (auto _ : state) ui.present(video);
}
BENCHMARK(BM_PresentUnchanged);

void BM_PresentReceivedLine(benchmark::State& state) {
  Pty pty;
  zt::VideoAdapter video;
  fill(video);
  zt::TerminalUi ui(pty.options());
  ui.present(video);
  usleep(100000);
  const uint64_t bytes0 = pty.bytes;
  int n = 0;
  for (auto _ : state) {
    video.scroll(true, 1, 0, 14, 79, 1, 0x07);
    std::string line = "CQ CQ DE ZT1ABC ZT1ABC PSE K " + std::to_string(n++);
    uint8_t* row = video.page(0) + 14 * 160;
    for (size_t i = 0; i < line.size(); ++i) row[i * 2] = static_cast<uint8_t>(line[i]);
    ui.present(video);
  }
  usleep(100000);
  state.counters["bytes_per_line"] =
      static_cast<double>(pty.bytes - bytes0) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PresentReceivedLine);

}  // namespace
