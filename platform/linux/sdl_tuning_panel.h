#pragma once
// The window's picture of the tuning display (platform/tuning/tuning_model.h),
// the panel below the text screen while a sound-card terminal unit feeds the
// model. Its rows are those of the terminal's display, the waterfall in
// pixels:
//
//   16 pixel rows   the status row: mark, space, signal to noise, the
//                   frequency control, the squelch (the model's text in the
//                   PC font, 80 cells of 9 x 16, the mark and space fields
//                   in their markers' colours)
//   16 pixel rows   the scale row: frequencies in Hz, M and S at the tones
//   `lines` rows    the waterfall, newest line at the top, one pixel column
//                   per slice of the span (kColumns across, the width of
//                   the text screen), on the model's colour scale
//
// The panel is as wide as the screen's picture with its border; its columns
// stand below the text's (the border's width in from the left, black on
// either side). Like the screen's picture it is kept at 1x, here as indices
// into the panel's own palette (panel_colour()); update() draws what changed
// since the last call and says where. No SDL in here.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/psf_font.h"
#include "platform/linux/sdl_screen.h"
#include "platform/tuning/colour_scale.h"
#include "platform/tuning/tuning_model.h"

namespace zt {

// The panel's colours: 0-255 the waterfall's intensities, then these.
constexpr uint16_t kPanelBlack = 256;  // the rows' background, the sides
constexpr uint16_t kPanelText = 257, kPanelMark = 258, kPanelSpace = 259;
constexpr int kPanelColours = 260;
tuning::Rgb panel_colour(uint16_t index);

class TuningPanelPicture {
 public:
  using Rect = TextScreenPicture::Rect;
  static constexpr int kWidth = TextScreenPicture::kWidth;
  static constexpr int kLeft = TextScreenPicture::kBorder;  // the first column's x
  static constexpr int kColumns = TextScreenPicture::kTextW;
  static constexpr int kTextColumns = AdapterState::kCols;
  static constexpr int kCellW = TextScreenPicture::kCellW, kRowH = TextScreenPicture::kCellH;
  static constexpr int kStatusY = 0, kScaleY = kRowH, kWaterfallY = 2 * kRowH;
  // The waterfall's height in lines (an eighth of a second each).
  static constexpr int kMinLines = 32, kMaxLines = 128;
  static constexpr int height_for(int lines) { return kWaterfallY + lines; }

  explicit TuningPanelPicture(const CellFont& font);

  // Sets the waterfall's height (kMinLines to kMaxLines); a change forgets
  // what is drawn.
  void set_lines(int lines);
  int lines() const { return m_lines; }
  int height() const { return height_for(m_lines); }

  // Draws what changed in the model since the last call: the status and
  // scale rows where their text or markers changed, the waterfall when a
  // line came. Returns the rectangles drawn (in 1x pixels of the panel).
  const std::vector<Rect>& update(const tuning::TuningModel& model);
  // Returns by how many lines the last update() moved the waterfall down
  // rather than drawing it (0: it did not): what shows the panel moves its
  // copy of the waterfall's other lines as far, and copies the rectangle
  // drawn at the top.
  int scrolled() const { return m_scrolled; }
  // Forgets what is drawn: the next update() draws everything.
  void invalidate() { m_valid = false; }

  // Palette indices, kWidth x height(), row by row.
  const uint16_t* pixels() const { return m_pixels.data(); }
  uint16_t at(int x, int y) const { return m_pixels[static_cast<size_t>(y) * kWidth + x]; }

  // Returns the column (0 to kColumns - 1) under a pixel of the panel, or
  // -1 beside the columns or outside the panel.
  int column_at(int x, int y) const;

 private:
  // Draws a row of 80 cells: its characters, each in its ink.
  void draw_text(int y, const std::string& text, const std::vector<uint16_t>& ink);

  const CellFont& m_font;
  int m_lines = kMinLines;
  std::vector<uint16_t> m_pixels;
  bool m_valid = false;
  // What is drawn.
  std::string m_status_text, m_scale_text;
  std::vector<uint16_t> m_status_ink, m_scale_ink;
  uint64_t m_newest = 0;  // the lines pushed when the waterfall was drawn
  int m_scrolled = 0;
  std::vector<Rect> m_rects;
};

}  // namespace zt
