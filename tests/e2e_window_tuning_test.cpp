// The window's tuning panel in the real program (--window under a display
// of the test's own, Xvfb), its COM2 on a recording (wav:) of a steady tone
// and a signal 900 Hz below the set tones: the panel comes below the text
// screen, whose rows 1-25 are pixel for pixel the font's drawing of the
// program's screen as without it; the tone shows in the waterfall's pixel
// column for its frequency; the status row reads the set tones and the
// frequency control searching; nothing is received until a click (XTest) on
// the signal's column, after which the status row follows the signal and
// its text is received; the program's own way out then ends it with status
// 0.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/display_options.h"
#include "platform/tuning/colour_scale.h"
#include "platform/tuning/tuning_model.h"
#include "tests/harness.h"
#include "tests/rtty_recording.h"
#include "tests/temp_dir.h"
#include "tests/vga_reference.h"
#include "tests/x_display.h"
#undef Status  // Xlib's

namespace zt {
namespace {

constexpr int kPicW = 736, kPicH = 416, kBorder = 8, kColumns = 720;

class WindowTuningEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    x = std::make_unique<XTestDisplay>("1920x1080x24");
    if (!x->ok()) GTEST_SKIP() << "no display for the window: " << x->why();
    font = read_reference_font(kDefaultConsoleFont);
    ASSERT_TRUE(font.ok) << kDefaultConsoleFont;
  }

  static int scale_of(const XImageCopy& img) { return std::max(1, img.w / kPicW); }
  // The text of a row of the text screen (1-25) or of the panel (26 the
  // status row, 27 the scale row), read back from the glyphs; '?' where a
  // cell shows no printable ASCII character (a graphic one, the cursor).
  std::string text_of(const XImageCopy& img, int row) const {
    const int s = scale_of(img);
    const int y = row <= 25 ? (kBorder + (row - 1) * 16) * s : (kPicH + (row - 26) * 16) * s;
    std::string text;
    if (img.h < y + 16 * s) return text;
    for (int c = 0; c < 80; ++c) {
      const char ch = read_text_cell(font, img.px, img.w, (kBorder + c * 9) * s, y, s);
      text += ch ? ch : '?';
    }
    return text;
  }
  // Whether a cell of the text screen is the font's drawing of ch in attr.
  bool cell_is(const XImageCopy& img, int row, int col, uint8_t ch, uint8_t attr) const {
    const int s = scale_of(img);
    return cell_shows(img.px, img.w, img.h, (kBorder + col * 9) * s, (kBorder + row * 16) * s, s,
                      reference_cell(font, ch, attr, true));
  }
  // The first of a row's cells (1-25) that is not the font's drawing of the
  // harness's, or 0; the clock's fields on row 1 may show any digit, and
  // the cursor's cell is not looked at (it blinks).
  int first_difference(const XImageCopy& img, Harness& h, int row) const {
    for (int c = 1; c <= 80; ++c) {
      if (row - 1 == h.video().cursor_row() && c - 1 == h.video().cursor_col()) continue;
      const uint8_t ch = h.ch(row, c), attr = h.attr(row, c);
      bool same = cell_is(img, row - 1, c - 1, ch, attr);
      if (!same && row == 1 && ch >= '0' && ch <= '9')
        for (char d = '0'; d <= '9' && !same; ++d) same = cell_is(img, 0, c - 1, static_cast<uint8_t>(d), attr);
      if (!same) return c;
    }
    return 0;
  }
  // The column of the strongest pixel of the waterfall's newest lines
  // below a frequency, and its intensity (the colour scale read back).
  std::pair<int, int> strongest_below(const XImageCopy& img, double hz) const {
    static const std::vector<uint32_t> scale = [] {
      std::vector<uint32_t> v;
      for (int i = 0; i < 256; ++i) {
        const tuning::Rgb c = tuning::level_colour(static_cast<uint8_t>(i));
        v.push_back(static_cast<uint32_t>(c.r) << 16 | c.g << 8 | c.b);
      }
      return v;
    }();
    const int s = scale_of(img);
    int best = -1, best_level = -1;
    for (int line = 0; line < 8; ++line)
      for (int c = 0; c < model.column_of(hz, kColumns); ++c) {
        const uint32_t v = img.at((kBorder + c) * s, (kPicH + 32 + line) * s);
        const int level = static_cast<int>(std::find(scale.begin(), scale.end(), v) - scale.begin());
        if (level < 256 && level > best_level) best = c, best_level = level;
      }
    return {best, best_level};
  }
  bool screen_has(const XImageCopy& img, const std::string& text) const {
    for (int row = 1; row <= 27; ++row)
      if (text_of(img, row).find(text) != std::string::npos) return true;
    return false;
  }
  std::string screen_text(const XImageCopy& img) const {
    std::string all;
    for (int row = 1; row <= 27; ++row) all += text_of(img, row) + "\n";
    return all;
  }

