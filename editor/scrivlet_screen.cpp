/*
 * Paints a full-screen text editor from its text model and redraws as little as it can after that.
 * draw_editor_screen() resets p.ed.shown and paints everything; refresh_editor_screen() then
 * replays the noted scrolls, redraws dirty rows and rewrites the status fields that differ from
 * p.ed.shown. Code that draws such a field must store its value there too. The message box covers
 * window rows without telling the model, so window_dirty must be set before the next refresh.
 */
#include "editor/scrivlet_screen.h"

#include <cstdio>
#include <cstring>

#include "console/screen.h"
#include "frame/program.h"
#include "link/dosio.h"

namespace zt {

namespace {

const char* const kTitle =
    "╞═════════════════╡ SCRIVLET ╞════════════╡ FILE: ═════════════════════════════╡";
// show_fields() fills the gaps at fixed columns (18, 32, 44, 52 and 71), so a change to this text
// must move those numbers with it.
const char* const kStatus =
    "╞═╡ BUFFER FREE:        ╞═╡ R:      ╞═╡ C:     ╞═╡     ╞═╡ FILE SIZE:        ╞═╡";
const char* const kEditKeys =
    "═  F1:HELP  ══  F3:READIN FILE  ══  F4:SAVE  ══  F8:BLOCK  ══  <ESC>:EXIT EDIT ═";
const char* const kBlockKeys =
    "═ CTRL B: SET/CLR START ═ CTRL E: SET/CLR END ══ CTRL D: DELETE ═ CTRL O: COPY ═";
const char* const kBoxTop = " ╔════════════════════════════════════════════════════════════╗ ";
const char* const kBoxMiddle = " ║                                                            ║ ";
const char* const kBoxBottom = " ╚════════════════════════════════════════════════════════════╝ ";
const char* const kHelpTop = "╔══════════════════════════════════════════════════════════════╗";
const char* const kHelpMiddle = "║                                                              ║";
const char* const kHelpBottom = "╚══════════════════════════════════════════════════════════════╝";
// editor_help() prints 15 entries on rows 6 to 20; adding or removing one means changing its loop
// bound too.
const char* const kHelpLines[] = {
    "EDIT KEYS SUPPORTED: ARROW KEYS, BACKSPACE, DELETE, INSERT",
    "<CTRL>Y - DELETE CURSOR LINE | <CTRL>N - INSERT BLANK LINE",
    "<CTRL>R - RESTORES LAST LINE DELETED WITH <CTRL>Y ABOVE   ",
    "<ALT>R (BLOCK) - RESTORES LAST BLOCK (10K MAX) DELETED    ",
    "<CTRL>B (BLOCK) - TOGGLES SET/CLR OF BEGINNING OF BLOCK   ",
    "<CTRL>E (BLOCK) - TOGGLES SET/CLR OF END OF BLOCK         ",
    "HOME: CURSOR TO COL 1 OF LINE| <CTRL>HOME: TO TOP OF SCRN ",
    "END: CURSOR TO END OF LINE   | <CTRL>END: TO END OF SCREEN",
    "PAGEUP: SCREEN UP 20 LINES   | <CTRL>PAGEUP: START OF FILE",
    "PAGEDN: SCREEN DOWN 20 LINES | <CTRL>PAGEDN: END OF FILE  ",
    "F3: (EDIT MODE) - READ-IN A SELECTED DISKFILE (AT CURSOR) ",
    "F4: (EDIT MODE) - SAVES TRANSMIT (PIX) BUFFER TO DISK     ",
    "F4: (BLOCK MODE) - SAVES 'MARKED' BLOCK TO A DISKFILE     ",
    "F8: TOGGLES BETWEEN BLOCK MODE -ON-  &  BLOCK MODE -OFF-  ",
    "<ESC> - EXITS: BUFFER EDIT MODE -OR- BLOCK MODE (BLOCKOFF)",
};

// Black on light grey, the colours of the title, status and key lines and
// of the boxes (not dark grey where a cell was bright before).
void grey(Program& p, int row, int col, const char* text) { write_text(p, row, col, 0, 7, kNoIntensity, 0, text); }

// Window row k on screen row k + 2: columns 1 to 79 from the horizontal
// offset, column 80 "+" when the text goes on beyond them, else the end
// indicator; the cursor row painted.
void draw_row(Program& p, int k) {
  ScrivletText& t = p.ed.text;
  EdRow& r = t.row(k);
  int row = k + 2;
  // Keeps the length passed below from going negative when the row ends left of the view: with
  // offset 40 and 25 characters, from is 25 and the row comes out blank.
  int from = t.offset < r.len ? t.offset : r.len;
  int n = write_editor_row(p, row, 1, 7, 0, 0, 0, r.text + from, r.len - from);
  // A result of 80 stands for text running past column 79, so no blanks are needed. A result of 30
  // puts 49 blanks from column 31 on, wiping older text.
  int shown = n == 80 ? 79 : n;
  fill_cells(p, row, 1 + shown, 79 - shown, 7, 0, kKeep, 0, ' ');
  fill_cells(p, row, 80, 1, 7, 0, kKeep, 0, static_cast<uint8_t>(n == 80 ? '+' : r.indicator));
  if (k == t.cursor) set_attributes(p, row, 1, 80, p.disp.colour ? 6 : 7, 0, 1, 0);
  else set_attributes(p, row, 1, 80, 7, 0, 0, 0);
  r.dirty = false;
}

void show_number(Program& p, int col, const char* format, long n, int width) {
  char text[16];
  std::snprintf(text, sizeof text, format, n);
  // Padding wipes what a longer value left behind: going from 10000 to 9999 at width 5, the last 0
  // would otherwise stay.
  size_t len = std::strlen(text);
  while (static_cast<int>(len) < width) text[len++] = ' ';
  text[len] = 0;
  grey(p, 24, col, text);
}

// The SET/CLR words of marker m on the block-mode key line: the one that
// applies bright white on grey.
void show_mark_field(Program& p, int m) {
  bool set = p.ed.text.mark[m].set();
  int set_col = m == kBeginMark ? 11 : 35;
  set_attributes(p, 25, set_col, 3, set ? 7 : 0, 7, set ? 1 : 0, 0);
  set_attributes(p, 25, set_col + 4, 3, set ? 0 : 7, 7, set ? 0 : 1, 0);
  p.ed.shown.marks[m] = set;
}

// Rewrites the status fields and marker fields whose values changed.
void show_fields(Program& p) {
  const ScrivletText& t = p.ed.text;
  ScrivletShown& s = p.ed.shown;
  // The shown values start at -1, which no real value equals, so a reset makes every status field
  // be written; the assignment in the call records it.
  if (s.free != t.free()) show_number(p, 18, "%6ld", s.free = t.free(), 6);
  // The line number may grow to five digits; the blank after the field
  // takes the fifth.
  if (s.line != t.line) show_number(p, 32, "%4ld", s.line = t.line, 5);
  if (s.column != t.column) show_number(p, 44, "%3ld", s.column = t.column, 3);
  if (s.insert != p.ed.insert) {
    s.insert = p.ed.insert;
    grey(p, 24, 52, p.ed.insert ? "INS" : "OVR");
  }
  if (s.size != t.size) show_number(p, 71, "%6ld", s.size = t.size, 6);
  // A message on row 25 covers the end marker's words at columns 35 to 41, so marker changes wait
  // until draw_editor_key_line() clears the flag and draws both.
  if (p.scr.editor_block_mode && !s.message) {
    for (int m = 0; m < 2; ++m)
      if (s.marks[m] != static_cast<int>(t.mark[m].set())) show_mark_field(p, m);
  }
}

}  // namespace

void draw_editor_title(Program& p) {
  grey(p, 1, 1, cp(kTitle));
  char name[sizeof p.pix.name + 8];
  std::snprintf(name, sizeof name, "%s %s", p.pix.name, cp("╞"));
  grey(p, 1, 51, name);
}

void draw_editor_key_line(Program& p) {
  grey(p, 25, 1, cp(p.scr.editor_block_mode ? kBlockKeys : kEditKeys));
  p.ed.shown.message = false;
  if (p.scr.editor_block_mode)
    for (int m = 0; m < 2; ++m) show_mark_field(p, m);
}

void draw_editor_screen(Program& p) {
  ScrivletShown& s = p.ed.shown;
  // Must precede the draws below: draw_editor_key_line() stores the marker state in this record,
  // and a later reset would lose it.
  s = ScrivletShown{};
  draw_editor_title(p);
  grey(p, 24, 1, cp(kStatus));
  draw_editor_key_line(p);
  p.ed.text.window_dirty = true;
  refresh_editor_screen(p);
}

void refresh_editor_screen(Program& p) {
  ScrivletText& t = p.ed.text;
  ScrivletShown& s = p.ed.shown;
  int record = t.map[t.cursor];
  // The paint is tracked by record, not by row, because scrolling rotates the map. With the cursor
  // on row 5 of a freshly loaded text, scrolling up carries record 5 and its paint to row 4 and
  // brings record 6 under the cursor; both must be redrawn.
  if (s.painted != record) {
    if (s.painted >= 0) t.rec[s.painted].dirty = true;
    t.rec[record].dirty = true;
    s.painted = record;
  }
  if (t.window_dirty) {
    for (int k = 0; k < kEdRows; ++k) draw_row(p, k);
    t.window_dirty = false;
  } else {
    // Scrolls go first, in the order noted, because the map already gives the rows' places after
    // them; a row drawn earlier would be shifted away. Top 0 is screen row 2.
    for (int i = 0; i < t.scroll_count; ++i)
      scroll_area(p, t.scrolls[i].up ? 1 : 0, t.scrolls[i].top + 2, 1, 23, 80, 1, 0x07);
    for (int k = 0; k < kEdRows; ++k)
      if (t.row(k).dirty) draw_row(p, k);
  }
  t.scroll_count = 0;
  show_fields(p);
  if (p.ed.insert) cursor_normal(p);
  else cursor_block(p);
  set_cursor(p, t.cursor + 2, t.screen_column());
}

void show_editor_message(Program& p, const char* text) {
  // Not bright: in block mode a bright SET or CLR field lies under it.
  write_text(p, 25, 30, 7, 4, kNoIntensity, 0, text);
  p.ed.shown.message = true;
}

void show_message_box(Program& p) {
  grey(p, 9, 9, cp(kBoxTop));
  for (int r = 10; r <= 14; ++r) grey(p, r, 9, cp(kBoxMiddle));
  grey(p, 15, 9, cp(kBoxBottom));
  hide_editor_cursor(p);
}

void editor_box_text(Program& p, int row, int col, const char* text) { grey(p, row, col, text); }

void show_message_box(Program& p, int message_col, const char* message, int prompt_col, const char* prompt) {
  show_message_box(p);
  editor_box_text(p, 11, message_col, message);
  editor_box_text(p, 13, prompt_col, prompt);
}

void show_working_box(Program& p) {
  show_message_box(p);
  editor_box_text(p, 12, 35, "  WORKING  ");
}

void editor_help(Program& p) {
  // The box stays within window rows 2 to 23, so the title, status and key lines survive and
  // setting window_dirty is enough to restore the screen.
  grey(p, 3, 9, cp(kHelpTop));
  for (int r = 4; r <= 22; ++r) grey(p, r, 9, cp(kHelpMiddle));
  grey(p, 23, 9, cp(kHelpBottom));
  grey(p, 4, 12, cp("      ════════  KEYS SUPPORTED BY SCRIVLET  ════════      "));
  for (int i = 0; i < 15; ++i) grey(p, 6 + i, 12, kHelpLines[i]);
  grey(p, 22, 25, "PRESS ANY KEY TO RETURN TO PROGRAM");
  hide_editor_cursor(p);
  read_key(p);
  p.ed.text.window_dirty = true;
}

// Hides the cursor by position, below the 25 rows used, and leaves its shape alone; the next
// refresh_editor_screen() puts it back.
void hide_editor_cursor(Program& p) { set_cursor(p, 26, 82); }

}  // namespace zt
