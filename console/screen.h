#pragma once
// The screen writer: every character the program shows goes straight into
// text video memory through these routines, cell by cell, with foreground,
// background, intensity and blink as separate fields. A foreground,
// background or intensity of 99 keeps the cell's field where a routine says
// so (the text routines keep intensity on 0 instead). Rows and columns
// count from 1. In snow mode each burst of writes waits for the vertical
// retrace and blanks the display meanwhile.
#include <cstdint>

#include "frame/display.h"
#include "platform/cp437.h"

namespace zt {

struct Program;

constexpr int kKeep = 99;
// An intensity for the text routines that writes the bit clear (their 0
// keeps the cell's bit). Departure: the rows of fixed colours given with an
// intensity of 0 (black on light grey or green: the status and key lines,
// the port editor's fields, the view modes' frame rows, the server's texts)
// are written with it, so that over a bright text that stood there they
// come out in their colours, not dark grey.
constexpr int kNoIntensity = 2;

struct ScreenState {
  int swindow_nest = 0;      // type window saved
  int lwindow_nest = 0;      // receive window saved
  uint8_t row_save[160]{};   // one row of cells
  uint8_t remembered_mode = 0x29;
  bool editor_block_mode = false;  // marker swap for 0x10 and 0x11
};

void write_text(Program& p, int row, int col, int fg, int bg, int intensity, int blink, const char* text);
// Writes with an attribute set, all its fields: a set that is not bright
// writes the intensity bit clear rather than keeping the cell's.
void write_text(Program& p, int row, int col, const AttrSet& set, const char* text);
// Returns the number of characters written, or 80 when the text went on
// beyond 79 characters.
int write_editor_row(Program& p, int row, int col, int fg, int bg, int intensity, int blink, const char* text);
// The same for length characters, which may include NUL bytes.
int write_editor_row(Program& p, int row, int col, int fg, int bg, int intensity, int blink, const uint8_t* text,
                     int length);
void fill_cells(Program& p, int row, int col, int count, int fg, int bg, int intensity, int blink, uint8_t ch);
void set_attributes(Program& p, int row, int col, int count, int fg, int bg, int intensity, int blink);
void clear_range(Program& p, int row1, int col1, int row2, int col2, int fg, int bg, int intensity, uint8_t ch);
void clear_screen_cells(Program& p, int fg, int bg, int intensity, uint8_t ch);
// mode 4 saves the row, any other value restores it.
void save_row(Program& p, int mode, int row);
// Copies a whole row's 80 cells (character, attribute) out of the page
// or back onto it.
void copy_row_out(Program& p, int row, uint8_t (&cells)[160]);
void copy_row_in(Program& p, int row, const uint8_t (&cells)[160]);
// Moves row 17, columns 2-80, one place left.
void shift_sent_row(Program& p);
// mode 0 saves, 1 restores the type window (rows 19-24, SWINDOW) or the
// receive window (rows 2-15, LWINDOW). A second save or a stray restore
// ends the program through the exit procedure.
void type_window(Program& p, int mode);
void recv_window(Program& p, int mode);
// direction 1 up, other down; lines 0 clears the rectangle.
void scroll_area(Program& p, int direction, int top, int left, int bottom, int right, int lines, uint8_t attr);
void set_border(Program& p, int colour);

// Returns the character or attribute byte of a cell (for tests and readers).
uint8_t cell_char(const Program& p, int row, int col);
uint8_t cell_attr(const Program& p, int row, int col);

}  // namespace zt
