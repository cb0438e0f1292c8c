/*
 * Turns 1-based rows and columns into offsets in the active text page and writes character and
 * attribute bytes there. The text, fill and attribute routines find their first cell, stop at the
 * end of the page and write between burst_begin and burst_end, which act only in snow mode.
 * Attributes are either merged field by field into the old byte or replaced whole. The saved row
 * and the two saved windows each have a single buffer, so a save must be restored before the next
 * one of its kind.
 */
#include "console/screen.h"

#include <cstring>

#include "frame/program.h"
#include "frame/startup.h"
#include "link/timers.h"

namespace zt {

namespace {

constexpr int kCols = 80;

uint8_t* page(Program& p) { return p.pf.video.page(p.pf.video.active_page()); }

// Returns the cell of (row, column), or null off the page. Callers pass
// positions on the screen; a stray one writes nothing rather than into the
// memory beyond the page.
uint8_t* cell(Program& p, int row, int col) {
  // Two bytes a cell: row 17, column 1 gives (16 * 80 + 0) * 2 = 2560. Only the page is checked,
  // not the column, so column 81 of a row is column 1 of the next.
  int offset = ((row - 1) * kCols + (col - 1)) * 2;
  if (offset < 0 || offset > VideoAdapter::kPageBytes - 2) return nullptr;
  return page(p) + offset;
}

// Returns how many of count cells from c lie on the page.
int on_page(Program& p, const uint8_t* c, int count) {
  if (!c) return 0;
  int room = static_cast<int>((page(p) + VideoAdapter::kPageBytes - c) / 2);
  return count < room ? count : room;
}

// Snow mode: wait for the start of a vertical retrace, then blank the
// display for the burst of writes that follows.
void burst_begin(Program& p) {
  if (p.disp.snow != 1) return;
  VideoAdapter& v = p.pf.video;
  for (;;) {
    // Lets a retrace already under way run out, so that the burst gets a whole one.
    while (v.in(0x3DA) & kStatusVerticalRetrace) {}
    while (!(v.in(0x3DA) & kStatusDisplayDisabled)) {}
    bool horizontal = false;
    // The display is also disabled during each short horizontal retrace. If it comes back within
    // six reads it was one of those, and the wait starts over.
    for (int i = 0; i < 6; ++i) {
      if (!(v.in(0x3DA) & kStatusDisplayDisabled)) { horizontal = true; break; }
    }
    if (!horizontal) break;
  }
  // Mode 0x21 has the video bit clear; burst_end sets that bit again in the remembered value.
  p.scr.remembered_mode = 0x21;
  v.out(0x3D8, 0x21);
}

void burst_end(Program& p) {
  if (p.disp.snow != 1) return;
  p.pf.video.out(0x3D8, p.scr.remembered_mode | kModeVideoOn);
}

// Merges the given fields into the cell's attribute; blink has no keep value and is written each
// time. With keep_int_zero an intensity of 0 keeps the bit, so black on light grey (0 on 7) over
// 0x0F gives 0x78, dark grey; kNoIntensity (2) has its low bit clear and gives 0x70.
void put_fields(uint8_t* c, int fg, int bg, int intensity, bool keep_int_zero, int blink) {
  uint8_t a = c[1];
  if (fg != kKeep) a = (a & ~0x07) | (fg & 7);
  bool keep_int = keep_int_zero ? intensity == 0 : intensity == kKeep;
  if (!keep_int) a = (a & ~0x08) | ((intensity & 1) << 3);
  if (bg != kKeep) a = (a & ~0x70) | ((bg & 7) << 4);
  a = (a & ~0x80) | ((blink & 1) << 7);
  c[1] = a;
}

// Builds a whole attribute, so kKeep does not work here: 99 & 7 would be colour 3.
uint8_t attr_byte(int fg, int bg, int intensity, int blink) {
  return static_cast<uint8_t>((fg & 7) | ((intensity & 1) << 3) | ((bg & 7) << 4) | ((blink & 1) << 7));
}

// Copies cells between the screen and a buffer in bursts of at most 300.
void copy_cells(Program& p, int first_row, int first_col, int last_row, int last_col, uint8_t* buffer, bool save) {
  uint8_t* start = cell(p, first_row, first_col);
  // The cells form one run in reading order, not a rectangle. Rows 2-15 at full width are 13 * 80
  // + 79 + 1 = 1120 cells, in snow mode bursts of 300, 300, 300 and 220.
  int count = on_page(p, start, ((last_row - first_row) * kCols + (last_col - first_col)) + 1);
  for (int done = 0; done < count;) {
    int n = p.disp.snow == 1 ? std::min(300, count - done) : count - done;
    burst_begin(p);
    if (save) std::memcpy(buffer + done * 2, start + done * 2, n * 2);
    else std::memcpy(start + done * 2, buffer + done * 2, n * 2);
    burst_end(p);
    done += n;
  }
}

// The nest flag is 1 while the buffer holds a saved window; a second save would overwrite those
// cells, and a restore without a save would draw stale ones.
void window_guard(Program& p, int& nest, int mode, int first_row, int last_row, uint8_t* buffer) {
  if ((mode == 0 && nest != 0) || (mode != 0 && nest == 0)) {
    refusal_tone(p);
    exit_procedure(p);
  }
  copy_cells(p, first_row, 1, last_row, kCols, buffer, mode == 0);
  nest = mode == 0 ? 1 : 0;
}

}  // namespace

void write_text(Program& p, int row, int col, int fg, int bg, int intensity, int blink, const char* text) {
  uint8_t* c = cell(p, row, col);
  if (!c) return;
  burst_begin(p);
  uint8_t* end = page(p) + VideoAdapter::kPageBytes;
  // Text that passes column 80 runs on into the next row; only the NUL or the page end stops it.
  for (const unsigned char* t = reinterpret_cast<const unsigned char*>(text); *t && c < end; ++t, c += 2) {
    c[0] = *t;
    put_fields(c, fg, bg, intensity, true, blink);
  }
  burst_end(p);
}

// Departure: a set whose intensity is 0 (the monochrome heading, frame and
// port-editor sets, the colour notice and server sets) writes the bit
// clear, not kept: written over a bright cell, its text came out dark grey
// instead of in the set's colours.
void write_text(Program& p, int row, int col, const AttrSet& set, const char* text) {
  write_text(p, row, col, set.fg, set.bg, set.bright ? 1 : kNoIntensity, set.blink, text);
}

int write_editor_row(Program& p, int row, int col, int fg, int bg, int intensity, int blink, const char* text) {
  return write_editor_row(p, row, col, fg, bg, intensity, blink, reinterpret_cast<const uint8_t*>(text),
                          static_cast<int>(std::strlen(text)));
}

int write_editor_row(Program& p, int row, int col, int fg, int bg, int intensity, int blink, const uint8_t* text,
                     int length) {
  uint8_t* c = cell(p, row, col);
  int room = on_page(p, c, 79);
  burst_begin(p);
  int n = 0;
  for (; n < length; ++n, c += 2) {
    // Tested before room, which is also 79 on a full page: a longer text must return 80, while one
    // of exactly 79 ends the loop and returns 79.
    if (n == 79) {
      n = 80;
      break;
    }
    if (n == room) break;
    c[0] = text[n];
    if (p.scr.editor_block_mode && (text[n] == 0x10 || text[n] == 0x11)) put_fields(c, bg, fg, intensity, true, blink);
    else put_fields(c, fg, bg, intensity, true, blink);
  }
  burst_end(p);
  return n;
}

void fill_cells(Program& p, int row, int col, int count, int fg, int bg, int intensity, int blink, uint8_t ch) {
  uint8_t* c = cell(p, row, col);
  count = on_page(p, c, count);
  burst_begin(p);
  for (int i = 0; i < count; ++i, c += 2) {
    c[0] = ch;
    // Unlike the text routines, intensity 0 clears the bit here and kKeep keeps it.
    put_fields(c, fg, bg, intensity, false, blink);
  }
  burst_end(p);
}

void set_attributes(Program& p, int row, int col, int count, int fg, int bg, int intensity, int blink) {
  uint8_t* c = cell(p, row, col);
  count = on_page(p, c, count);
  burst_begin(p);
  for (int i = 0; i < count; ++i, c += 2) {
    bool swap = p.scr.editor_block_mode && (c[0] == 0x10 || c[0] == 0x11);
    c[1] = swap ? attr_byte(bg, fg, intensity, blink) : attr_byte(fg, bg, intensity, blink);
  }
  burst_end(p);
}

void clear_range(Program& p, int row1, int col1, int row2, int col2, int fg, int bg, int intensity, uint8_t ch) {
  uint8_t a = attr_byte(fg, bg, intensity, 0);
  uint8_t* start = cell(p, row1, col1);
  int count = on_page(p, start, (row2 - row1) * kCols + (col2 - col1) + 1);
  for (int done = 0; done < count;) {
    int n = p.disp.snow == 1 ? std::min(300, count - done) : count - done;
    burst_begin(p);
    // Columns bound only the first and last rows; the rows between are cleared at full width.
    for (int i = done; i < done + n; ++i) start[i * 2] = ch, start[i * 2 + 1] = a;
    burst_end(p);
    done += n;
  }
}

void clear_screen_cells(Program& p, int fg, int bg, int intensity, uint8_t ch) {
  clear_range(p, 1, 1, 25, 80, fg, bg, intensity, ch);
}

void save_row(Program& p, int mode, int row) {
  if (row < 1 || row > 25) return;
  burst_begin(p);
  if (mode == 4) std::memcpy(p.scr.row_save, cell(p, row, 1), 160);
  else std::memcpy(cell(p, row, 1), p.scr.row_save, 160);
  burst_end(p);
}

void copy_row_out(Program& p, int row, uint8_t (&cells)[160]) {
  if (row < 1 || row > 25) return;
  std::memcpy(cells, cell(p, row, 1), sizeof cells);
}

void copy_row_in(Program& p, int row, const uint8_t (&cells)[160]) {
  if (row < 1 || row > 25) return;
  burst_begin(p);
  std::memcpy(cell(p, row, 1), cells, sizeof cells);
  burst_end(p);
}

void shift_sent_row(Program& p) {
  burst_begin(p);
  // The ranges overlap, hence memmove. Column 80 keeps its old cell.
  std::memmove(cell(p, 17, 1), cell(p, 17, 2), 79 * 2);
  burst_end(p);
}

void type_window(Program& p, int mode) {
  window_guard(p, p.scr.swindow_nest, mode, 19, 24, p.buf.swindow.get());
}

void recv_window(Program& p, int mode) {
  window_guard(p, p.scr.lwindow_nest, mode, 2, 15, p.buf.lwindow.get());
}

void scroll_area(Program& p, int direction, int top, int left, int bottom, int right, int lines, uint8_t attr) {
  // The adapter's scroll takes positions counted from 0.
  p.pf.video.scroll(direction == 1, top - 1, left - 1, bottom - 1, right - 1, lines, attr);
}

void set_border(Program& p, int colour) { p.pf.video.set_border(static_cast<uint8_t>(colour)); }

uint8_t cell_char(const Program& p, int row, int col) {
  return p.pf.video.page(p.pf.video.active_page())[((row - 1) * kCols + (col - 1)) * 2];
}

uint8_t cell_attr(const Program& p, int row, int col) {
  // The attribute follows its character: row 2, column 1 has them at offsets 160 and 161.
  return p.pf.video.page(p.pf.video.active_page())[((row - 1) * kCols + (col - 1)) * 2 + 1];
}

}  // namespace zt