  std::unique_ptr<XTestDisplay> x;
  ReferenceFont font;
  TempDir dir;
  tuning::TuningModel model;  // the program's mapping of frequencies to columns
};

TEST_F(WindowTuningEndToEnd, ASteadyToneInItsColumnAndASignalFarOffReceivedOnceClickedOn) {
  const std::string in = dir.path + "/in.wav";
  // The signal's mark at 1225 Hz, 900 Hz below the set 2125; the tone at
  // 600 Hz.
  write_rtty_recording(in, "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\r\n", 1225, 40, 600, 23);
  WindowProgram program(x->name(), dir.path, {"--call", "N0BBB", "--com2", "wav:" + in, "--speaker", "off"});
  const Window win = x->wait_window(program.pid());
  ASSERT_NE(win, 0u) << file_text(program.stderr_path());
  x->focus(win);

  // The window holds the screen and the panel at 2x, the panel's
  // waterfall what the desktop leaves room for (60 lines).
  Harness h;
  ASSERT_TRUE(x->wait_for(win, [&](const XImageCopy& i) {
    return i.w == 2 * kPicW && i.h == 2 * (kPicH + 32 + 60) && first_difference(i, h, 16) == 0 &&
           text_of(i, 26).find("AFC SEARCHING") != std::string::npos;
  })) << screen_text(x->capture(win));

  // Rows 1-25 as without the panel.
  XImageCopy img = x->capture(win);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(first_difference(img, h, row), 0) << "row " << row;
  const std::string status = text_of(img, 26);
  EXPECT_EQ(status.substr(0, 30), " MARK 2125 HZ   SPACE 2295 HZ ") << status;
  EXPECT_NE(status.find("SQUELCH SHUT"), std::string::npos) << status;
  EXPECT_NE(text_of(img, 27).find("1000"), std::string::npos) << text_of(img, 27);

  // The tone is the strongest below the signal, in its column.
  const auto [column, level] = strongest_below(img, 1100);
  EXPECT_NEAR(column, model.column_of(600, kColumns), 1);
  EXPECT_GT(level, 128);

  // A click on the signal's centre, on the waterfall.
  const int centre = model.column_of(1225 + 85, kColumns);
  x->click(win, (kBorder + centre) * 2 + 1, (kPicH + 32 + 20) * 2);
  EXPECT_TRUE(x->wait_for(win, [&](const XImageCopy& i) { return screen_has(i, "QUICK BROWN FOX"); }, 10000))
      << screen_text(x->capture(win));
  EXPECT_TRUE(x->wait_for(win, [&](const XImageCopy& i) {
    const std::string s = text_of(i, 26);
    return s.find("MARK 122") != std::string::npos && s.find("AFC LOCKED") != std::string::npos;
  }, 3000)) << screen_text(x->capture(win));

  // The program's own way out (Ctrl-O, Ctrl-U) ends it with status 0, the
  // window and the panel given up on the way (in the sanitizer build, with
  // everything freed).
  x->tap(XK_o, {XK_Control_L});
  EXPECT_TRUE(x->wait_for(win, [&](const XImageCopy& i) { return screen_has(i, "ABORT"); }, 3000))
      << screen_text(x->capture(win));
  x->tap(XK_u, {XK_Control_L});
  EXPECT_EQ(program.wait_exit(), 0) << file_text(program.stderr_path());
}

}  // namespace
}  // namespace zt
