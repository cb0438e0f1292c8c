/*
 * Draws a whole recording into one pixel buffer in memory: the waterfall, its frequency and time
 * scales, and the decoded text beside it. The geometry comes first, from the number of lines and
 * bins; then the text is broken and given its heights, and only then is the buffer sized, because
 * crowded text can end below the waterfall. Glyphs and tie lines are clipped pixel by pixel, while
 * the other drawing writes unchecked and relies on the layout for its coordinates.
 */
#include "platform/tuning/waterfall_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/tuning/label_font.h"

namespace zt::tuning {

namespace {

constexpr int kScale = 2;  // the font's pixels are drawn 2 x 2
constexpr int kCharW = kCellWidth * kScale, kCharH = kCellHeight * kScale;
constexpr int kMargin = 8;
constexpr int kTickRow = 8;  // the scale's ticks, between its labels and the waterfall
constexpr int kTimeChars = 6;  // "123:45"
constexpr Rgb kBackground{24, 24, 28};
constexpr Rgb kLabel{200, 200, 200};
constexpr Rgb kTie{110, 110, 120};

// A glyph starts one font row below y, and bit 4 of a row byte is its leftmost column.
void text_at(Image& img, int x, int y, const std::string& s, Rgb colour) {
  for (size_t i = 0; i < s.size(); ++i) {
    const uint8_t* rows = glyph_rows(s[i]);
    for (int r = 0; r < kGlyphHeight; ++r)
      for (int c = 0; c < kGlyphWidth; ++c) {
        if (!(rows[r] & (0x10 >> c))) continue;
        for (int dy = 0; dy < kScale; ++dy)
          for (int dx = 0; dx < kScale; ++dx) {
            const int px = x + static_cast<int>(i) * kCharW + (c + 0) * kScale + dx, py = y + (r + 1) * kScale + dy;
            if (px >= 0 && px < img.width && py >= 0 && py < img.height) img.at(px, py) = colour;
          }
      }
  }
}

// Bresenham's algorithm, with both end points drawn: (0,0) to (3,1) gives (0,0), (1,0), (2,1) and
// (3,1).
void line_between(Image& img, int x0, int y0, int x1, int y1, Rgb colour) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    if (x0 >= 0 && x0 < img.width && y0 >= 0 && y0 < img.height) img.at(x0, y0) = colour;
    if (x0 == x1 && y0 == y1) return;
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

std::string clock_text(double seconds) {
  // The small addition keeps a sum that came out a hair under a whole second from showing the
  // second before.
  const int s = static_cast<int>(std::floor(seconds + 1e-6));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
  return buf;
}

}  // namespace

std::vector<ImageTextLine> image_text_lines(const std::vector<TimedChar>& text) {
  std::vector<ImageTextLine> lines;
  // Stays as long as that line's text, so an index into one fits the other when a word is carried
  // over.
  std::vector<double> times;  // of the open line's characters
  bool open = false;
  for (const TimedChar& t : text) {
    if (t.ch == '\n') {
      open = false;
      continue;
    }
    if (t.ch < 0x20 || t.ch > 0x7E) continue;
    if (!open && t.ch == ' ') continue;  // no line starts with a blank
    if (!open) {
      lines.push_back({t.seconds, {}});
      times.clear();
      open = true;
    } else if (static_cast<int>(lines.back().text.size()) >= kImageTextColumns) {
      // Full: the last word goes on to the next line (unless it fills the
      // line alone), and a blank that would start it is left out.
      ImageTextLine& full = lines.back();
      size_t cut = full.text.rfind(' ');
      ImageTextLine next;
      // With 40 characters, the last blank at index 35 and a letter to add, indices 36 to 39 move
      // down with their times and the full line keeps its first 35. A blank to add means the last
      // word ended at the edge and stays.
      if (t.ch != ' ' && cut != std::string::npos && cut > 0) {
        next.text = full.text.substr(cut + 1);
        // If the blank is the last character nothing follows it: the index is held inside times,
        // and the time of t replaces this one below.
        next.seconds = times[cut + 1 < times.size() ? cut + 1 : times.size() - 1];
        times.erase(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(cut + 1));
        full.text.erase(cut);
      } else {
        times.clear();
      }
      if (next.text.empty()) next.seconds = t.seconds;
      lines.push_back(next);
      if (t.ch == ' ' && lines.back().text.empty()) continue;
    }
    lines.back().text += t.ch;
    times.push_back(t.seconds);
  }
  return lines;
}

ImageLayout waterfall_layout(const WaterfallRecord& record) {
  ImageLayout l;
  const int lines = static_cast<int>(record.lines.size());
  l.width = record.lines.empty() ? 0 : static_cast<int>(record.lines.front().size());
  // Up to 3000 lines get two rows each, up to kImageMaxRows one; beyond that, lines share a row.
  // 70000 lines give 99999 / 30000 = 3 lines a row, and 23333 full rows plus one for the line left
  // over.
  if (lines <= 3000) {
    l.rows_per_line = 2;
  } else if (lines > kImageMaxRows) {
    l.lines_per_row = (lines + kImageMaxRows - 1) / kImageMaxRows;
  }
  l.height = lines * l.rows_per_line / l.lines_per_row + (lines % l.lines_per_row ? 1 : 0);
  l.left = kMargin + kTimeChars * kCharW + kMargin;
  // The title, the scale's labels, the tones' letters, the ticks.
  l.top = kMargin + kCharH + kMargin + kCharH + kCharH + kTickRow;
  l.text_left = l.left + l.width + 3 * kMargin;
  return l;
}

Image waterfall_image(const WaterfallRecord& record) {
  const ImageLayout l = waterfall_layout(record);
  const std::vector<ImageTextLine> text = image_text_lines(record.text);
  const double rows_per_second = l.rows_per_line / record.line_seconds / l.lines_per_row;

  // Where each text line goes: at its time, or below the one before.
  std::vector<int> text_y;
  int next_free = l.top;
  for (const ImageTextLine& t : text) {
    const int at = l.top + static_cast<int>(t.seconds * rows_per_second) - kCharH / 2;
    // A line whose place is still covered by the one before moves down to the first free row; the
    // first line never rises above the waterfall's top.
    text_y.push_back(std::max(at, next_free));
    next_free = text_y.back() + kCharH;
  }

  Image img;
  img.width = l.text_left + kImageTextColumns * kCharW + kMargin;
  img.width = std::max(img.width, kMargin + static_cast<int>(record.title.size()) * kCharW + kMargin);
  img.height = std::max(l.top + l.height, next_free) + kMargin;
  img.pixels.assign(static_cast<size_t>(img.width) * static_cast<size_t>(img.height), kBackground);

  text_at(img, kMargin, kMargin, record.title, kLabel);

  // The waterfall.
  const int bins = l.width;
  for (int row = 0; row < l.height; ++row) {
    const int first = row / l.rows_per_line * l.lines_per_row;
    for (int x = 0; x < bins; ++x) {
      uint8_t v = 0;
      for (int k = first; k < first + l.lines_per_row && k < static_cast<int>(record.lines.size()); ++k)
        v = std::max(v, record.lines[static_cast<size_t>(k)][static_cast<size_t>(x)]);
      img.at(l.left + x, l.top + row) = level_colour(v);
    }
  }

  // The scale: labels where the display's scale row has them (at the
  // image's width of bins), ticks every 100 Hz, M and S.
  const Span& span = record.span;
  // high_hz itself maps to one column past the waterfall, so the callers hold the result to the
  // last column.
  auto x_of = [&](double hz) {
    return l.left + static_cast<int>(std::floor((hz - span.low_hz) / (span.high_hz - span.low_hz) * bins));
  };
  const int label_y = l.top - kTickRow - 2 * kCharH, tone_y = l.top - kTickRow - kCharH;
  double step = 1000;
  for (double s : {100.0, 200.0, 500.0, 1000.0}) {
    if (s / (span.high_hz - span.low_hz) * bins >= 7 * kCharW) {
      step = s;
      break;
    }
  }
  // Starts at the first multiple of 100 in the span, 300 for a low end of 250. Whole hundreds are
  // exact in a double, so fmod can be compared with 0.
  for (double hz = std::ceil(span.low_hz / 100) * 100; hz <= span.high_hz; hz += 100) {
    const int x = std::min(x_of(hz), l.left + bins - 1);
    const bool major = std::fmod(hz, step) == 0;
    for (int y = l.top - (major ? kTickRow : kTickRow / 2); y < l.top; ++y) img.at(x, y) = kLabel;
    if (!major) continue;
    const std::string label = std::to_string(static_cast<int>(hz));
    text_at(img, x - static_cast<int>(label.size()) * kCharW / 2, label_y, label, kLabel);
  }
  auto mark_tone = [&](double hz, const char* name, Rgb colour) {
    if (hz < span.low_hz || hz > span.high_hz) return;
    const int x = std::min(x_of(hz), l.left + bins - 1);
    for (int y = l.top - kTickRow; y < l.top; ++y) img.at(x, y) = colour;
    text_at(img, x - kCharW / 2, tone_y, name, colour);
  };
  // Drawn after the ticks so that the tone colours cover them; if both tones share a column, M
  // ends on top.
  mark_tone(record.space_hz, "S", kSpaceColour);
  mark_tone(record.mark_hz, "M", kMarkColour);

  // The time, down the left side.
  double every = 600;
  for (double s : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0}) {
    // Takes the smallest step that keeps three text heights between labels.
    if (s * rows_per_second >= 3 * kCharH) {
      every = s;
      break;
    }
  }
  const double length_s = static_cast<double>(l.height) / rows_per_second;
  for (double s = 0; s <= length_s; s += every) {
    const int y = l.top + static_cast<int>(s * rows_per_second);
    if (y >= l.top + l.height) break;
    for (int x = l.left - kMargin / 2; x < l.left; ++x) img.at(x, y) = kLabel;
    const std::string label = clock_text(s);
    text_at(img, l.left - kMargin - static_cast<int>(label.size()) * kCharW, y - kCharH / 2, label, kLabel);
  }

  // The text, each line tied to its time on the waterfall's right edge.
  for (size_t i = 0; i < text.size(); ++i) {
    const int at = l.top + std::min(l.height - 1, static_cast<int>(text[i].seconds * rows_per_second));
    // Ends at the middle of the text's height, so it is level for a line at its own time and
    // slopes down for one pushed lower.
    line_between(img, l.left + bins, at, l.text_left - kMargin, text_y[i] + kCharH / 2, kTie);
    text_at(img, l.text_left, text_y[i], text[i].text, kLabel);
  }
  return img;
}

}  // namespace zt::tuning
