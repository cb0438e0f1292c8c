// The waterfall of a whole recording as a picture: a tone lies in the
// picture's column for its frequency, in time order down the rows; the
// scale, the time and the text are drawn where the layout says, each text
// line at the time of its first character (or below the line before); text
// breaks at line ends and between words; a long recording stays within the
// picture's height. And rttymodem --waterfall writes such a PNG of a
// recording besides its text.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/png_file.h"
#include "platform/tuning/waterfall_image.h"
#include "tests/temp_dir.h"

namespace zt::tuning {
namespace {

double luminance(Rgb c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

// Lines of 540 bins with the bin for hz lit, `count` of them.
WaterfallRecord record_with_tone(double hz, int count) {
  WaterfallRecord r;
  r.title = "TEST";
  r.mark_hz = 2125;
  r.space_hz = 2295;
  for (int i = 0; i < count; ++i) {
    std::vector<uint8_t> line(540, 10);
    line[static_cast<size_t>((hz - r.span.low_hz) / 5)] = 250;
    r.lines.push_back(line);
  }
  return r;
}

// Returns whether any pixel of the rectangle differs from the background.
bool drawn(const Image& img, int x0, int y0, int x1, int y1) {
  const Rgb bg = img.at(0, img.height - 1);
  for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x)
      if (!(img.at(x, y) == bg)) return true;
  return false;
}

TEST(WaterfallImage, ToneScaleTimeAndTextWhereTheLayoutPutsThem) {
  WaterfallRecord r = record_with_tone(1000, 80);  // 10 s
  r.text = {{1.0, 'C'}, {1.1, 'Q'}, {1.2, '\n'}, {1.25, 'D'}, {1.3, 'E'}, {5.9, '\n'}, {6.0, 'K'}};
  const Image img = waterfall_image(r);
  const ImageLayout l = waterfall_layout(r);
  ASSERT_EQ(img.pixels.size(), static_cast<size_t>(img.width) * img.height);
  EXPECT_EQ(l.width, 540);
  EXPECT_EQ(l.rows_per_line, 2);
  EXPECT_EQ(l.height, 160);
  EXPECT_GE(img.height, l.top + l.height);
  // The tone: the brightest column of every row.
  const int tone_x = l.left + (1000 - 300) / 5;
  for (int y = l.top; y < l.top + l.height; y += 7) {
    int best = l.left;
    for (int x = l.left; x < l.left + l.width; ++x)
      if (luminance(img.at(x, y)) > luminance(img.at(best, y))) best = x;
    EXPECT_EQ(best, tone_x) << y;
  }
  // Labels above the waterfall, the time left of it.
  EXPECT_TRUE(drawn(img, l.left, 0, l.left + l.width, l.top));
  EXPECT_TRUE(drawn(img, 0, l.top, l.left, l.top + 20));
  // Three text lines: at 1.0 s (16 rows a second), right under it (1.25 s
  // would overlap), and at 6 s; nothing in between.
  auto text_at = [&](double seconds) {
    const int y = l.top + static_cast<int>(seconds * 16);
    return drawn(img, l.text_left, y - 4, img.width, y + 4);
  };
  EXPECT_TRUE(text_at(1.0));
  EXPECT_TRUE(text_at(1.0 + 18 / 16.0));
  EXPECT_TRUE(text_at(6.0));
  EXPECT_FALSE(text_at(3.5));
  EXPECT_FALSE(text_at(9.0));
}

TEST(WaterfallImage, TextBreaksAtLineEndsAndBetweenWords) {
  std::vector<TimedChar> chars;
  double t = 0;
  auto say = [&](const std::string& s) {
    for (char c : s) chars.push_back({t += 0.1, c});
  };
  say("  CQ CQ\r\n\nDE N0AAA ");
  say("THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG");  // past 40 columns
  say("\n" + std::string(45, 'R') + "\n\a");
  const std::vector<ImageTextLine> lines = image_text_lines(chars);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], (ImageTextLine{chars[2].seconds, "CQ CQ"}));
  EXPECT_EQ(lines[1].text, "DE N0AAA THE QUICK BROWN FOX JUMPS OVER");
  EXPECT_EQ(lines[2].text, "THE LAZY DOG");
  // The carried word's time is its first letter's.
  size_t the = 0;
  for (size_t i = 0, seen = 0; i < chars.size(); ++i)
    if (chars[i].ch == 'T' && chars[i + 1].ch == 'H' && ++seen == 2) the = i;
  EXPECT_DOUBLE_EQ(lines[2].seconds, chars[the].seconds);
  EXPECT_EQ(lines[3].text, std::string(40, 'R'));  // a word longer than the line is cut
  EXPECT_EQ(lines[4].text, std::string(5, 'R'));
}

