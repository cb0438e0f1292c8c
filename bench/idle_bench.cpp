// What the terminal front end and the real-time machine cost: CPU use while
// nothing happens (idle() with an unchanged screen on a pseudo-terminal),
// one present() of an unchanged screen, and the bytes a present of one
// received character sends to the terminal.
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

// The receive window as the program keeps it while characters arrive one
// a present (a teleprinter's speed): the character and the cursor marker
// after it on row 15, the counter on row 16, the clock's seconds on row 1
// once every six characters, the cursor back in the type window. The
// bytes a present of one character sends, on average (the front end
// alone; what the whole program sends is BM_TerminalBytesAtTheLineRate),
// in the sixteen colours, 256 and true colour.
void BM_PresentReceivedCharacter(benchmark::State& state) {
  Pty pty;
  zt::VideoAdapter video;
  zt::TerminalUi::Options o = pty.options();
  const int colours = static_cast<int>(state.range(0));
  o.term = colours == 16 ? "xterm" : "xterm-256color";
  o.colorterm = colours == 24 ? "truecolor" : "";
  zt::TerminalUi ui(o);
  auto put = [&](int row, int col, const std::string& text, uint8_t attr) {
    uint8_t* p = video.page(0) + (row * 80 + col) * 2;
    for (size_t i = 0; i < text.size(); ++i) p[i * 2] = static_cast<uint8_t>(text[i]), p[i * 2 + 1] = attr;
  };
  put(0, 70, "12:00:00", 0x70);
  put(15, 0, "RECV BUFF:      0", 0x70);
  video.set_cursor(23, 0);
  ui.present(video);
  usleep(100000);
  const uint64_t bytes0 = pty.bytes;
  int64_t n = 0;
  for (auto _ : state) {
    const std::string count = std::to_string(n % 65500 + 1);
    const int col = static_cast<int>(n % 78);
    put(14, col, std::string(1, static_cast<char>('A' + n % 26)) + "\x04", 0x0F);
    put(15, 17 - static_cast<int>(count.size()), count, 0x70);
    if (n % 6 == 5) put(0, 77, std::string(1, static_cast<char>('0' + n / 6 % 10)), 0x70);
    if (col == 77) put(14, 0, std::string(79, ' '), 0x0F);  // a new line
    ui.present(video);
    ++n;
  }
  usleep(100000);
  state.counters["bytes_per_present"] =
      static_cast<double>(pty.bytes - bytes0) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PresentReceivedCharacter)->ArgName("colours")->Arg(16)->Arg(256)->Arg(24);

}  // namespace
