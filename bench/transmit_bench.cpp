// Keyboard transmission on the simulated platform: the program's pacing of
// a 300-character typed message against the line rate at 45 and 75 baud
// (the codes' virtual times on the simulated line: the rate, and the
// longest pause between two codes), and the latency from a key to the type
// window while a message port is going out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "tests/harness.h"

namespace {

using zt::Harness;
using zt::SimSerial;

// Returns 300 characters of plain text in words, ending with the station's
// call sign so that the end mark is accepted.
std::string message() {
  std::string text;
  const char* words[] = {"CQ", "TEST", "RYRY", "THE", "QUICK", "BROWN", "FOX", "1234", "5678", "QTH", "NEAR", "OMAHA"};
  for (int i = 0; text.size() < 290; ++i) text += std::string(words[i % 12]) + " ";
  text.resize(290);
  text += " DE SAMPLE";
  return text;
}

// A typed message goes out; its codes' times against the character time.
void BM_TypeModeTransmitRate(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto wall = std::chrono::steady_clock::now();
    Harness h;
    while (h.program().cfg.working.speed != baud) h.ctrl('b');  // 75, 110, 135, 300, 45
    std::string text = message();
    h.type(text);  // typed ahead in receive
    h.ctrl('e');
    size_t opening = h.serial().sent().size();
    h.ctrl('t');
    h.run_until_line_quiet();
    std::vector<SimSerial::Sent> sent = h.serial().sent();
    // Skip the opening newline (4 codes) and the closing one (4 codes).
    if (sent.size() < opening + 8 + text.size()) {
      state.SkipWithError("the message did not go out");
      return;
    }
    size_t first = opening + 4, last = sent.size() - 5;
    double char_us = static_cast<double>(sent[first].line.char_time_us());
    double span_s = static_cast<double>(sent[last].at_us - sent[first].at_us) / 1e6;
    double codes_per_s = static_cast<double>(last - first) / span_s;
    double line_per_s = 1e6 / char_us;
    int64_t longest = 0;
    for (size_t i = first + 1; i <= last; ++i) longest = std::max(longest, sent[i].at_us - sent[i - 1].at_us);
    state.counters["baud"] = sent[first].line.baud;
    state.counters["codes"] = static_cast<double>(last - first + 1);
    state.counters["codes_per_s"] = codes_per_s;
    state.counters["line_codes_per_s"] = line_per_s;
    state.counters["error_pct"] = 100.0 * (codes_per_s - line_per_s) / line_per_s;
    state.counters["chars_per_s"] = static_cast<double>(text.size()) / span_s;
    state.counters["longest_gap_chars"] = static_cast<double>(longest) / char_us;
    state.counters["wall_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
  }
}
BENCHMARK(BM_TypeModeTransmitRate)->Arg(45)->Arg(75)->Iterations(1)->Unit(benchmark::kMillisecond);

// Keys pressed at odd moments while a long message port is going out: the
// virtual time until the letter shows in the type window, and the wall
// time the program takes for it.
void BM_KeyToTypeWindowWhileSending(benchmark::State& state) {
  Harness h;
  zt::Program& p = h.program();
  std::string text;
  while (text.size() < 1000) text += "RYRYRYRYRYRYRYRYRYRY ";
  zt::PortRecord& port = p.buf.ports[6];
  std::memcpy(port.text(), text.data(), 1000);
  port.set_length(1000);
  h.ctrl('t');
  h.run_seconds(2);
  h.ext(zt::scan::kAlt1 + 5);  // Alt-6
  h.run_seconds(1);

  std::vector<double> virtual_us, wall_us;
  int64_t offset = 0;
  for (auto _ : state) {
    if (p.term.kbd_state != zt::kKbdType) {
      state.SkipWithError("the transmission ended");
      return;
    }
    int col = p.buf.type.column;
    // A press at a point inside a code's time on the line.
    offset = (offset + 37123) % 100000;
    int64_t at = h.now() + 1000 + offset;
    h.machine().at(at, [&p] { p.pf.keyboard.press(0x2D78); });  // "x", "X" with Caps Lock
    auto wall = std::chrono::steady_clock::now();
    h.run_us(at - h.now());
    int64_t shown = -1;
    for (int step = 0; step < 2000 && shown < 0; ++step) {
      if (h.ch(24, col) == 'X') shown = h.now();
      else h.run_us(100);
    }
    wall_us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - wall).count());
    if (shown < 0) {
      state.SkipWithError("the key never showed");
      return;
    }
    virtual_us.push_back(static_cast<double>(shown - at));
    h.type("\b");  // take it back so that the line never fills
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["virtual_median_us"] = median(virtual_us);
  state.counters["virtual_max_us"] =
      virtual_us.empty() ? 0.0 : *std::max_element(virtual_us.begin(), virtual_us.end());
  state.counters["wall_median_us"] = median(wall_us);
}
BENCHMARK(BM_KeyToTypeWindowWhileSending)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
