// The fill: its start and end lines asked on row 17 (F7) with the digit
// fields, and where its start line begins in the pix buffer.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/input.h"
#include "console/screen.h"
#include "frame/program.h"
#include "frame/status.h"
#include "frame/typing.h"
#include "link/dosio.h"
#include "link/timers.h"
#include "platform/keyboard.h"
#include "transmit/pix.h"

namespace zt {

namespace {

constexpr uint8_t kBackspace = 8, kEnter = 13, kEsc = 27;
constexpr uint8_t kScanDelete = 0x53;
constexpr int kDigits = 4;
constexpr int kRow = 17;

// A label on row 17 in the frame set, blank-padded to the whole row.
void row17_label(Program& p, const char* text) {
  char row[81];
  std::snprintf(row, sizeof row, "%-80s", text);
  write_text(p, kRow, 1, p.disp.frame, row);
}

void refuse_key(Program& p) {
  refusal_tone(p);
  flush_keys(p);
}

// Returns the number in a digit field.
int field_number(const char* digits) { return std::atoi(digits); }

// Cancels the fill: both lines 0, the title's fill note gone, row 17 and
// the cursor back.
int cancel_fill(Program& p) {
  PixState& x = p.pix;
  x.start_digits[0] = x.end_digits[0] = 0;
  x.fill_start = x.fill_end = 0;
  draw_pix_fields(p);
  save_row(p, 1, kRow);
  put_entry_cursor(p);
  return 1;
}

}  // namespace

int fill_line_field(Program& p, int row, char* digits) {
  const int first = p.pix.field_column;
  int length = static_cast<int>(std::strlen(digits));
  // Text already in the buffer counts as typed, so the caller empties it for a fresh field; more
  // than four digits are cut.
  if (length > kDigits) digits[length = kDigits] = 0;
  high_tone(p);
  for (;;) {
    KeyPress k = key_wait_at(p, row, first + length);
    uint8_t c = k.ch;
    if (k.extended) {
      if (k.scan != kScanDelete) {
        refuse_key(p);
        continue;
      }
      c = kBackspace;
    }
    if (c == kEnter) return length == 0 ? 27 : 0;
    if (c == kBackspace) {
      if (length > 0) {
        digits[--length] = 0;
        write_text(p, row, first + length, p.disp.frame, " ");
      }
      continue;
    }
    if (length == kDigits) {
      refuse_key(p);  // Esc included: a full field only takes Enter and Backspace
      continue;
    }
    if (c == kEsc) return 27;
    if (c >= '0' && c <= '9') {
      digits[length++] = static_cast<char>(c);
      digits[length] = 0;
      write_text(p, row, first, p.disp.frame, digits);
    }
  }
}

int enter_fill_lines(Program& p) {
  PixState& x = p.pix;
  save_row(p, 4, kRow);
  for (;;) {
    x.fill_start = x.fill_end = 0;
    row17_label(p, "INPUT FILL START LINE:");
    x.start_digits[0] = x.end_digits[0] = 0;
    x.field_column = 25;
    if (fill_line_field(p, kRow, x.start_digits) == 27) return cancel_fill(p);
    int start = field_number(x.start_digits);
    if (start == 0) start = 1;
    x.fill_start = start;

    row17_label(p, "INPUT FILL END LINE:");
    x.field_column = 23;
    if (fill_line_field(p, kRow, x.end_digits) == 27) return cancel_fill(p);
    int end = field_number(x.end_digits);
    // Equal lines are refused too: 5 and 5 starts again with the start line.
    if (end <= start) {
      refusal_tone(p);
      continue;
    }
    char question[96];
    std::snprintf(question, sizeof question,
                  " FILL START LINE:%4d  ---  END LINE:%4d  ****  IS THIS INPUT CORRECT? (Y/N/E) ", start, end);
    write_text(p, kRow, 1, p.disp.frame, question);
    high_tone(p);
    for (;;) {
      KeyPress k = key_wait(p);
      if (k.extended) continue;
      if (k.ch == 'Y' || k.ch == 'y') {
        x.fill_end = end + 1;
        save_row(p, 1, kRow);
        put_entry_cursor(p);
        return 0;
      }
      if (k.ch == kEsc) return cancel_fill(p);
      if (k.ch == 'N' || k.ch == 'n') break;
    }
  }
}

void find_fill_start(Program& p) {
  PixState& x = p.pix;
  if (x.fill_start < 2) {
    x.fill_start = 1;
    x.fill_offset = 0;
    return;
  }
  const uint8_t* text = p.buf.pix.get();
  const unsigned length = p.buf.pix_length;
  unsigned at = 0;
  while (at < length && text[at] < 32) ++at;
  long line = 1;
  for (; at < length; ++at) {
    // A page break raises the count but does not end the search; the fill begins just after an LF.
    if (text[at] == '~') {
      line += 10;
    } else if (text[at] == '\n' && ++line >= x.fill_start) {
      x.fill_offset = static_cast<uint16_t>(at + 1);
      return;
    }
  }
  // Past the end on purpose, so that send_fill refuses it; the pix limit of 65,500 bytes keeps the
  // sum within 16 bits.
  x.fill_offset = static_cast<uint16_t>(length + 1);
}

}  // namespace zt
