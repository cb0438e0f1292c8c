// Type mode and break mode, and the sending step that takes whole words,
// line ends and marks from the front of the typed text while the operator
// types on at its end.
#include "transmit/typemode.h"

#include <cstring>
#include <string>

#include "console/screen.h"
#include "frame/program.h"
#include "frame/status.h"
#include "frame/terminal.h"
#include "frame/typing.h"
#include "link/codes.h"
#include "link/cwid.h"
#include "link/dosio.h"
#include "link/timers.h"
#include "transmit/send_char.h"
#include "transmit/send_pix.h"
#include "transmit/send_ports.h"

namespace zt {

namespace {

constexpr const char* kTypeModeLine =
    "╞╡ TYPE BUFF:        ╞═════╡  TRANSMIT  TYPE  MODE  ╞═════╡ ROW -    COL -    ╞╡";
constexpr const char* kBreakModeLine =
    "╞╡ TYPE BUFF:        ╞═════╡  TRANSMIT  BREAK MODE  ╞═════╡ ROW -    COL -    ╞╡";
constexpr const char* kIdRequest =
    "      SEND PROPER STATION ID --- THEN PRESS  <CTRL E> TO RETURN TO RECEIVE      ";
constexpr uint16_t kDelKey = 0x5300;  // scan code 0x53, character 0
constexpr int kIdTimerMinutes = 9;
constexpr size_t kMaxFileName = 65;

// Count, line and column of the text on row 18.
void show_type_status(Program& p, const TypeText& t) { show_text_fields(p, 18, t); }

void put_cursor_back(Program& p) {
  if (p.buf.entry.text) put_entry_cursor(p);
}

// The line tables are indexed by line number (entry 0 unused): line 1,
// from which the sending step always takes, is entry 1.
constexpr int kFirstLine = 1;

// Takes back what a character counted for when it was typed: a space or a
// word mark one pending word (and one word of the first line), Ctrl-F one
// open file-name mark, an LF one pending line.
void uncount(TypeText& t, uint8_t ch) {
  bool word = ch == ' ' || ch == kMarkDateTime || ch == kMarkFile || ch == kMarkBell ||
              (ch >= kMarkPort0 && ch < kMarkPort0 + kPortCount);
  if (word) {
    if (t.pending_words > 0) --t.pending_words;
    if (t.line_words && t.table_entries > kFirstLine && t.line_words[kFirstLine] > 0)
      --t.line_words[kFirstLine];
  }
  if (ch == kMarkFile && t.open_file_marks > 0) --t.open_file_marks;
  if (ch == '\n' && t.pending_lines > 0) --t.pending_lines;
}

// Removes the first character of the text: every line start moves down by
// one; an LF also drops the first line from the line tables and lowers the
// current line.
void drop_front(TypeText& t) {
  if (t.count <= 0) return;
  uint8_t ch = t.text[0];
  std::memmove(t.text, t.text + 1, static_cast<size_t>(t.count - 1));
  --t.count;
  t.text[t.count] = 0;
  int last = t.line < t.table_entries ? t.line : t.table_entries - 1;
  for (int n = kFirstLine + 1; n <= last; ++n)
    if (t.line_start[n] > 0) --t.line_start[n];
  if (ch == '\n' && t.line > kFirstLine) {
    for (int n = kFirstLine; n + 1 < t.table_entries; ++n) {
      t.line_start[n] = t.line_start[n + 1];
      t.line_words[n] = t.line_words[n + 1];
      t.line_end_col[n] = t.line_end_col[n + 1];
    }
    int top = t.table_entries - 1;
    t.line_start[top] = t.line_words[top] = t.line_end_col[top] = 0;
    t.line_start[kFirstLine] = 0;
    --t.line;
  }
}

// Empties the text after the end mark went out, and the type window.
void empty_text(Program& p, TypeText& t) {
  reset_type_text(t);
  clear_type_window(p);
}

// A return to receive: the Morse identification first when the station's
// call sign has not gone out for a while; the request is then cleared.
void handle_return_request(Program& p) {
  if (p.tx.callsign_counter > kCallSignLimit) {
    identify_now(p);
    p.tx.callsign_counter = 0;
  }
  p.term.return_request = false;
  p.term.return_presses = 0;
}

// Runs a sender with the transmit state "port or date and time".
template <typename F>
void with_port_state(Program& p, F send) {
  int saved = p.term.tx_state;
  p.term.tx_state = kTxPort;
  send();
  p.term.tx_state = saved;
}

// The opening Ctrl-F of a file name: waits for the closing one, takes the
// name out of the text and sends the file.
void send_named_file(Program& p, TypeText& t) {
  if (p.tx.file_pair_open) return;
  p.tx.file_pair_open = true;
  int close = -1;
  for (;;) {
    const void* at = std::memchr(t.text, kMarkFile, static_cast<size_t>(t.count));
    if (at) {
      close = static_cast<int>(static_cast<const uint8_t*>(at) - t.text);
      break;
    }
    // Departure: a return-to-receive request also ends the wait (the pair
    // is dropped), so that type mode can always be left.
    if (p.term.return_request) break;
    terminal_pass(p);
    clock_update(p);
    identify_if_due(p);
  }
  if (close >= 0) {
    std::string name(reinterpret_cast<const char*>(t.text), static_cast<size_t>(close));
    for (int i = 0; i <= close; ++i) {
      uncount(t, t.text[0]);
      drop_front(t);
    }
    show_type_status(p, t);
    draw_title_line(p);
    if (name.size() > kMaxFileName) name.clear();
    if (!name.empty()) load_and_send_pix(p, name);
  }
  p.tx.file_pair_open = false;
}

// The end mark went out: the text and its window are emptied and row 25
// gets the function-key line back.
void finish_after_end_mark(Program& p, TypeText& t) {
  empty_text(p, t);
  p.tx.column = 1;
  fill_cells(p, 25, 1, 80, 0, 7, 0, 0, ' ');
  p.term.id_request_showing = false;
  draw_function_key_line(p);
  show_type_status(p, t);
}

// The end mark with the call sign not sent for a while: the request on
// row 25, and a Del into the keyboard buffer that takes the mark back.
void refuse_end_mark(Program& p, TypeText& t) {
  t.end_mark = false;
  t.pending_words = 0;
  error_tone(p);
  write_text(p, 25, 1, 7, 4, 1, 0, kIdRequest);
  p.term.id_request_showing = true;
  stuff_key(p, kDelKey);
}

}  // namespace

void sending_step(Program& p) {
  if (!p.tx.text) return;
  TypeText& t = *p.tx.text;
  if (p.term.id_request_showing && p.tx.callsign_counter < kCallSignLimit) {
    p.term.id_request_showing = false;
    draw_function_key_line(p);
  }
  while (t.count > 0 && (t.pending_lines > 0 || t.pending_words > 0 || p.term.return_request || t.end_mark)) {
    uint8_t ch = t.text[0];
    if (ch == kMarkEnd && p.tx.callsign_counter > kCallSignLimit) {
      refuse_end_mark(p, t);
      return;
    }
    ch = baudot_case(p, ch);
    if (ch != kMarkEnd) uncount(t, ch);
    drop_front(t);
    bool end = false;
    if (ch >= 32 && ch <= 126) {
      send_printable(p, ch);
    } else if (ch == kMarkDateTime) {
      with_port_state(p, [&] { send_date_time(p); });
    } else if (ch == kMarkEnd) {
      ticker_show(p, kTickerEnd);
      end = true;
    } else if (ch == kMarkFile) {
      send_named_file(p, t);
    } else if (ch == kMarkBell) {
      ticker_show(p, kTickerBell);
      transmit_char(p, ch);
      echo_sent(p, ch);
    } else if (ch == '\n') {
      emit_char(p, ch);
    } else if (ch == '\r') {
      emit_char(p, ch);
      p.tx.column = 1;
    } else if (ch >= kMarkPort0 && ch < kMarkPort0 + kPortCount) {
      with_port_state(p, [&] { send_message_port(p, ch); });
    }
    show_type_status(p, t);
    if (p.term.return_request) {
      handle_return_request(p);
      p.tx.ended = true;
      return;
    }
    if (end) {
      finish_after_end_mark(p, t);
      p.tx.ended = true;
      return;
    }
    put_cursor_back(p);
    terminal_pass(p);
    clock_update(p);
    identify_if_due(p);
  }
}

void type_mode(Program& p) {
  TypeText& t = *p.buf.entry.text;
  bool brk = p.term.tx_state == kTxBreak;
  p.tx.text = &t;
  p.tx.ended = false;
  p.term.kbd_state = kKbdType;

  draw_receive_status(p);
  write_text(p, 18, 1, 0, 7, kNoIntensity, 0, cp(brk ? kBreakModeLine : kTypeModeLine));
  show_type_status(p, t);
  const AttrSet& a = p.disp.type;
  fill_cells(p, 17, 1, 80, a.fg, a.bg, a.bright, a.blink, ' ');
  put_cursor_back(p);

  start_minute_timer(p, p.tim.id_timer, kIdTimerMinutes);
  settle_wait(p);
  send_opening_newline(p);

  auto turning_to_type = [&] { return brk && p.term.type_follows; };
  for (;;) {
    clock_update(p);
    identify_if_due(p);
    terminal_pass(p);
    if (turning_to_type()) break;
    sending_step(p);
    if (p.tx.ended) break;
    if (p.term.return_request) {
      handle_return_request(p);
      break;
    }
    if (turning_to_type()) break;
  }

  send_opening_newline(p);
  if (!turning_to_type()) settle_wait(p);
  // A station-ID request still on row 25 ends with the transmission (the
  // caller redraws the function-key line); left set, it would keep row 25
  // from following the shift keys in receive.
  p.term.id_request_showing = false;
  p.term.kbd_state = kKbdReceive;
  p.tx.text = nullptr;
  p.tx.ended = false;
}

}  // namespace zt
