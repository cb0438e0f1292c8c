// The typing keys. They edit whatever text the text-entry context points
// at (the type buffer, the break buffer or a message port in its editor) and
// show it in the context's window: the cursor row is the window's last row,
// so the newest line is always at the bottom and every finished line scrolls
// up with "<" at its column 80. The text is append-only; the sending side
// takes it from the front.
//
// What is shown depends on the keyboard state: outside a full-screen mode
// (and in print mode, which keeps the type window in view) everything; in
// the message-port editor everything but the marks 5, 6 and 7, which the
// port drawing does not show either (they are stored, and the column
// stays); in any other full-screen mode the keys are stored and nothing is
// drawn.
#include "frame/typing.h"

#include <cstring>

#include "console/input.h"
#include "console/screen.h"
#include "frame/program.h"
#include "frame/status.h"
#include "link/dosio.h"
#include "link/timers.h"

namespace zt {

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr int kSpaceBreakColumn = 65;  // a space from here ends the line
constexpr int kHyphenColumn = 72;      // the last column a line can use

enum class Show { All, AllButSilentMarks, Nothing };

TypeText& current(Program& p) { return *p.buf.entry.text; }

bool editing_port(Program& p) {
  TypingState& s = typing_state(p);
  return s.editing_port >= 0 && p.buf.entry.text == &s.port_text;
}

Show show_policy(Program& p) {
  // Print mode runs in keyboard state 4 but leaves the type window in
  // view, and its passes between printed bytes take the typing keys.
  if (p.term.kbd_state != kKbdFull || p.term.printing) return Show::All;
  return editing_port(p) ? Show::AllButSilentMarks : Show::Nothing;
}

bool silent_mark(uint8_t b) { return b == kMarkEnd || b == kMarkFile || b == kMarkBell; }
bool port_mark(uint8_t b) { return b >= kMarkPort0 && b <= kMarkPort0 + 9; }
bool printable(uint8_t b) { return b >= 32 && b <= 126; }
// A byte that counts as a word end for the sending side.
bool word_mark(uint8_t b) { return b == kMarkDateTime || b == kMarkFile || b == kMarkBell || port_mark(b); }

// Line-table entries, held inside the table.
uint16_t get(const uint16_t* table, const TypeText& t, int line) {
  return line >= 0 && line < t.table_entries ? table[line] : 0;
}
void put(uint16_t* table, const TypeText& t, int line, int value) {
  if (line >= 0 && line < t.table_entries) table[line] = static_cast<uint16_t>(value < 0 ? 0 : value);
}
void add(uint16_t* table, const TypeText& t, int line, int delta) {
  if (line >= 0 && line < t.table_entries) {
    int v = table[line] + delta;
    table[line] = static_cast<uint16_t>(v < 0 ? 0 : v);
  }
}
void less(int& counter) {
  if (counter > 0) --counter;
}

void put_cell(Program& p, int row, int col, uint8_t ch, const AttrSet& set) {
  if (col < 1 || col > 80) return;
  fill_cells(p, row, col, 1, set.fg, set.bg, set.bright, 0, ch);
}

void refuse(Program& p, bool error) {
  if (error) error_tone(p);
  else refusal_tone(p);
  wait_dos_idle(p);
  flush_keys(p);
}

// A key is refused once the text is beyond its limits or ended by Ctrl-E.
// The capacity and table checks cannot trigger with the limits in use; they
// keep a key from ever writing beyond the text or its tables.
bool beyond_limits(const TypeText& t) {
  return t.count > t.char_limit || t.line > t.line_limit || t.end_mark || t.count + 4 > t.capacity ||
         t.line + 1 >= t.table_entries;
}

void store(Program& p, TypeText& t, uint8_t b) {
  if (t.count >= t.capacity) return;
  t.text[t.count++] = b;
  typing_state(p).port_changed = true;
}

void drop_last(Program& p, TypeText& t) {
  t.text[--t.count] = 0;
  typing_state(p).port_changed = true;
}

void scroll_window(Program& p, bool up) {
  const TextEntry& e = p.buf.entry;
  scroll_area(p, up ? 1 : 0, e.window_top, 1, e.window_bottom, 80, 1, p.disp.type.byte());
}

// Draws line n of the text on a row of the window from the line tables, as
// the keys showed it: characters in the type set, marks in the marker set,
// the line-end marker at column 80.
void draw_line(Program& p, int n, int row) {
  TypeText& t = current(p);
  Show s = show_policy(p);
  fill_cells(p, row, 1, 80, p.disp.type.fg, p.disp.type.bg, p.disp.type.bright, 0, ' ');
  int i = get(t.line_start, t, n);
  int col = 1;
  for (; i < t.count; ++i) {
    uint8_t b = t.text[i];
    if (b == kCr || b == kLf) break;
    if (s == Show::AllButSilentMarks && silent_mark(b)) continue;
    bool marker = false;
    uint8_t g = typed_glyph(b, &marker);
    put_cell(p, row, col, g, marker ? p.disp.marker : p.disp.type);
    ++col;
  }
  if (i < t.count) {
    bool crlf = t.text[i] == kCr && i + 1 < t.count && t.text[i + 1] == kLf;
    put_cell(p, row, 80, crlf ? '<' : t.text[i] == kLf ? 'J' : '-', p.disp.type);
  }
}

// After a line was taken back: the window moves down one row, the end
// marker of the line now current goes, and the line that comes into view at
// the top is drawn again (when the text reaches that far up).
void show_line_taken_back(Program& p) {
  TypeText& t = current(p);
  const TextEntry& e = p.buf.entry;
  scroll_window(p, false);
  put_cell(p, t.cursor_row, 80, ' ', p.disp.type);
  int rows = e.window_bottom - e.window_top + 1;
  if (t.line >= rows) draw_line(p, t.line - (rows - 1), e.window_top);
  show_entry_status(p);
}

// Appends CR LF and starts the next line.
void end_line(Program& p) {
  TypeText& t = current(p);
  store(p, t, kCr);
  store(p, t, kLf);
  put(t.line_end_col, t, t.line, t.column);
  ++t.line;
  put(t.line_start, t, t.line, t.count);
  put(t.line_words, t, t.line, 0);
  ++t.pending_lines;
  t.column = 1;
  if (show_policy(p) == Show::Nothing) return;
  show_entry_status(p);
  put_cell(p, t.cursor_row, 80, '<', p.disp.type);
  scroll_window(p, true);
  put_entry_cursor(p);
}

// Takes back the line end that ends the text: the current (empty) line is
// joined to the one before it. The line end is an LF (with the CR before
// it), or a CR alone, which a port read from the file may hold and which
// its drawing also starts a new line for.
void join_lines(Program& p) {
  TypeText& t = current(p);
  if (t.line > 1) --t.line;
  less(t.pending_lines);
  t.column = get(t.line_end_col, t, t.line);
  if (t.column < 1) t.column = 1;
  bool lf = t.text[t.count - 1] == kLf;
  drop_last(p, t);                                                 // the LF, or a lone CR
  if (lf && t.count > 0 && t.text[t.count - 1] == kCr) drop_last(p, t);  // the LF's CR
  if (show_policy(p) != Show::Nothing) show_line_taken_back(p);
}

// The row 17 of the call-list prompts goes blank afterwards (in the ticker's
// colours while the keyboard feeds a transmission).
void blank_row17(Program& p) {
  const AttrSet& a = p.term.kbd_state == kKbdType ? p.disp.type : AttrSet{7, 0, 0, 0};
  fill_cells(p, 17, 1, 80, a.fg, a.bg, a.bright, 0, ' ');
}

void end_call_prompt(Program& p) {
  blank_row17(p);
  cursor_normal(p);
  put_entry_cursor(p);
}

// Alt-A, Alt-R and Alt-C are not for full-screen modes or their own prompts.
bool call_list_allowed(Program& p) {
  if (p.term.kbd_state != kKbdFull && !p.in.line_input_active) return true;
  refusal_tone(p);
  return false;
}

// Asks for a call on row 17; returns false when cancelled.
bool ask_call(Program& p, const char* prompt, int col, char (&call)[12]) {
  std::memset(call, 0, sizeof call);
  write_text(p, 17, 1, p.disp.frame, prompt);
  return line_input(p, call, col, 17, 11) == 0 && call[0] != 0;
}

char upper(uint8_t c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); }
bool call_boundary(uint8_t c) { return c == ' ' || c == kCr || c == kLf; }

}  // namespace

