// The message-port editor. It points the text-entry context at the port
// (its own TypeText in the typing state, over the port's text bytes), draws
// the port as it is, then lets the terminal loop's passes feed the typing
// keys until Esc. The count is the port's new length; a changed port 1-9 may
// be written back to its record.
#include "transmit/msgports.h"

#include <cstdio>

#include "console/input.h"
#include "console/screen.h"
#include "frame/program.h"
#include "frame/receive.h"
#include "frame/status.h"
#include "frame/terminal.h"
#include "frame/typing.h"
#include "link/dosio.h"
#include "link/timers.h"
#include "transmit/msgport_file.h"

namespace zt {

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kBitsLf = 0x01;  // line-end bits of the drawing
constexpr uint8_t kBitsCr = 0x0A;

constexpr int kEditTop = 3, kEditBottom = 8, kEditStatusRow = 2;

void put_cell(Program& p, int row, int col, uint8_t ch, const AttrSet& set) {
  if (row < 1 || col < 1 || col > 80) return;  // a long line goes on unseen
  fill_cells(p, row, col, 1, set.fg, set.bg, set.bright, 0, ch);
}

void set_entry(uint16_t* table, const TypeText& t, int line, int value) {
  if (line >= 0 && line < t.table_entries) table[line] = static_cast<uint16_t>(value);
}

void count_word(TypeText& t) {
  ++t.pending_words;
  if (t.line >= 0 && t.line < t.table_entries) ++t.line_words[t.line];
}

// Points the port's TypeText at port n's text with the editor's limits and
// empty tables; the port's bytes stay as they are.
void open_port_text(Program& p, int n) {
  TypingState& s = typing_state(p);
  TypeText& t = s.port_text;
  t.text = p.buf.ports[n].text();
  t.capacity = kPortText;
  t.char_limit = kPortEditCharLimit;
  t.line_limit = kPortEditLineLimit;
  t.table_entries = kPortTableEntries;
  s.port_start.fill(0);
  s.port_words.fill(0);
  s.port_end.fill(0);
  t.line_start = s.port_start.data();
  t.line_words = s.port_words.data();
  t.line_end_col = s.port_end.data();
  t.count = 0;
  t.line = 1;
  t.column = 1;
  t.cursor_row = kEditBottom;
  t.pending_words = 0;
  t.pending_lines = 0;
  t.end_mark = false;
  t.open_file_marks = 0;
  s.draw_cr_pending = false;
  s.draw_lf_seen = false;
  s.draw_line_end_bits = 0;
  s.editing_port = n;
  s.port_changed = false;
  p.buf.entry = TextEntry{&t, kEditTop, kEditBottom, kEditStatusRow};
}

// One pass of the terminal loop; returns true when the key it read was Esc
// (the pass leaves the key it read in the terminal state).
bool pass_took_esc(Program& p) {
  p.term.key = 0;
  p.term.extended = false;
  terminal_pass(p);
  return !p.term.extended && p.term.key == kEsc;
}

// Asks whether to save; returns true for Y or y, false for N, n or Esc.
bool ask_save(Program& p) {
  refusal_tone(p);
  write_text(p, 9, 1, 7, 6, 1, 0, " *******  DO YOU WANT THE ABOVE CHANGES SAVED TO DISK  (Y/N/<ESC>)  | | ******* ");
  cursor_block(p);
  bool answer = false;
  for (;;) {
    KeyPress k = key_wait_at(p, 9, 70);
    if (k.extended) continue;
    if (k.ch == 'Y' || k.ch == 'y') { answer = true; break; }
    if (k.ch == 'N' || k.ch == 'n' || k.ch == kEsc) break;
  }
  cursor_normal(p);
  set_cursor(p, 26, 82);
  return answer;
}

void save_port(Program& p, int n) {
  wait_dos_idle(p);
  if (save_message_port(p, n)) return;
  // The file has gone since start-up: it is not created here, the change
  // stays in memory.
  write_text(p, 3, 1, p.disp.frame, "****************** ERROR TRYING TO OPEN MESSAGE PORT DISKFILE ******************");
  write_text(p, 4, 1, p.disp.frame, "                    -----  PRESS ANY KEY TO CONTINUE  -----                     ");
  key_wait(p);
}

}  // namespace