TEST(WaterfallImage, ALongRecordingStaysWithinTheHeight) {
  const int lines = kImageMaxRows * 2 + 5;
  WaterfallRecord r = record_with_tone(2000, 1);
  r.lines.resize(static_cast<size_t>(lines), r.lines.front());
  const ImageLayout l = waterfall_layout(r);
  EXPECT_EQ(l.lines_per_row, 3);
  EXPECT_LE(l.height, kImageMaxRows);
  EXPECT_EQ(l.height, (lines + 2) / 3);
}

// Reads a PNG back: its size and pixels.
Image read_png(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return Image{};
  png.format = PNG_FORMAT_RGB;
  Image img;
  img.width = static_cast<int>(png.width);
  img.height = static_cast<int>(png.height);
  img.pixels.resize(static_cast<size_t>(img.width) * img.height);
  if (!png_image_finish_read(&png, nullptr, img.pixels.data(), 0, nullptr)) img = Image{};
  png_image_free(&png);
  return img;
}

TEST(WaterfallImage, RttymodemWritesTheRecordingsWaterfallAsAPng) {
  const std::string tool = std::string(ZEPHTRON_TOOLS_DIR) + "/rttymodem";
  TempDir dir;
  const std::string wav = dir.path + "/cq.wav", png = dir.path + "/cq.png";
  ASSERT_EQ(std::system(("printf 'CQ CQ DE N0AAA\\n' | " + tool + " --tx --baud 75 --mark 1500 -o " + wav).c_str()), 0);
  ASSERT_EQ(std::system((tool + " --rx " + wav + " --baud 75 --mark 1500 --waterfall " + png + " > " + dir.path +
                         "/text")
                            .c_str()),
            0);
  EXPECT_EQ(file_text(dir.path + "/text"), "CQ CQ DE N0AAA\n");  // the text as without the picture
  const Image img = read_png(png);
  ASSERT_GT(img.height, 0);
  // Laid out as the library lays out a record of the recording's lines
  // (about 8 a second) of 540 bins.
  WaterfallRecord like = record_with_tone(1000, 1);
  const ImageLayout l = waterfall_layout(like);
  ASSERT_GT(img.width, l.left + l.width);
  // The mark tone (1500 Hz: a steady mark for the first half second) is
  // the brightest of the first rows: the middle of the columns it fills
  // to the top of the scale (a clean tone fills its FFT's main lobe).
  const int mark_x = l.left + (1500 - 300) / 5;
  const int y = l.top + 3;
  double top = 0;
  for (int x = l.left; x < l.left + l.width; ++x) top = std::max(top, luminance(img.at(x, y)));
  int first = -1, last = -1;
  for (int x = l.left; x < l.left + l.width; ++x)
    if (luminance(img.at(x, y)) >= top - 1) {
      if (first < 0) first = x;
      last = x;
    }
  EXPECT_NEAR((first + last) / 2.0, mark_x, 1);
  EXPECT_LE(last - first, 8);
  EXPECT_TRUE(drawn(img, l.text_left, l.top, img.width, img.height));  // the text

  EXPECT_NE(std::system((tool + " --tx --waterfall " + png + " < /dev/null 2>/dev/null").c_str()), 0);
  EXPECT_NE(std::system((tool + " --rx " + wav + " --waterfall /nonexistent/x.png > /dev/null 2>&1").c_str()), 0);
}

}  // namespace
}  // namespace zt::tuning
