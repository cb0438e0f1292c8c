// The editor on the simulated platform, real time: a keystroke in the
// middle of texts of 1,000, 16,000 and 65,000 bytes (key to screen, and
// the bytes the terminal front end then sends), Page Down through a whole
// text of 65,000 bytes, and entering and leaving the editor (Ctrl-F3, Esc)
// on a full pix buffer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/terminal_pty.h"
#include "editor/scrivlet_edit.h"
#include "editor/scrivlet_keys.h"
#include "editor/scrivlet_screen.h"
#include "frame/buffers.h"
#include "frame/program.h"
#include "link/timers.h"
#include "platform/keyboard.h"
#include "tests/harness.h"

namespace {

using zt::Harness;

// Teleprinter lines of 60 characters with CR LF, n bytes in all.
std::string text_of(int n) {
  std::string line = "CQ CQ DE ZT1ABC ZT1ABC PSE K RYRYRYRYRYRYRYRYRY 599 TNX 73 ";
  std::string text;
  while (static_cast<int>(text.size()) < n) text += line.substr(0, 58) + "\r\n";
  text.resize(n);
  return text;
}

// The editor running on a pix buffer holding `text`.
struct EditorRun {
  explicit EditorRun(const std::string& text)
      : h(zt::HarnessOptions{.entry = [text](zt::Program& p) {
          zt::allocate_buffers(p);
          zt::init_type_texts(p.buf);
          zt::choose_attribute_sets(p.disp);
          zt::init_speaker_values(p);
          std::memcpy(p.buf.pix.get(), text.data(), text.size());
          p.buf.pix_length = static_cast<uint16_t>(text.size());
          std::strcpy(p.pix.name, "BENCH.TXT");
          zt::edit_pix_text(p);
        }}) {
    h.run_ticks(1);
  }
  void ext(uint8_t scan) { h.press(static_cast<uint16_t>(scan << 8)); }
  // The cursor to column 31 of the middle line.
  void to_middle(int bytes) {
    for (int i = 0; i < bytes / 60 / 2; ++i) ext(zt::scan::kDown);
    for (int i = 0; i < 30; ++i) ext(zt::scan::kRight);
  }
  Harness h;
};

const uint16_t kTypeAndTakeBack[2] = {0x2D78, 0x0E08};  // 'x', Backspace

// A keystroke in the middle of the text, from the key to the screen: 'x'
// typed and taken back with Backspace in turn, so that the text keeps its
// size. BM_EditorIgnoredKey is a key's way in and out alone.
void BM_EditorKeystroke(benchmark::State& state) {
  EditorRun e(text_of(static_cast<int>(state.range(0))));
  zt::ScrivletText& t = e.h.program().ed.text;
  e.to_middle(static_cast<int>(state.range(0)));
  const uint16_t* keys = kTypeAndTakeBack;


  // The bytes a terminal gets for each keystroke, the screen presented
  // after each.
  {
    zt::TerminalPty pty;
    zt::TerminalUi ui(pty.options());
    ui.present(e.h.video());
    usleep(100000);
    uint64_t before = pty.bytes;
    for (int i = 0; i < 200; ++i) {
      e.h.press(keys[i % 2]);
      ui.present(e.h.video());
    }
    usleep(100000);
    state.counters["bytes_per_key"] = static_cast<double>(pty.bytes - before) / 200;
  }
  int n = 0;
  for (auto _ : state) e.h.press(keys[n++ % 2]);
  state.counters["text_bytes"] = t.size;
  state.counters["line"] = t.line;
}
BENCHMARK(BM_EditorKeystroke)->Arg(1000)->Arg(16000)->Arg(65000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_EditorIgnoredKey(benchmark::State& state) {
  EditorRun e(text_of(65000));
  e.to_middle(65000);
  for (auto _ : state) e.ext(zt::scan::kF10);
}
BENCHMARK(BM_EditorIgnoredKey)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The editor's own work for the same keystroke, without the key's way in:
// the text model's change and the screen brought up to date, called while
// the program waits for its next key.
void BM_EditorKeystrokeWork(benchmark::State& state) {
  EditorRun e(text_of(static_cast<int>(state.range(0))));
  e.to_middle(static_cast<int>(state.range(0)));
  zt::Program& p = e.h.program();
  zt::ScrivletText& t = p.ed.text;
  int n = 0;
  for (auto _ : state) {
    if (n++ % 2 == 0) zt::type_char(t, 'x', true);
    else zt::backspace(t);
    zt::refresh_editor_screen(p);
  }
}
BENCHMARK(BM_EditorKeystrokeWork)->Arg(1000)->Arg(16000)->Arg(65000)->Unit(benchmark::kNanosecond);

// Page Down from the start to the end of a text of 65,000 bytes (1,083
// lines); Ctrl-PgUp back to the start between passes, not timed.
void BM_EditorPageDownThroughText(benchmark::State& state) {
  EditorRun e(text_of(65000));
  zt::ScrivletText& t = e.h.program().ed.text;
  int pages = 0;
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    while (t.tail_remains()) {
      e.ext(zt::scan::kPgDn);
      ++pages;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    e.ext(zt::scan::kCtrlPgUp);
    state.ResumeTiming();
  }
  state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
  state.counters["us_per_page"] = seconds * 1e6 / pages;
}
BENCHMARK(BM_EditorPageDownThroughText)->UseRealTime()->Unit(benchmark::kMillisecond);

// Ctrl-F3 and Esc on a full pix buffer (65,500 bytes) loaded from a file:
// the set-up, the move to the file's directory, the text taken apart into
// the window and put together again on leaving, and the terminal screen
// drawn again.
void BM_EditorEnterAndLeaveFullBuffer(benchmark::State& state) {
  std::string text = text_of(zt::kPixLimit);
  Harness h(zt::HarnessOptions{.prepare = [&text](const std::string& dir) {
    std::ofstream(dir + "/FULL.TXT", std::ios::binary) << text;
  }});
  zt::Program& p = h.program();
  std::memcpy(p.buf.pix.get(), text.data(), text.size());
  p.buf.pix_length = zt::kPixLimit;
  std::strcpy(p.pix.name, "FULL.TXT");
  std::strcpy(p.pix_file.path, "FULL.TXT");
  for (auto _ : state) {
    h.press(0x6000);  // Ctrl-F3
    h.press(0x011B);  // Esc
  }
  if (p.buf.pix_length != zt::kPixLimit || p.in.in_editor) state.SkipWithError("the editor did not come and go");
}
BENCHMARK(BM_EditorEnterAndLeaveFullBuffer)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