TypingState& typing_state(Program& p) { return p.typing; }

uint8_t typed_glyph(uint8_t b, bool* marker) {
  *marker = true;
  switch (b) {
    case kMarkDateTime: return 15;   // sun
    case kMarkEnd: return 20;        // paragraph sign
    case kMarkFile: return 159;      // florin sign
    case kMarkBell: return 13;       // note
    default: break;
  }
  if (port_mark(b)) return static_cast<uint8_t>('0' + (b - kMarkPort0));
  *marker = false;
  return b;
}

void typing_append(Program& p, uint8_t key) {
  TypeText& t = current(p);
  if (beyond_limits(t)) {
    refuse(p, true);
    return;
  }
  if (!printable(key) && !(key >= kMarkDateTime && key <= kMarkBell) && !port_mark(key)) return;
  Show s = show_policy(p);

  // Automatic line breaks: a space from column 65 ends the line instead of
  // being stored; a word that reaches column 72 is split with a hyphen.
  if (key == ' ' && t.column >= kSpaceBreakColumn) {
    end_line(p);
    return;
  }
  if ((t.column > kHyphenColumn - 1 && key != ' ' && key != '.') || t.column > kHyphenColumn) {
    if (t.column <= kHyphenColumn) {
      store(p, t, '-');
      if (s != Show::Nothing) put_cell(p, t.cursor_row, t.column, '-', p.disp.type);
      ++t.column;
    }
    end_line(p);
  }

  if (key == ' ') {
    ++t.pending_words;
    add(t.line_words, t, t.line, 1);
  }
  store(p, t, key);
  if (printable(key)) {
    if (s != Show::Nothing) put_cell(p, t.cursor_row, t.column, key, p.disp.type);
    ++t.column;
  } else {
    if (word_mark(key)) {
      ++t.pending_words;
      add(t.line_words, t, t.line, 1);
    }
    if (key == kMarkFile) ++t.open_file_marks;
    if (key == kMarkEnd) t.end_mark = true;
    if (!(s == Show::AllButSilentMarks && silent_mark(key))) {
      bool marker = false;
      uint8_t g = typed_glyph(key, &marker);
      if (s != Show::Nothing) put_cell(p, t.cursor_row, t.column, g, p.disp.marker);
      ++t.column;
    }
  }
  if (s != Show::Nothing) show_entry_status(p);
}

