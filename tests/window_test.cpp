// The window front end on a display of the test's own (Xvfb): the real
// program's screen read back pixel by pixel and compared with what the
// console font draws for the same cells (the program's screen taken from
// the harness), the border colour after the border setting changes, the
// Shift key line while Shift is held alone, and the screen kept sharp at
// twice the size.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <memory>

#include "config/display_options.h"
#include "platform/keyboard.h"
#include "tests/harness.h"
#include "tests/temp_dir.h"
#include "tests/vga_reference.h"
#include "tests/x_display.h"

namespace zt {
namespace {

constexpr int kPicW = 736, kPicH = 416, kBorder = 8;

// Where the picture stands in a capture of the window.
struct Place {
  int scale, x, y;
};
Place place_of(const XImageCopy& img) {
  int s = std::max(1, std::min(img.w / kPicW, img.h / kPicH));
  return {s, (img.w - kPicW * s) / 2, (img.h - kPicH * s) / 2};
}

// A row of the harness's screen: character and attribute bytes.
std::string row_cells(const Harness& h, int row) {
  std::string cells;
  for (int c = 1; c <= 80; ++c) {
    cells += static_cast<char>(h.ch(row, c));
    cells += static_cast<char>(h.attr(row, c));
  }
  return cells;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    x = std::make_unique<XTestDisplay>("1920x1080x24");
    if (!x->ok()) GTEST_SKIP() << "no display for the window: " << x->why();
    font = read_reference_font(kDefaultConsoleFont);
    ASSERT_TRUE(font.ok) << kDefaultConsoleFont;
  }

  void start(std::vector<std::string> extra = {}) {
    std::vector<std::string> options = {"--call", "N0CALL", "--com2", "air:window" + std::to_string(getpid()),
                                        "--speaker", "off"};
    options.insert(options.end(), extra.begin(), extra.end());
    program = std::make_unique<WindowProgram>(x->name(), dir.path, options);
    win = x->wait_window(program->pid());
    ASSERT_NE(win, 0u) << file_text(program->stderr_path());
    x->focus(win);
  }

  // Whether a cell of the capture is the font's drawing of ch in attr.
  bool cell_is(const XImageCopy& img, int row, int col, uint8_t ch, uint8_t attr, bool chars_on) const {
    const Place p = place_of(img);
    return cell_shows(img.px, img.w, img.h, p.x + (kBorder + col * 9) * p.scale, p.y + (kBorder + row * 16) * p.scale,
                      p.scale, reference_cell(font, ch, attr, chars_on));
  }
  // Whether a row (1-25) shows the cells; a column in `any_digit` may show
  // any digit in its attribute (the clock's fields).
  bool row_is(const XImageCopy& img, int row, const std::string& cells, bool chars_on = true,
              const std::vector<int>& any_digit = {}) const {
    if (img.w < kPicW || img.h < kPicH) return false;
    for (int c = 0; c < 80; ++c) {
      const uint8_t ch = static_cast<uint8_t>(cells[c * 2]), attr = static_cast<uint8_t>(cells[c * 2 + 1]);
      if (std::find(any_digit.begin(), any_digit.end(), c + 1) != any_digit.end()) {
        bool digit = false;
        for (char d = '0'; d <= '9' && !digit; ++d) digit = cell_is(img, row - 1, c, d, attr, chars_on);
        if (!digit) return false;
      } else if (!cell_is(img, row - 1, c, ch, attr, chars_on)) {
        return false;
      }
    }
    return true;
  }
  bool wait_row(int row, const std::string& cells, int timeout_ms = 10000) {
    return x->wait_for(win, [&](const XImageCopy& img) { return row_is(img, row, cells); }, timeout_ms);
  }
  uint32_t border_pixel(const XImageCopy& img) const {
    const Place p = place_of(img);
    return img.at(p.x + 2 * p.scale, p.y + 2 * p.scale);
  }

