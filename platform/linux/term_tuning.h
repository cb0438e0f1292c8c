#pragma once
// The tuning display in the terminal: the rows below row 25 of a terminal
// taller than the PC screen, drawn from the tuning model
// (platform/tuning/tuning_model.h) while a sound unit feeds it.
//
//   row 26        the status row: mark, space, signal to noise, the
//                 frequency control (searching, locked, off), the squelch
//   row 27        the scale row: frequencies in Hz at their columns, M and
//                 S where the mark and space tones are
//   rows 28 ..    the waterfall, newest line at the top: one column per
//                 frequency bin across the span, two lines of the spectrum
//                 to a row (the newer in the upper half of the cell, in
//                 half blocks), on the model's colour scale in 256 colours
//                 or true colour, in grey block shades with 16 colours
//
// A terminal of 26 or 27 rows shows the status row, or it and the scale.
// Drawing keeps a shadow of what the rows show and sends only the cells
// that changed, at most kDrawsPerSecond times a second; the waterfall
// moves down with the terminal's own scrolling (a scroll region below row
// 27 and reverse index), so a new line costs one row of cells. Rows 1 to
// 25 are never written.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/term_colour.h"
#include "platform/tuning/tuning_model.h"

namespace zt {

class TermTuning {
 public:
  static constexpr int kScreenRows = 25;  // the PC screen above it
  static constexpr int kDrawsPerSecond = 4;

  TermTuning(tuning::TuningModel& model, ColourDepth depth);

  // Returns whether the display is shown in a terminal of this size: the
  // model has a source and there are rows below the PC screen.
  bool shown(int rows, int cols) const;
  // Appends to out what brings rows 26 to `rows` up to date, if it is time
  // to draw (now_us: a steady clock). Returns whether anything was
  // appended: the cursor's place and the colours are then unknown.
  bool draw(std::string& out, int rows, int cols, int64_t now_us);
  // What the terminal shows below row 25 is unknown (cleared, resized,
  // taken again): the next draw() draws everything, at once.
  void invalidate() { m_valid = false; }
  // A mouse report at a cell (from 1, as the terminal counts): a left
  // click on any row of the display retunes. Returns whether it was on
  // the display.
  bool click(int row, int column, int rows, int cols);

 private:
  // A cell as drawn: its character and its colours, each colour as a key
  // that is equal where the terminal shows the same colour.
  struct Ink {
    uint32_t key = 0xFFFFFFFF;
    Rgb rgb;
  };
  // A cell of the waterfall holds two pixels (fg the upper, bg the lower),
  // drawn as whichever of a blank, a full block or the two half blocks
  // needs the fewest colour changes from the colours in force.
  struct Cell {
    char32_t glyph = 0;  // 0: unknown; kPixels: two pixels
    Ink fg, bg;          // fg is of no account for a blank
    bool operator==(const Cell& o) const {
      return glyph == o.glyph && bg.key == o.bg.key && (glyph == U' ' || fg.key == o.fg.key);
    }
  };
  static constexpr char32_t kPixels = 1;

  Ink ink(Rgb c) const;
  void layout(int rows, int cols);
  void build(std::vector<Cell>& cells, const tuning::Picture& picture, uint64_t newest_pair);
  void scroll(std::string& out, int lines);
  void write_cells(std::string& out, const std::vector<Cell>& cells);

  tuning::TuningModel& m_model;
  ColourDepth m_depth;
  std::vector<Ink> m_level_inks;  // by intensity
  Ink m_black, m_text, m_mark, m_space;

  int m_rows = 0, m_cols = 0;  // the size the shadow is for
  std::vector<Cell> m_shadow;  // rows 26 .., `m_cols` cells each
  bool m_valid = false;
  uint64_t m_version = 0;
  int64_t m_last_draw_us = 0;
  uint64_t m_shown_pairs = 0;  // the waterfall's lines as the shadow shows them, in pairs
  // The terminal's cursor and colours while appending (-1 / unknown).
  int m_row = -1, m_col = -1;
  uint32_t m_fg = 0xFFFFFFFF, m_bg = 0xFFFFFFFF;
};

}  // namespace zt
