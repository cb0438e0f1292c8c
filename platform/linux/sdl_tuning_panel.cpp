// The tuning panel's picture: the model's status and scale rows drawn in the
// console font, its waterfall one pixel per column and line.
#include "platform/linux/sdl_tuning_panel.h"

#include <algorithm>
#include <cstring>

namespace zt {

namespace {

// The status row's fields in their markers' colours: "MARK 2125 HZ" and
// "SPACE 2295 HZ" as status_text() places them.
constexpr size_t kMarkField = 12, kSpaceField = 13;

}  // namespace

tuning::Rgb panel_colour(uint16_t index) {
  if (index < 256) return tuning::level_colour(static_cast<uint8_t>(index));
  switch (index) {
    case kPanelText: return tuning::kScaleColour;
    case kPanelMark: return tuning::kMarkColour;
    case kPanelSpace: return tuning::kSpaceColour;
    default: return tuning::kRowBackground;
  }
}

TuningPanelPicture::TuningPanelPicture(const CellFont& font) : m_font(font) { set_lines(kMinLines); }

void TuningPanelPicture::set_lines(int lines) {
  lines = std::clamp(lines, kMinLines, kMaxLines);
  if (lines == m_lines && !m_pixels.empty()) return;
  m_lines = lines;
  m_pixels.assign(static_cast<size_t>(kWidth) * static_cast<size_t>(height()), kPanelBlack);
  m_valid = false;
}

int TuningPanelPicture::column_at(int x, int y) const {
  if (y < 0 || y >= height() || x < kLeft || x >= kLeft + kColumns) return -1;
  return x - kLeft;
}

void TuningPanelPicture::draw_text(int y, const std::string& text, const std::vector<uint16_t>& ink) {
  for (int c = 0; c < kTextColumns; ++c) {
    const uint8_t ch = static_cast<uint8_t>(c < static_cast<int>(text.size()) ? text[static_cast<size_t>(c)] : ' ');
    const uint16_t fg = c < static_cast<int>(ink.size()) ? ink[static_cast<size_t>(c)] : kPanelText;
    const auto& glyph = m_font.glyph[ch];
    for (int line = 0; line < kRowH; ++line) {
      uint16_t* p = &m_pixels[static_cast<size_t>(y + line) * kWidth + kLeft + c * kCellW];
      // The ninth column is the background: the rows hold no line-drawing
      // characters.
      for (int x = 0; x < kCellW; ++x) p[x] = x < 8 && (glyph[line] & (0x80 >> x)) ? fg : kPanelBlack;
    }
  }
}

const std::vector<TuningPanelPicture::Rect>& TuningPanelPicture::update(const tuning::TuningModel& model) {
  m_rects.clear();
  const bool all = !m_valid;
  if (all) std::fill(m_pixels.begin(), m_pixels.end(), kPanelBlack);
  const tuning::Status status = model.status();

  std::string text = tuning::status_text(model, status, kTextColumns);
  std::vector<uint16_t> ink(static_cast<size_t>(kTextColumns), kPanelText);
  const size_t mark_at = text.find("MARK"), space_at = text.find("SPACE");
  for (size_t i = 0; i < ink.size(); ++i) {
    if (mark_at != std::string::npos && i >= mark_at && i < mark_at + kMarkField) ink[i] = kPanelMark;
    if (space_at != std::string::npos && i >= space_at && i < space_at + kSpaceField) ink[i] = kPanelSpace;
  }
  if (all || text != m_status_text || ink != m_status_ink) {
    draw_text(kStatusY, text, ink);
    m_status_text = std::move(text);
    m_status_ink = std::move(ink);
    m_rects.push_back({kLeft, kStatusY, kColumns, kRowH});
  }

  tuning::ScaleRow scale = tuning::scale_row(model, status, kTextColumns);
  ink.assign(static_cast<size_t>(kTextColumns), kPanelText);
  if (scale.space_column >= 0) ink[static_cast<size_t>(scale.space_column)] = kPanelSpace;
  if (scale.mark_column >= 0) ink[static_cast<size_t>(scale.mark_column)] = kPanelMark;
  if (all || scale.text != m_scale_text || ink != m_scale_ink) {
    draw_text(kScaleY, scale.text, ink);
    m_scale_text = std::move(scale.text);
    m_scale_ink = std::move(ink);
    m_rects.push_back({kLeft, kScaleY, kColumns, kRowH});
  }

  // The waterfall: the lines that came since the last update at the top,
  // the others moved down by as many (scrolled()); drawn whole afresh, or
  // when the history started again or moved by all its lines.
  m_scrolled = 0;
  const uint64_t newest = model.picture(kColumns, 0).newest;
  if (all || newest != m_newest) {
    const bool moved = !all && newest > m_newest && newest - m_newest < static_cast<uint64_t>(m_lines);
    // A line or two more than came, for those pushed in the meantime.
    const int want = moved ? std::min(m_lines, static_cast<int>(newest - m_newest) + 2) : m_lines;
    const tuning::Picture picture = model.picture(kColumns, want);
    int fresh = m_lines;  // lines to draw from the picture, at the top
    if (moved && picture.newest - m_newest <= static_cast<uint64_t>(picture.lines)) {
      fresh = static_cast<int>(picture.newest - m_newest);
      uint16_t* top = &m_pixels[static_cast<size_t>(kWaterfallY) * kWidth];
      std::memmove(top + static_cast<size_t>(fresh) * kWidth, top, static_cast<size_t>(m_lines - fresh) * kWidth * 2);
      m_scrolled = fresh;
    }
    for (int line = 0; line < fresh; ++line) {
      uint16_t* p = &m_pixels[static_cast<size_t>(kWaterfallY + line) * kWidth + kLeft];
      for (int c = 0; c < kColumns; ++c) p[c] = line < picture.lines ? picture.at(line, c) : 0;
    }
    m_newest = picture.newest;
    m_rects.push_back({kLeft, kWaterfallY, kColumns, fresh});
  }

  if (all) {
    m_rects.assign(1, Rect{0, 0, kWidth, height()});
    m_valid = true;
  }
  return m_rects;
}

}  // namespace zt
