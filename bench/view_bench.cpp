// The buffer viewer and block mode's receive view over a receive buffer of
// 65,400 characters: a page drawn (the drawing alone, and a paging key to
// its page on the screen of the simulated program), and CPU while the
// viewer is open on a quiet line (the real program, its COM2 on a pty).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "bench/station_process.h"
#include "frame/page_draw.h"
#include "frame/program.h"
#include "platform/keyboard.h"
#include "tests/harness.h"

namespace {

using zt::Harness;

// Lines of 60 characters and paragraphs of words without a line end, as a
// teleprinter conversation and a bulletin give them, up to 65,400
// characters (before the buffer's first wrap).
void fill_receive_buffer(zt::Program& p) {
  std::string line = "CQ CQ DE ZT1ABC ZT1ABC PSE K RYRYRYRYRYRYRYRYRYRYRYRY 599 73\r\n";
  std::string paragraph;
  while (paragraph.size() < 400) paragraph += "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG ";
  paragraph += "\r\n";
  std::string text;
  while (text.size() < 65400 - 1000) text += line + line + line + paragraph;
  text.resize(65400);
  for (unsigned char c : text) zt::store_received(p, c);
}

void ext(Harness& h, uint8_t scan) { h.press(static_cast<uint16_t>(scan << 8)); }

// The drawing of one page of 14 rows from a page start in the middle.
void BM_ViewerPageDraw(benchmark::State& state) {
  Harness h;
  zt::Program& p = h.program();
  fill_receive_buffer(p);
  const uint8_t* text = p.buf.recv.data.get();
  int rows = 0;
  uint32_t start = zt::rows_above(text, p.buf.recv.write_pos, 30000, 0, &rows);
  for (auto _ : state) zt::draw_text_page(p, text, p.buf.recv.write_pos, start, 14, p.disp.receive);
}
BENCHMARK(BM_ViewerPageDraw)->Unit(benchmark::kMicrosecond);

// A paging key in the viewer (Edit/View R), from the key to its page on
// the screen: PgDn from the top (Home every 50 pages), PgUp from the end
// (End every 50), and End itself, which lays out the whole buffer (Home
// between two). PgUp lays out the text from its start to the page. F1,
// which the viewer ignores, gives the cost of a key's way in and out.
void BM_ViewerPagingKey(benchmark::State& state) {
  Harness h;
  fill_receive_buffer(h.program());
  ext(h, zt::scan::kF5);
  h.run_ticks(4);
  h.type("R");
  const uint8_t paging = static_cast<uint8_t>(state.range(0));
  const uint8_t back = paging == zt::scan::kPgDn ? zt::scan::kHome : zt::scan::kEnd;
  ext(h, back);
  int n = 0;
  for (auto _ : state) {
    ext(h, paging);
    if (paging == zt::scan::kEnd) {
      state.PauseTiming();
      ext(h, zt::scan::kHome);
      state.ResumeTiming();
    } else if (++n % 50 == 0) {
      state.PauseTiming();
      ext(h, back);
      state.ResumeTiming();
    }
  }
  state.SetLabel(paging == zt::scan::kPgDn ? "PgDn" : paging == zt::scan::kPgUp ? "PgUp" : paging == zt::scan::kEnd ? "End" : "ignored key");
}
BENCHMARK(BM_ViewerPagingKey)
    ->Arg(zt::scan::kPgDn)
    ->Arg(zt::scan::kPgUp)
    ->Arg(zt::scan::kEnd)
    ->Arg(zt::scan::kF1)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// PgDn in block mode's receive view (1,120 cells a page), Home every 50.
void BM_ReceiveViewPageDrawn(benchmark::State& state) {
  Harness h;
  fill_receive_buffer(h.program());
  ext(h, zt::scan::kF8);
  h.run_ticks(4);
  h.type("R");
  int n = 0;
  for (auto _ : state) {
    ext(h, zt::scan::kPgDn);
    if (++n % 50 == 0) {
      state.PauseTiming();
      ext(h, zt::scan::kHome);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_ReceiveViewPageDrawn)->UseRealTime()->Unit(benchmark::kMicrosecond);

// CPU over 10 s with the viewer open on the receive buffer and nothing
// arriving on the line.
void BM_IdleCpuViewerOpen(benchmark::State& state) {
  for (auto _ : state) {
    zt::PtyStation r;
    zt::StationProcess& s = *r.station;
    const unsigned char codes[] = {0x1F, 0x0A, 0x15, 0x0A, 0x15, 0x08, 0x02};  // RYRY CR LF
    if (write(r.line, codes, sizeof codes) != static_cast<ssize_t>(sizeof codes)) state.SkipWithError("write failed");
    s.wait_for("RECV BUFF:      6", 5);
    s.type("\x1b[15~");  // F5 as xterm sends it
    s.wait_for("EDIT/VIEW", 5);
    s.type("r");
    if (!s.wait_for("RECEIVE BUFFER VIEW MODE", 5)) state.SkipWithError("the viewer did not open");
    s.drain(500);
    zt::count_idle(state, s, 10);
    zt::count_resident(state, s);
  }
}
BENCHMARK(BM_IdleCpuViewerOpen)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