void draw_port_char(Program& p, uint8_t b) {
  TypingState& s = typing_state(p);
  TypeText& t = *p.buf.entry.text;
  const TextEntry& e = p.buf.entry;
  const int row = t.cursor_row;
  auto scroll = [&] { scroll_area(p, 1, e.window_top, 1, e.window_bottom, 80, 1, p.disp.type.byte()); };
  // The byte's offset is the count (the caller counts it after drawing).
  // Each new line's start is recorded as the offset after its line end
  // (after the LF of a CR LF pair): recording the line end's own offset, or
  // nothing at a CR, would leave the line tables pointing at the wrong
  // places, and Backspace and Ctrl-Y redraw and cut lines by them.
  auto new_line = [&] {
    set_entry(t.line_end_col, t, t.line, t.column);
    ++t.line;
    ++t.pending_lines;
    set_entry(t.line_start, t, t.line, t.count + 1);
    set_entry(t.line_words, t, t.line, 0);
  };

  if (b == kLf) {
    s.draw_line_end_bits |= kBitsLf;
    s.draw_lf_seen = true;
    if (!s.draw_cr_pending) {
      new_line();
      scroll();
      s.draw_line_end_bits &= kBitsLf;
    } else {
      // The LF of a CR LF pair: the line the CR began starts after it.
      set_entry(t.line_start, t, t.line, t.count + 1);
    }
    if (row - 1 >= e.window_top) {
      if (s.draw_line_end_bits == kBitsLf) put_cell(p, row - 1, 80, 'J', p.disp.type);
      else if (s.draw_line_end_bits == (kBitsLf | kBitsCr)) put_cell(p, row - 1, 80, '<', p.disp.type);
    }
    t.column = 1;
    s.draw_cr_pending = false;
    s.draw_line_end_bits = 0;
    return;
  }
  if (b == kCr) {
    s.draw_line_end_bits |= kBitsCr;
    if (s.draw_lf_seen) {
      s.draw_line_end_bits &= kBitsCr;
      s.draw_lf_seen = false;
    }
    if (s.draw_cr_pending) return;
    new_line();
    put_cell(p, row, 80, '-', p.disp.type);
    scroll();
    t.column = 1;
    s.draw_cr_pending = true;
    s.draw_lf_seen = false;
    return;
  }
  if (b == kMarkDateTime || (b >= kMarkPort0 && b <= kMarkPort0 + 9)) {
    bool marker = false;
    uint8_t g = typed_glyph(b, &marker);
    put_cell(p, row, t.column, g, b == kMarkDateTime ? p.disp.type : p.disp.marker);
    ++t.column;
    count_word(t);
    // A drawn port digit ends a CR's row state as any drawn character does
    // (otherwise an LF after it would leave the digit to be overwritten).
    s.draw_cr_pending = false;
    s.draw_line_end_bits = 0;
    return;
  }
  if (b >= 32 && b <= 126) {
    put_cell(p, row, t.column, b, p.disp.type);
    ++t.column;
    if (b == ' ') count_word(t);
    s.draw_cr_pending = false;
    s.draw_line_end_bits = 0;
    return;
  }
  // The marks 5, 6 and 7 are not drawn and the column stays; 6 and 7 still
  // count as word ends of the line.
  if (b == kMarkFile || b == kMarkBell) count_word(t);
}

void message_port_editor(Program& p, int n) {
  if (n < 0 || n >= kPortCount) return;
  PortRecord& port = p.buf.ports[n];
  clear_top_block(p, false);
  // The break buffer is the one to go back to whenever break mode is
  // running, also while it sends a port (transmit state 5), so the editor
  // remembers which text it took the context from rather than reading the
  // transmit state alone.
  bool from_break = break_mode_running(p);
  open_port_text(p, n);
  TypeText& t = typing_state(p).port_text;
  int saved_kbd = p.term.kbd_state;

  char title[96];
  std::snprintf(title, sizeof title,
                "** PORT BUFF:        ***  MESSAGE  PORT# %c EDIT  MODE  **** ROW -    COL -    **", '0' + n);
  write_text(p, 2, 1, p.disp.port_editor, title);
  write_text(p, 9, 1, p.disp.port_editor,
             "   MAKE NECESSARY CHANGES IN ABOVE MSG PORT --- PRESS <ESC> KEY WHEN FINISHED   ");
  show_entry_status(p);

  int length = port.length();
  for (int i = 0; i < length; ++i) {
    terminal_receive_step(p);
    draw_port_char(p, t.text[i]);
    ++t.count;
  }
  show_entry_status(p);

  for (;;) {
    clock_update(p);
    terminal_receive_step(p);
    if (pass_took_esc(p)) break;
  }

  port.set_length(static_cast<uint16_t>(t.count));
  if (n != 0 && typing_state(p).port_changed && ask_save(p)) save_port(p, n);

  TypeText* back = from_break ? &p.buf.brk : &p.buf.type;
  back->cursor_row = 24;
  p.buf.entry = TextEntry{back, 19, 24, 18};
  p.term.return_request = false;
  p.term.return_presses = 0;
  p.term.kbd_state = saved_kbd;
  typing_state(p).port_changed = false;
  typing_state(p).editing_port = -1;
}

void port_number_prompt(Program& p) {
  const AttrSet& frame = p.disp.frame;
  clear_upper_area(p);
  write_text(p, 4, 17, frame, "       ENTER MESSAGE PORT NUMBER:   | |       ");
  write_text(p, 5, 16, frame, " USE KEYBOARD NUMERIC KEYS - NOT - KEYPAD KEYS  ");
  write_text(p, 7, 17, frame, "                ABORT - <ESC>                   ");
  high_tone(p);
  for (;;) {
    KeyPress k = key_wait_at(p, 4, 54);
    if (k.extended) continue;
    if (k.ch == kEsc) return;
    if (k.ch >= '0' && k.ch <= '9') {
      char digit[2] = {static_cast<char>(k.ch), 0};
      write_text(p, 4, 54, frame, digit);
      message_port_editor(p, k.ch - '0');
      return;
    }
  }
}

}  // namespace zt