  std::unique_ptr<XTestDisplay> x;
  ReferenceFont font;
  TempDir dir;
  std::unique_ptr<WindowProgram> program;
  Window win = 0;
};

// The title line (its clock fields any digits), the receive status line of
// box-drawing characters (0xC6 and 0xCD have a ninth column, 0xB5 has
// none) and the function-key line, at 1x and at 2x after a resize.
TEST_F(WindowTest, RowsArePixelForPixelTheFontsDrawingAtEveryScale) {
  Harness h;
  std::vector<int> clock_fields;
  for (int c = 1; c <= 80; ++c)
    if ((c < 20 || c > 60) && h.ch(1, c) >= '0' && h.ch(1, c) <= '9') clock_fields.push_back(c);
  ASSERT_EQ(clock_fields.size(), 12u);
  start();
  ASSERT_TRUE(wait_row(16, row_cells(h, 16)));
  XImageCopy img = x->capture(win);
  EXPECT_EQ(place_of(img).scale, 2);  // the largest that fits 1920 x 1080
  EXPECT_TRUE(row_is(img, 1, row_cells(h, 1), true, clock_fields));
  EXPECT_TRUE(row_is(img, 25, row_cells(h, 25)));
  EXPECT_EQ(border_pixel(img), kReferencePalette[7]);

  x->resize(win, kPicW + 40, kPicH + 30);
  ASSERT_TRUE(x->wait_for(win, [&](const XImageCopy& i) {
    return i.w == kPicW + 40 && row_is(i, 16, row_cells(h, 16));
  }));
  img = x->capture(win);
  EXPECT_EQ(place_of(img).scale, 1);
  EXPECT_TRUE(row_is(img, 1, row_cells(h, 1), true, clock_fields));
  EXPECT_TRUE(row_is(img, 25, row_cells(h, 25)));
  EXPECT_EQ(img.at(5, 5), 0x000000u);  // beyond the border: black
  EXPECT_EQ(border_pixel(img), kReferencePalette[7]);
}

// The CW identification's banner on row 25 blinks (attribute bit 7): every
// capture shows it in one phase or the other, and both come.
TEST_F(WindowTest, TheBlinkingBannerShowsInBothPhases) {
  Harness h;
  h.ctrl('t');
  h.run_ticks(16);  // keyed up
  h.type("\t");
  const std::string banner = row_cells(h, 25);
  ASSERT_NE(h.attr(25, 1) & 0x80, 0);
  start();
  ASSERT_TRUE(wait_row(16, row_cells(Harness(), 16)));
  x->tap(XK_t, {XK_Control_L});
  std::this_thread::sleep_for(std::chrono::seconds(1));
  x->tap(XK_Tab);
  bool on = false, off = false, other = false;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (!(on && off) && std::chrono::steady_clock::now() < until) {
    XImageCopy img = x->capture(win);
    const bool is_on = row_is(img, 25, banner, true), is_off = row_is(img, 25, banner, false);
    if (on || off || is_on || is_off) {  // once it is shown
      on = on || is_on;
      off = off || is_off;
      other = other || (!is_on && !is_off);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  EXPECT_TRUE(on);
  EXPECT_TRUE(off);
  EXPECT_FALSE(other);
}

// The border setting on the configuration screens (Ctrl-F1, the second
// screen's "HAVE BORDER" NO, Enter, Y): light grey, then black.
TEST_F(WindowTest, TheBorderTakesTheBorderSettingsColour) {
  Harness h;
  for (uint8_t scan : {scan::kCtrlF1, scan::kPgDn, scan::kDown, scan::kDown}) {
    h.ext(scan);
    h.run_ticks(8);
  }
  for (char c : std::string(" \ry")) {
    h.type(std::string(1, c));
    h.run_ticks(8);
  }
  ASSERT_EQ(h.video().border(), 0);
  start();
  ASSERT_TRUE(wait_row(16, row_cells(Harness(), 16)));
  EXPECT_EQ(border_pixel(x->capture(win)), kReferencePalette[7]);
  x->tap(XK_F1, {XK_Control_L});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (KeySym k : {XK_Next, XK_Down, XK_Down, XK_space, XK_Return, XK_y}) {
    x->tap(k);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(x->wait_for(win, [&](const XImageCopy& img) { return border_pixel(img) == kReferencePalette[0]; }));
  const XImageCopy img = x->capture(win);
  const Place p = place_of(img);
  EXPECT_EQ(img.at(p.x + (kPicW - 3) * p.scale, p.y + (kPicH - 3) * p.scale), kReferencePalette[0]);
}

// Shift held alone: row 25 becomes the Shift key line, and the function-key
// line again when it is let go.
TEST_F(WindowTest, ShiftHeldAloneShowsTheShiftKeyLine) {
  Harness h;
  const std::string normal = row_cells(h, 25);
  h.program().pf.keyboard.set_held_modifiers(kShiftLeft);
  h.run_ticks(2);
  const std::string shifted = row_cells(h, 25);
  ASSERT_NE(shifted, normal);
  start();
  ASSERT_TRUE(wait_row(25, normal));
  x->key(XK_Shift_L, true);
  EXPECT_TRUE(wait_row(25, shifted, 3000));
  x->key(XK_Shift_L, false);
  EXPECT_TRUE(wait_row(25, normal, 3000));
}

}  // namespace
}  // namespace zt
