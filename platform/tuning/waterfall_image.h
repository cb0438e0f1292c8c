#pragma once
// The waterfall of a whole recording as one picture, for looking at a
// recording afterwards (rttymodem --waterfall): the spectrum lines top to
// bottom in time, one pixel a bin across the span on the display's colour
// scale; above it a title and the scale (Hz at their places, a tick every
// 100 Hz, M and S at the tones), left of it the time from the start
// (minutes and seconds), right of it the decoded text, each line of it at
// the time its first character came, tied to that place on the waterfall's
// edge. The picture is built in memory (a PNG writer puts it in a file).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/tuning/colour_scale.h"
#include "platform/tuning/tuning_model.h"

namespace zt::tuning {

struct Image {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // row by row, top first
  Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
  const Rgb& at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

// A character decoded, and when: seconds from the start of the recording.
struct TimedChar {
  double seconds = 0;
  char ch = 0;  // printable ASCII or '\n'; others are left out
};

struct WaterfallRecord {
  std::string title;
  Span span;
  double line_seconds = 0.125;            // the time a line stands for
  std::vector<std::vector<uint8_t>> lines;  // intensities, each the same number of bins
  double mark_hz = 0, space_hz = 0;       // marked on the scale (outside the span: not)
  std::vector<TimedChar> text;
};

// The longest text line before it is carried over to the next.
constexpr int kImageTextColumns = 40;
// The picture is at most this tall in waterfall rows: a longer recording
// puts several lines into a row (the strongest of each bin).
constexpr int kImageMaxRows = 30000;

Image waterfall_image(const WaterfallRecord& record);

// The decoded text as the picture sets it: lines broken at line ends and
// (between words) at kImageTextColumns, each with the time of its first
// character.
struct ImageTextLine {
  double seconds = 0;
  std::string text;
  bool operator==(const ImageTextLine&) const = default;
};
std::vector<ImageTextLine> image_text_lines(const std::vector<TimedChar>& text);

// The waterfall's place in the picture, as waterfall_image lays it out (for
// tests and for whoever wants to draw on it): its top left corner, its
// width (the bins) and height, and the rows a line takes (or, below one,
// the lines a row holds).
struct ImageLayout {
  int left = 0, top = 0, width = 0, height = 0;
  int rows_per_line = 1, lines_per_row = 1;
  int text_left = 0;
};
ImageLayout waterfall_layout(const WaterfallRecord& record);

}  // namespace zt::tuning
