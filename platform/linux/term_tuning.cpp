/*
 * Draws the tuning display in the terminal rows below the PC screen: a status row, a scale row and
 * a waterfall with two lines of history per text row. draw() scrolls the waterfall by the new
 * pairs of lines, build() composes the wanted cells, and write_cells() sends those that differ
 * from m_shadow, the record of what the terminal shows. The scroll has to come before the
 * comparison, because it shifts the terminal and m_shadow together. The cursor position and
 * colours tracked in m_row, m_col, m_fg and m_bg start unknown at each draw.
 */
#include "platform/linux/term_tuning.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/tuning/colour_scale.h"

namespace zt {

namespace {

constexpr int kStatusRow = 0, kScaleRow = 1, kWaterfallRow = 2;  // of the display
constexpr char32_t kUpperHalf = U'\u2580', kLowerHalf = U'\u2584', kFullBlock = U'\u2588';
constexpr char32_t kShadeGlyphs[tuning::kShades] = {U' ', U'\u2591', U'\u2592', U'\u2593', U'\u2588'};
constexpr uint32_t kUnknownKey = 0xFFFFFFFF;
// The waterfall in 32 steps of intensity rather than 256: neighbouring
// cells of the noise come out alike, and alike cells need no new colour
// (at 200 x 60 about 5.5 kB a second instead of 9).
constexpr int kDirectStep = 8;

void append_number(std::string& o, int n) { o += std::to_string(n); }

}  // namespace

TermTuning::TermTuning(tuning::TuningModel& model, ColourDepth depth) : m_model(model), m_depth(depth) {
  m_level_inks.resize(256);
  for (int i = 0; i < 256; ++i) {
    // Takes the middle of each step: levels 0 to 7 become 4, 8 to 15 become 12, and 248 to 255
    // become 252.
    int level = std::min(255, i / kDirectStep * kDirectStep + kDirectStep / 2);
    m_level_inks[static_cast<size_t>(i)] = ink(tuning::level_colour(static_cast<uint8_t>(level)));
  }
  m_black = ink(tuning::kRowBackground);
  m_text = ink(tuning::kScaleColour);
  m_mark = ink(tuning::kMarkColour);
  m_space = ink(tuning::kSpaceColour);
}

TermTuning::Ink TermTuning::ink(Rgb c) const {
  Ink k;
  k.rgb = c;
  // The key identifies the colour as sent, so two RGB values that map to the same palette entry
  // need no colour change between them. The high byte keeps the three depths apart and all keys
  // below kUnknownKey.
  switch (m_depth) {
    case ColourDepth::Direct: k.key = static_cast<uint32_t>(c.r) << 16 | c.g << 8 | c.b; break;
    case ColourDepth::Cube256: k.key = 0x1000000u | static_cast<uint32_t>(nearest_256(c)); break;
    case ColourDepth::Ansi16: k.key = 0x2000000u | static_cast<uint32_t>(nearest_pc_colour(c)); break;
  }
  return k;
}

bool TermTuning::shown(int rows, int cols) const {
  return rows > kScreenRows && cols > 0 && m_model.shown();
}

// Row and column count from 1, as in a mouse report, while the model gets a column from 0. Returns
// false for a click outside the display, or while it is not shown.
bool TermTuning::click(int row, int column, int rows, int cols) {
  if (row <= kScreenRows || row > rows || column < 1 || column > cols || !shown(rows, cols)) return false;
  m_model.click(column - 1, cols);
  return true;
}

void TermTuning::layout(int rows, int cols) {
  if (rows == m_rows && cols == m_cols) return;
  m_rows = rows;
  m_cols = cols;
  // The shadow's indices depend on the width, so a new size makes the next draw() start it afresh
  // and skip the rate limit.
  m_valid = false;
}

void TermTuning::build(std::vector<Cell>& cells, const tuning::Picture& picture, uint64_t newest_pair) {
  const int height = m_rows - kScreenRows, width = m_cols;
  cells.assign(static_cast<size_t>(height) * static_cast<size_t>(width), Cell{});
  auto cell = [&](int r, int c) -> Cell& { return cells[static_cast<size_t>(r) * static_cast<size_t>(width) + c]; };
  const tuning::Status status = m_model.status();

  // The status row: the mark and space fields in their markers' colours.
  std::string text = tuning::status_text(m_model, status, width);
  // The fields are found by their labels and coloured for a fixed length from there: 12 characters
  // for the mark, 13 for the space. A label missing from the text leaves its field in the text
  // colour.
  const size_t mark_at = text.find("MARK"), space_at = text.find("SPACE");
  for (int c = 0; c < width; ++c) {
    Ink fg = m_text;
    const size_t i = static_cast<size_t>(c);
    if (mark_at != std::string::npos && i >= mark_at && i < mark_at + 12) fg = m_mark;
    if (space_at != std::string::npos && i >= space_at && i < space_at + 13) fg = m_space;
    cell(kStatusRow, c) = Cell{static_cast<char32_t>(text[i]), fg, m_black};
  }
  if (height <= kScaleRow) return;

  tuning::ScaleRow scale = tuning::scale_row(m_model, status, width);
  for (int c = 0; c < width; ++c) {
    Ink fg = c == scale.mark_column ? m_mark : c == scale.space_column ? m_space : m_text;
    cell(kScaleRow, c) = Cell{static_cast<char32_t>(scale.text[static_cast<size_t>(c)]), fg, m_black};
  }

  // The waterfall: text row k holds the pair of lines that is k pairs
  // older than the newest whole pair, its newer line in the upper half.
  const int skip = static_cast<int>(picture.newest - 2 * newest_pair);  // a line of an unfinished pair
  for (int r = kWaterfallRow; r < height; ++r) {
    const int upper = skip + 2 * (r - kWaterfallRow), lower = upper + 1;
    for (int c = 0; c < width; ++c) {
      // Rows beyond the recorded history are drawn as level 0.
      const uint8_t u = upper < picture.lines ? picture.at(upper, c) : 0;
      const uint8_t l = lower < picture.lines ? picture.at(lower, c) : 0;
      Cell& out = cell(r, c);
      if (m_depth == ColourDepth::Ansi16) {
        // A shade glyph covers the whole cell, so the stronger of the two lines decides and a weak
        // neighbour cannot hide a signal.
        out = Cell{kShadeGlyphs[tuning::level_shade(std::max(u, l))], m_text, m_black};
        continue;
      }
      // kPixels stands for two stacked pixels; write_cells() picks the real glyph when it knows
      // the colours in force.
      out = Cell{kPixels, m_level_inks[u], m_level_inks[l]};
    }
  }
}

void TermTuning::scroll(std::string& out, int lines) {
  // The waterfall's rows only: a scroll region from its first row to the
  // bottom; reverse index at its top moves them down, the new top rows
  // are drawn next.
  const int top = kScreenRows + kWaterfallRow + 1;  // as the terminal counts
  out += "\x1b[";
  append_number(out, top);
  out += ';';
  append_number(out, m_rows);
  out += "r\x1b[";
  append_number(out, top);
  out += 'H';
  for (int i = 0; i < lines; ++i) out += "\x1bM";
  out += "\x1b[r";
  // Resetting the scroll region also moves the cursor, so the next cell needs an absolute move.
  m_row = m_col = -1;
  const size_t width = static_cast<size_t>(m_cols);
  const size_t first = static_cast<size_t>(kWaterfallRow) * width;
  const size_t moved = static_cast<size_t>(lines) * width;
  // The ranges overlap and move towards the end, hence the backward copy. At 80 columns and one
  // line, the cells from 160 on move to 240, the last 80 drop out, and 160 to 239 are cleared.
  std::move_backward(m_shadow.begin() + static_cast<std::ptrdiff_t>(first),
                     m_shadow.end() - static_cast<std::ptrdiff_t>(moved), m_shadow.end());
  std::fill(m_shadow.begin() + static_cast<std::ptrdiff_t>(first),
            m_shadow.begin() + static_cast<std::ptrdiff_t>(first + moved), Cell{});
}

void TermTuning::write_cells(std::string& out, const std::vector<Cell>& cells) {
  const int width = m_cols;
  for (size_t i = 0; i < cells.size(); ++i) {
    const Cell& want = cells[i];
    if (m_shadow[i] == want) continue;
    const int r = static_cast<int>(i / static_cast<size_t>(width)) + kScreenRows;  // from 0
    const int c = static_cast<int>(i % static_cast<size_t>(width));
    // An absolute move is needed for another row, an unknown column or a step left; a step right
    // along the row uses the shorter relative form. From column 4 to 7 that is CSI 3 C.
    if (m_row != r || m_col < 0 || m_col > c) {
      out += "\x1b[";
      append_number(out, r + 1);
      out += ';';
      append_number(out, c + 1);
      out += 'H';
    } else if (m_col < c) {
      out += "\x1b[";
      if (c - m_col > 1) append_number(out, c - m_col);
      out += 'C';
    }
    // What is drawn: for two pixels, the form with the fewest colours to
    // change.
    Cell draw = want;
    if (want.glyph == kPixels) {
      const Ink &upper = want.fg, &lower = want.bg;
      auto changes = [&](const Ink& fg, const Ink& bg, bool blank) {
        return (!blank && fg.key != m_fg ? 1 : 0) + (bg.key != m_bg ? 1 : 0);
      };
      if (upper.key == lower.key) {
        // A blank needs just the background and a full block just the foreground, so the block
        // wins when its colour is already the foreground and not the background. The block carries
        // m_bg as its key, so its empty RGB value is not sent.
        draw = changes(upper, upper, true) <= changes(upper, Ink{m_bg, {}}, false) ? Cell{U' ', upper, upper}
                                                                                    : Cell{kFullBlock, upper, Ink{m_bg, {}}};
        if (draw.glyph == kFullBlock && m_bg == kUnknownKey) draw = Cell{U' ', upper, upper};
      } else {
        // Swapping the halves swaps the colours: with the foreground at lower and the background
        // at upper, the upper half block needs two changes and the lower one none.
        draw = changes(upper, lower, false) <= changes(lower, upper, false) ? Cell{kUpperHalf, upper, lower}
                                                                            : Cell{kLowerHalf, lower, upper};
      }
    }
    // A blank shows no foreground, so its colour is not sent and m_fg keeps what the terminal has.
    const bool fg_change = draw.glyph != U' ' && draw.fg.key != m_fg;
    const bool bg_change = draw.bg.key != m_bg;
    if (fg_change || bg_change) {
      out += "\x1b[";
      if (m_fg == kUnknownKey && m_bg == kUnknownKey) out += "0;";  // whatever was set before (bold, blink)
      if (fg_change) append_colour(out, draw.fg.rgb, false, m_depth);
      if (fg_change && bg_change) out += ';';
      if (bg_change) append_colour(out, draw.bg.rgb, true, m_depth);
      out += 'm';
      if (fg_change) m_fg = draw.fg.key;
      m_bg = draw.bg.key;
    }
    append_utf8(out, draw.glyph);
    // Stores the wanted cell rather than the glyph chosen for it, since the same two pixels may be
    // drawn in another form next time.
    m_shadow[i] = want;
    m_row = r;
    // The last column: where the cursor is depends on the terminal.
    m_col = c + 1 < width ? c + 1 : -1;
  }
}

// Appends the changes to out and returns whether there were any. A valid display is redrawn when
// the model's version has changed and the draw interval has passed; a clock that went backwards
// does not hold it up.
bool TermTuning::draw(std::string& out, int rows, int cols, int64_t now_us) {
  if (!shown(rows, cols)) return false;
  layout(rows, cols);
  const uint64_t version = m_model.version();
  if (m_valid) {
    if (version == m_version) return false;
    // m_version is still the old one here, so a later call picks up the postponed change.
    if (now_us - m_last_draw_us < 1000000 / kDrawsPerSecond && now_us >= m_last_draw_us) return false;
  }
  m_version = version;
  m_last_draw_us = now_us;
  const int height = rows - kScreenRows;
  const int waterfall = std::max(0, height - kWaterfallRow);
  tuning::Picture picture = m_model.picture(cols, 2 * waterfall + 1);
  const uint64_t pairs = picture.newest / 2;

  const size_t before = out.size();
  m_row = m_col = -1;
  m_fg = m_bg = kUnknownKey;
  if (!m_valid) {
    m_shadow.assign(static_cast<size_t>(height) * static_cast<size_t>(cols), Cell{});
  } else if (pairs > m_shown_pairs && pairs - m_shown_pairs < static_cast<uint64_t>(waterfall)) {
    scroll(out, static_cast<int>(pairs - m_shown_pairs));
  } else if (pairs < m_shown_pairs) {
    // A new history (the source attached afresh): nothing moves.
  }
  m_shown_pairs = pairs;
  m_valid = true;
  std::vector<Cell> cells;
  build(cells, picture, pairs);
  write_cells(out, cells);
  return out.size() != before;
}

}  // namespace zt