void typing_line_end(Program& p, uint8_t) {
  // Enter stores its own CR and then LF, Ctrl-J a CR and then its own LF:
  // the same pair either way.
  if (beyond_limits(current(p))) {
    refuse(p, true);
    return;
  }
  end_line(p);
}

void typing_backspace(Program& p) {
  TypeText& t = current(p);
  // While the keyboard feeds a transmission, a last line end that the
  // sending side is about to take stays.
  if (p.term.kbd_state == kKbdType && t.count > 0 && t.count <= 4 && t.text[t.count - 1] == kLf) {
    refuse(p, false);
    return;
  }
  if (t.count == 0) return;
  uint8_t last = t.text[t.count - 1];
  if (last == kLf || (last == kCr && t.column == 1 && t.line > 1)) {
    join_lines(p);
    return;
  }
  // Within the line. Ctrl-D counts as a word end when typed, so taking it
  // back also takes back its pending word (the described key list leaves it
  // out, which would leave one word pending for ever and let the sending
  // side send unfinished words).
  if (last == ' ' || word_mark(last)) {
    less(t.pending_words);
    add(t.line_words, t, t.line, -1);
  }
  if (last == kMarkFile) less(t.open_file_marks);
  if (last == kMarkEnd) t.end_mark = false;
  drop_last(p, t);
  Show s = show_policy(p);
  bool silent = s == Show::AllButSilentMarks && silent_mark(last);
  if (!silent && t.column > 1) --t.column;
  if (s == Show::Nothing) return;
  if (!silent) put_cell(p, t.cursor_row, t.column, ' ', p.disp.type);
  show_entry_status(p);
}

void typing_delete_line(Program& p) {
  TypeText& t = current(p);
  // "Break mode" here is the break buffer being edited: a message port
  // edited while break mode runs may lose lines like any other port.
  bool last_lf = t.count > 0 && t.text[t.count - 1] == kLf;
  if (p.buf.entry.text == &p.buf.brk || t.open_file_marks > 0 ||
      (p.term.kbd_state == kKbdType && t.count <= 3 && last_lf)) {
    refuse(p, false);
    return;
  }
  Show s = show_policy(p);
  if (t.line > 1) {
    int start = get(t.line_start, t, t.line);
    if (start > t.count) start = t.count;
    int cut = start;
    if (cut > 0 && t.text[cut - 1] == kLf) --cut;
    if (cut > 0 && t.text[cut - 1] == kCr) --cut;
    for (int i = cut; i < t.count; ++i) {
      if (t.text[i] == kMarkEnd) t.end_mark = false;
      if (t.text[i] == kMarkFile) less(t.open_file_marks);
    }
    std::memset(t.text + cut, 0, t.count - cut);
    t.count = cut;
    typing_state(p).port_changed = true;
    int words = get(t.line_words, t, t.line);
    t.pending_words = words > t.pending_words ? 0 : t.pending_words - words;
    put(t.line_words, t, t.line, 0);
    --t.line;
    less(t.pending_lines);
    t.column = get(t.line_end_col, t, t.line);
    if (t.column < 1) t.column = 1;
    if (s != Show::Nothing) show_line_taken_back(p);
    return;
  }
  // The first line: the whole text goes.
  if (s != Show::Nothing)
    fill_cells(p, t.cursor_row, 1, 80, p.disp.type.fg, p.disp.type.bg, p.disp.type.bright, 0, ' ');
  refusal_tone(p);
  t.end_mark = false;
  p.term.return_request = false;
  std::memset(t.text, 0, t.count);
  t.count = 0;
  t.pending_words = 0;
  t.pending_lines = 0;
  put(t.line_words, t, t.line, 0);
  t.column = 1;
  typing_state(p).port_changed = true;
  if (s != Show::Nothing) show_entry_status(p);
  wait_dos_idle(p);
  flush_keys(p);
}

