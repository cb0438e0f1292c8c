// The operator's questions. Each wait runs one receive step per pass (the
// terminal receive step with the clock outside the pix editor, the
// receive-path step inside it) so that reception never stops while the
// operator answers.
#include "console/input.h"

#include <cstring>

#include "console/screen.h"
#include "frame/program.h"
#include "frame/receive.h"
#include "frame/status.h"
#include "frame/typing.h"
#include "link/dosio.h"
#include "link/timers.h"

namespace zt {

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kScanDelete = 0x53;

void clock_and_receive(Program& p) {
  clock_update(p);
  terminal_receive_step(p);
}

// One receive step as the in-editor flag chooses it.
void receive_step(Program& p) {
  if (!p.in.in_editor) clock_and_receive(p);
  else receive_path_step(p);
}

// The prompts' key wait: a step, the cursor put back at row, col (row 0:
// left where it is; the step may move it), then a look at the keyboard,
// which idles when no key is there. Returns the key.
KeyPress next_key(Program& p, void (*step)(Program&), int row, int col) {
  for (;;) {
    step(p);
    if (row) set_cursor(p, row, col);
    if (key_waiting(p)) return read_key(p);
  }
}

// A refused key: the tone, then every key typed ahead is dropped.
void refuse(Program& p) {
  refusal_tone(p);
  wait_dos_idle(p);
  flush_keys(p);
}

void drop_typed_ahead(Program& p) {
  wait_dos_idle(p);
  flush_keys(p);
}

// Returns the field's length, at most limit.
int field_length(const char* field, int limit) {
  int n = 0;
  while (n < limit && field[n]) ++n;
  return n;
}

// Removes leading and trailing blanks in place.
void trim(char* field) {
  char* start = field;
  while (*start == ' ') ++start;
  if (start != field) std::memmove(field, start, std::strlen(start) + 1);
  size_t n = std::strlen(field);
  while (n > 0 && field[n - 1] == ' ') field[--n] = 0;
}

int leave(Program& p, int result) {
  cursor_normal(p);
  put_entry_cursor(p);
  p.in.line_input_active = false;
  return result;
}

}  // namespace

int line_input(Program& p, char* field, int first_col, int row, int limit) {
  p.in.line_input_active = true;
  int length = field_length(field, limit);
  field[length] = 0;
  int cursor_col = first_col + length;
  cursor_block(p);
  set_cursor(p, row, cursor_col);
  high_tone(p);

  for (;;) {
    KeyPress k = next_key(p, receive_step, row, cursor_col);
    uint8_t c = k.ch;
    if (k.extended) {
      if (k.scan != kScanDelete) {
        refuse(p);
        continue;
      }
      c = kBackspace;
    }
    if (c == kEsc) {
      // An untouched preset of three or more characters survives Esc.
      if (p.in.edited || length < 3) std::memset(field, 0, limit);
      drop_typed_ahead(p);
      return leave(p, 27);
    }
    if (length == limit && c != kEnter && c != kBackspace) {
      refuse(p);
      continue;
    }
    if (c >= 32 && c <= 127) {
      field[length++] = static_cast<char>(c);
      field[length] = 0;
      ++cursor_col;
      p.in.edited = true;
      write_text(p, row, first_col, p.disp.frame, field);
      continue;  // keys typed ahead stay in the keyboard buffer
    }
    if (c == kBackspace) {
      if (cursor_col > first_col) {
        --cursor_col;
        field[--length] = 0;
        p.in.edited = true;
        write_text(p, row, cursor_col, p.disp.frame, " ");
        set_cursor(p, row, cursor_col);
        drop_typed_ahead(p);
      }
      continue;
    }
    if (c == kEnter) break;
    // Other control codes (and codes above 127) are ignored silently.
  }

  if (length == 0) return leave(p, 27);
  trim(field);
  drop_typed_ahead(p);
  return leave(p, 0);
}

int yes_no(Program& p, int row, int col) {
  high_tone(p);
  for (;;) {
    KeyPress k = next_key(p, receive_step, row, col);
    if (k.is_char('Y') || k.is_char('y')) return 1;
    if (k.is_char('N') || k.is_char('n')) return 0;
  }
}

// Departure: the key wait, too, runs only the receive-path step while the
// editor's screen is up (the in-editor flag), as the line input does: the
// clock and the receive window would otherwise be drawn over the editor's
// title line and window by the notices of the dialogues it shares.
KeyPress key_wait(Program& p) { return next_key(p, receive_step, 0, 0); }

KeyPress key_wait_at(Program& p, int row, int col) { return next_key(p, receive_step, row, col); }

KeyPress key_wait_unseen(Program& p) { return next_key(p, receive_path_step, 0, 0); }

void row17_notice(Program& p, const char* text, int fg, int bg, int intensity, bool error, bool quiet) {
  save_row(p, 4, 17);
  write_text(p, 17, 1, fg, bg, intensity, 0, text);
  if (error) error_tone(p);
  else refusal_tone(p);
  if (quiet) read_key(p);
  else key_wait(p);
  save_row(p, 1, 17);
  cursor_normal(p);
  put_entry_cursor(p);
}

}  // namespace zt
