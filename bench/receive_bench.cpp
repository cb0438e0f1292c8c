// Reception: characters a second through the receive ring, the receive
// buffer and the receive window (the program on the simulated platform);
// the latency from a byte on the serial pty to the screen, the bytes the
// terminal is sent for received text at the line rate, and the CPU used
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
#include <memory>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "bench/station_process.h"
#include "platform/uart.h"
#include "tests/baudot_text.h"
#include "tests/harness.h"

namespace {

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

// The time one Baudot character takes on the line at a speed (start bit,
// five data bits, 1.5 stop bits), as the program's UART sets it.
double baudot_char_s(int baud) {
  return static_cast<double>(zt::line_params(static_cast<uint16_t>(zt::kUartClockDiv16 / baud), zt::kLcrStopBits)
                                 .char_time_us()) /
         1e6;
}

// Ctrl-B until the status row shows the speed (75, 110, 135, 300, 45).
bool set_speed(zt::StationProcess& s, int baud) {
  char want[16];
  std::snprintf(want, sizeof want, "%3d BAUD", baud);
  for (int i = 0; i < 6; ++i) {
    s.drain(100);
    if (s.screen().row_text(15).find(want) != std::string::npos) return true;
    s.type("\x02");
    s.drain(200);
  }
  return s.screen().row_text(15).find(want) != std::string::npos;
}

// Writes codes on the line one character time apart (from absolute times,
// so that the rate holds however long each write takes), reading the
// terminal meanwhile; returns the time the last one was written.
double send_at_line_rate(zt::PtyStation& r, const std::string& codes, double char_s) {
  const double t0 = zt::monotonic_s();
  double last = t0;
  for (size_t i = 0; i < codes.size(); ++i) {
    const double at = t0 + static_cast<double>(i) * char_s;
    while (zt::monotonic_s() < at) r.station->drain(std::max(0, static_cast<int>((at - zt::monotonic_s()) * 1000)));
    if (write(r.line, &codes[i], 1) != 1) return -1;
    last = zt::monotonic_s();
  }
  return last;
}

// From a Baudot code written on the line to its letter on the terminal
// (the screen as the terminal output leaves it), the codes at the line
// rate of 75 baud (100 ms apart), as a terminal unit delivers them.
void BM_LatencyPtyToScreen(benchmark::State& state) {
  zt::PtyStation r;
  r.station->drain(300);
  zt::time_letters_to_screen(state, *r.station, r.line);
}
BENCHMARK(BM_LatencyPtyToScreen)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// Two lines of 60 characters and the first again, as a station sends
// them: the text, its Baudot codes, its printed characters (all but CR and
// LF), and whether a screen shows the last two lines exactly.
struct SentText {
  const std::string first = "CQ CQ CQ DE ZT1ABC ZT1ABC ZT1ABC PSE K 599 73 RYRYRYRYRYRY QRU";
  const std::string second = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 1234567890 TNX";
  const std::string text = first + "\r\n" + second + "\r\n" + first;
  const std::string codes = zt::encode_baudot(text);
  const size_t printed = static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return c != '\r' && c != '\n';
  }));
  bool on_screen(const zt::MiniTerminal& screen) const {
    return screen.row_text(14).rfind(first, 0) == 0 && screen.row_text(13).rfind(second, 0) == 0;
  }
};

// The real program receiving teleprinter text at the line rate: codes
// written on its serial pty one character time apart at 45, 75, 110 and
// 300 baud (Baudot), two lines of 60 characters and CR LF. The counters:
// the bytes its terminal was sent from the first code to a second after
// the last, a printed character (letters, figures and spaces; the bytes
// of the line ends, the shifts and the clock's seconds counted in), a
// line, and whether the screen then shows exactly the last line (0 or 1).
// The terminal is xterm-256color unless the second argument says 16
// colours (TERM=xterm) or true colour (COLORTERM=truecolor).
void BM_TerminalBytesAtTheLineRate(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  const int colours = static_cast<int>(state.range(1));
  zt::TerminalType terminal;
  if (colours == 16) terminal.term = "xterm";
  if (colours == 24) terminal.colorterm = "truecolor";
  const SentText lines;
  for (auto _ : state) {
    zt::PtyStation r(terminal);
    zt::StationProcess& s = *r.station;
    if (!set_speed(s, baud)) state.SkipWithError("the speed did not change");
    s.drain(1000);
    const uint64_t bytes0 = s.terminal_bytes();
    const double last = send_at_line_rate(r, lines.codes, baudot_char_s(baud));
    while (zt::monotonic_s() < last + 1) s.drain(50);
    const double bytes = static_cast<double>(s.terminal_bytes() - bytes0);
    state.counters["bytes_per_char"] = bytes / static_cast<double>(lines.printed);
    state.counters["bytes_per_line"] =
        bytes * static_cast<double>(lines.first.size() + 2) / static_cast<double>(lines.text.size());
    state.counters["screen_ok"] = lines.on_screen(s.screen());
    state.counters["chars"] = static_cast<double>(lines.printed);
  }
}
BENCHMARK(BM_TerminalBytesAtTheLineRate)
    ->ArgNames({"baud", "colours"})
    ->Args({45, 256})
    ->Args({75, 256})
    ->Args({110, 256})
    ->Args({300, 256})
    ->Args({45, 16})
    ->Args({300, 16})
    ->Args({45, 24})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The same text arriving all at once (a terminal unit or a network link
// handing over a buffer): the presents, at most one each 20 ms, take many
// characters each, and the screen then shows the last lines exactly.
void BM_TerminalBytesForABurst(benchmark::State& state) {
  const SentText lines;
  for (auto _ : state) {
    zt::PtyStation r;
    zt::StationProcess& s = *r.station;
    s.drain(500);
    const uint64_t bytes0 = s.terminal_bytes();
    if (write(r.line, lines.codes.data(), lines.codes.size()) != static_cast<ssize_t>(lines.codes.size()))
      state.SkipWithError("write failed");
    const double t0 = zt::monotonic_s();
    while (zt::monotonic_s() < t0 + 1) s.drain(50);
    state.counters["bytes_per_char"] =
        static_cast<double>(s.terminal_bytes() - bytes0) / static_cast<double>(lines.printed);
    state.counters["screen_ok"] = lines.on_screen(s.screen());
  }
}
BENCHMARK(BM_TerminalBytesForABurst)->Iterations(1)->Unit(benchmark::kSecond);

// CPU over 10 s with the receiver running on a quiet line.
void BM_IdleCpuQuietLine(benchmark::State& state) {
  for (auto _ : state) {
    zt::PtyStation r;
    zt::count_idle(state, *r.station, 10);
    zt::count_resident(state, *r.station);
  }
}
BENCHMARK(BM_IdleCpuQuietLine)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
