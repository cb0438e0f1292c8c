#include "view/print_loop.h"

#include "frame/program.h"
#include "frame/receive.h"
#include "frame/status.h"
#include "frame/terminal.h"
#include "link/serial.h"

namespace zt {

namespace {

constexpr uint8_t kCr = '\r', kLf = '\n';
constexpr int kBreakColumn = 80;
constexpr int kPageSkipLines = 10;

// One pass between printed bytes: the clock, the received text, a key.
void print_pass(Program& p) {
  clock_update(p);
  terminal_receive_step(p);
  terminal_pass(p);
}

// While the printer is slow to take a byte: the pass, and the received
// text taken as fast as it comes (a pass takes one character). Returns
// false once Esc aborted the print.
bool busy_pass(Program& p) {
  print_pass(p);
  while (ring_has_data(p)) terminal_receive_step(p);
  return !p.term.print_abort;
}

void print_text(Program& p, const char* text) {
  for (; *text; ++text) print_char(p, static_cast<uint8_t>(*text));
}

}  // namespace

bool print_range(Program& p, const TextRange& r) {
  TermState& t = p.term;
  t.print_abort = false;
  // Departure: a busy printer is waited for, with the same passes, until it
  // takes the byte or Esc; it is not taken as off line. A printer with a
  // full buffer (or a spooler that is slow to read) is busy for seconds at
  // a time, and every long print would end as if it had gone off line.
  p.link.printer_wait = busy_pass;
  int column = 1;
  uint32_t i = 0;
  while (i < r.length) {
    print_pass(p);
    if (t.print_abort) break;
    if (printer_busy(p)) {
      while (ring_has_data(p)) terminal_receive_step(p);
      wait_for_printer(p);
      continue;
    }
    if (!printer_ready(p)) {
      t.print_abort = true;  // the next pass stops
      continue;
    }
    uint8_t ch = r.at(i++);
    if (ch == '~' && p.print.tilde) {
      print_char(p, kCr);
      for (int n = 0; n < kPageSkipLines; ++n) print_char(p, kLf);
      print_char(p, kCr);
      continue;
    }
    ch &= 0x7F;
    print_char(p, ch);
    column = ch == kCr ? 1 : column + 1;
    if (column == kBreakColumn) {
      print_text(p, "\r\n");
      column = 1;
    }
    if (ch == kCr && p.print.auto_linefeed) print_char(p, kLf);
  }
  p.link.printer_wait = nullptr;
  bool whole = !t.print_abort;
  if (whole && printer_ready(p)) print_text(p, "\r \r");
  return whole;
}

bool end_print_job(Program& p) {
  p.term.print_abort = false;
  p.link.printer_wait = busy_pass;
  bool handed_on = printer_job_finish(p);
  p.link.printer_wait = nullptr;
  return handed_on;
}

bool fill_range(const TextRange& r, uint32_t first, uint32_t last, bool tilde, uint32_t* from, uint32_t* to) {
  auto lines_in = [tilde](uint8_t ch) -> uint32_t {
    if (ch == kLf) return 1;
    return ch == '~' && tilde ? kPageSkipLines : 0;
  };
  // Departure: start line 0 is taken as line 1, as the fill keys do; the
  // count below would otherwise start the fill at the second line.
  if (first == 0) first = 1;
  // The first line, and whether it holds any text.
  uint32_t pos = 0, count = 0;
  bool text = false;
  while (pos < r.length && count < 1) {
    uint8_t ch = r.at(pos++);
    count += lines_in(ch);
    text |= ch >= 0x20 && ch <= 0x7F;
  }
  if (count == 0) return false;
  uint32_t start;
  if (text && first == 1) {
    start = 0;
    count = 1;
  } else {
    // After a first line with text the scan stands at line 2; after a
    // blank one, the next line is line 1.
    count = text ? 2 : 1;
    while (count < first) {
      if (pos >= r.length) return false;
      count += lines_in(r.at(pos++));
    }
    start = pos;
  }
  pos = start;
  while (count < last + 1 && pos < r.length) count += r.at(pos++) == kLf ? 1 : 0;
  if (pos == start) return false;
  *from = start;
  *to = pos;
  return true;
}

}  // namespace zt