void show_entry_status(Program& p) {
  show_type_fields(p);
  put_entry_cursor(p);
}

void put_entry_cursor(Program& p) {
  const TypeText& t = *p.buf.entry.text;
  set_cursor(p, t.cursor_row, t.column > 80 ? 80 : t.column);
}

void reset_type_text(TypeText& t) {
  if (t.text) std::memset(t.text, 0, t.capacity);
  for (int i = 0; i < t.table_entries; ++i) t.line_start[i] = t.line_words[i] = t.line_end_col[i] = 0;
  t.count = 0;
  t.line = 1;
  t.column = 1;
  t.pending_words = 0;
  t.pending_lines = 0;
  t.end_mark = false;
  t.open_file_marks = 0;
}

void clear_type_buffer(Program& p) {
  // Departure: the text shown in the type window is the one emptied, so
  // in break mode the break buffer (row 18 counts it as the type buffer
  // then). Emptying the type buffer itself, which break mode keeps aside
  // with its window, left that window to come back showing text the
  // buffer no longer held, and the break text on with no window showing it.
  reset_type_text(*p.buf.entry.text);
  p.term.return_request = false;
}

// ---------------------------------------------------------------------------
// The call list in message port 1: calls separated by a blank, lines ended
// by CR LF. These change the port in memory only.

void call_list_add(Program& p) {
  if (!call_list_allowed(p)) return;
  char call[12];
  if (ask_call(p, "CALL SIGN TO -ADD- TO MSG PORT #1:                                              ", 36, call)) {
    PortRecord& port = p.buf.ports[1];
    int length = port.length();
    uint8_t* text = port.text();
    int last_line = 0;
    while (last_line < length && text[length - 1 - last_line] != kCr && text[length - 1 - last_line] != kLf)
      ++last_line;
    bool new_line = last_line > 62;
    int call_len = static_cast<int>(std::strlen(call));
    int grown = length + (new_line ? 2 : 0) + call_len + 1;
    if (grown > kPortText) {
      // The port cannot grow beyond its record: the call is refused and the
      // list stays as it was.
      error_tone(p);
    } else {
      if (new_line) {
        text[length++] = kCr;
        text[length++] = kLf;
      }
      std::memcpy(text + length, call, call_len);
      length += call_len;
      text[length++] = ' ';
      port.set_length(static_cast<uint16_t>(length));
    }
  }
  end_call_prompt(p);
}

void call_list_remove(Program& p) {
  if (!call_list_allowed(p)) return;
  char call[12];
  if (ask_call(p, "CALL SIGN TO -REMOVE- FROM MSG PORT #1:                                         ", 41, call)) {
    PortRecord& port = p.buf.ports[1];
    int length = port.length();
    uint8_t* text = port.text();
    int n = static_cast<int>(std::strlen(call));
    int found = -1;
    // Only a whole call matches (the letters compared without regard to
    // case): a call that is part of a longer one is not touched, so removing
    // one station never cuts the call of another.
    for (int i = 0; i + n <= length && found < 0; ++i) {
      if (i > 0 && !call_boundary(text[i - 1])) continue;
      if (i + n < length && !call_boundary(text[i + n])) continue;
      int k = 0;
      while (k < n && upper(text[i + k]) == upper(static_cast<uint8_t>(call[k]))) ++k;
      if (k == n) found = i;
    }
    if (found >= 0) {
      // The call and the blank after it; a line end after it stays whole.
      int cut = n + (found + n < length && text[found + n] == ' ' ? 1 : 0);
      std::memmove(text + found, text + found + cut, length - found - cut);
      port.set_length(static_cast<uint16_t>(length - cut));
    } else {
      refusal_tone(p);
      blank_row17(p);
      write_text(p, 17, 12, 7, 4, 1, 0, "CALL SIGN ENTERED FOR REMOVAL FROM MSG PORT #1 NOT FOUND");
      key_wait(p);
    }
  }
  end_call_prompt(p);
}

void call_list_clear(Program& p) {
  if (!call_list_allowed(p)) return;
  write_text(p, 17, 1, p.disp.frame, "                  DO YOU WANT TO CLEAR MESSAGE PORT #1? (Y/N)                   ");
  if (yes_no(p, 17, 62) == 1) p.buf.ports[1].set_length(0);
  end_call_prompt(p);
}

}  // namespace zt
