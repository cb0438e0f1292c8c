// The window's tuning panel on a display of the test's own (Xvfb), the
// window front end in this process with a tuning model that the test feeds
// as a sound unit would: the panel comes when a source attaches, the window
// growing to hold it while the text screen's pixels stay exactly as they
// were, and goes (the window as before) when it detaches; its status and
// scale rows are the model's texts drawn from the font file in their
// colours; the waterfall shows each line's tone in the pixel column its
// frequency maps to, newest line on top, and is pixel for pixel the model's
// picture however many lines come between two draws; a click on the panel hands the
// clicked column's frequency to the source.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "config/display_options.h"
#include "platform/linux/psf_font.h"
#include "platform/linux/sdl_ui.h"
#include "platform/tuning/colour_scale.h"
#include "platform/tuning/tuning_model.h"
#include "platform/video.h"
#include "tests/harness.h"
#include "tests/vga_reference.h"
#include "tests/x_display.h"
// Xlib's return type; here the tuning display's status.
#undef Status

namespace zt {
namespace {

constexpr int kPicW = 736, kPicH = 416, kBorder = 8, kColumns = 720;

uint32_t rgb(tuning::Rgb c) { return static_cast<uint32_t>(c.r) << 16 | c.g << 8 | c.b; }

class RecordingSource : public tuning::TuningSource {
 public:
  void retune(double centre_hz) override {
    std::lock_guard g(m_lock);
    m_retunes.push_back(centre_hz);
  }
  std::vector<double> retunes() {
    std::lock_guard g(m_lock);
    return m_retunes;
  }

 private:
  std::mutex m_lock;
  std::vector<double> m_retunes;
};

// A line of the waterfall with one tone at its bin.
tuning::Line line_with_tone(const tuning::TuningModel& model, double hz) {
  tuning::Line line{};
  line.fill(20);
  line[static_cast<size_t>(model.column_of(hz, tuning::kBins))] = 255;
  return line;
}

class WindowTuningPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    x = std::make_unique<XTestDisplay>("1920x1080x24");
    if (!x->ok()) GTEST_SKIP() << "no display for the window: " << x->why();
    ref = read_reference_font(kDefaultConsoleFont);
    ASSERT_TRUE(ref.ok) << kDefaultConsoleFont;
    ASSERT_EQ(load_cp437_font(kDefaultConsoleFont, font), "");
    setenv("DISPLAY", x->name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    // The program's screen, the cursor hidden (its blinking is no part of
    // what is compared).
    Harness h;
    video.set_mode(3);
    std::copy(h.video().page(0), h.video().page(0) + VideoAdapter::kPageBytes, video.page(0));
    video.set_border(h.video().border());
    video.set_cursor_shape(0x20, 0);
    SdlUi::Options options;
    options.tuning = &model;
    ui = std::make_unique<SdlUi>(font, options);
    ASSERT_EQ(ui->error(), "");
    ui->present(video);
    win = x->wait_window(getpid());
    ASSERT_NE(win, 0u);
  }
  void TearDown() override {
    ui.reset();  // before the model
  }

  // The scale of the picture in a capture (its width is the window's).
  static int scale_of(const XImageCopy& img) { return std::max(1, img.w / kPicW); }
  // Whether a capture shows a row of the panel (0 the status row, 1 the
  // scale row): each cell the font's drawing of the text in its colour.
  bool panel_row_is(const XImageCopy& img, int row, const std::string& text, const std::vector<uint32_t>& ink) const {
    const int s = scale_of(img), top = (kPicH + row * 16) * s;
    if (img.h < top + 16 * s) return false;
    for (int c = 0; c < 80; ++c)
      if (!cell_shows(img.px, img.w, img.h, (kBorder + c * 9) * s, top, s,
                      reference_text_cell(ref, static_cast<uint8_t>(text[static_cast<size_t>(c)]), ink[c], 0)))
        return false;
    return true;
  }
  // The colour of a pixel of the waterfall (line, column at 1x).
  static uint32_t waterfall_at(const XImageCopy& img, int line, int column) {
    const int s = scale_of(img);
    return img.at((kBorder + column) * s, (kPicH + 32 + line) * s);
  }
  // The column of the brightest pixel on a line of the waterfall.
  static int brightest(const XImageCopy& img, int line) {
    const uint32_t top = rgb(tuning::level_colour(255));
    for (int c = 0; c < kColumns; ++c)
      if (waterfall_at(img, line, c) == top) return c;
    return -1;
  }

  // Whether a line's brightest pixel is in the column of a frequency (or
  // next to it: the model's 1,024 bins do not fall evenly on 720 columns).
  bool shows(const XImageCopy& img, int line, double hz) const {
    const int c = brightest(img, line);
    return c >= 0 && std::abs(c - model.column_of(hz, kColumns)) <= 1;
  }

  std::unique_ptr<XTestDisplay> x;
  ReferenceFont ref;
  CellFont font;
  VideoAdapter video;
  tuning::TuningModel model;
  std::unique_ptr<SdlUi> ui;
  Window win = 0;
};

TEST_F(WindowTuningPanel, ComesBelowTheScreenWithTheModelsRowsAndGoesAgain) {
  ASSERT_TRUE(x->wait_for(win, [&](const XImageCopy& i) { return i.w == 2 * kPicW && i.h == 2 * kPicH; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const XImageCopy before = x->capture(win);
  EXPECT_EQ(before.at(2 * 2, 2 * 2), kReferencePalette[video.border() & 15]);

  RecordingSource source;
  model.attach(&source);
  const tuning::Status status{2125, 2295, 12.4, tuning::AfcState::Locked, true};
  // Three lines, oldest first: 500, then 1500, then 2999 Hz.
  for (double hz : {500.0, 1500.0, 2999.0}) model.push(line_with_tone(model, hz), status);

  // The status row in its colours: the mark and space fields in their
  // markers' colours, the rest in the scale's.
  const std::string text = tuning::status_text(model, status, 80);
  ASSERT_EQ(text.substr(0, 30), " MARK 2125 HZ   SPACE 2295 HZ ");
  EXPECT_NE(text.find("SNR +12 DB"), std::string::npos) << text;
  EXPECT_NE(text.find("AFC LOCKED"), std::string::npos) << text;
  EXPECT_NE(text.find("SQUELCH OPEN"), std::string::npos) << text;
  std::vector<uint32_t> status_ink(80, rgb(tuning::kScaleColour));
  for (int c = 1; c < 13; ++c) status_ink[c] = rgb(tuning::kMarkColour);
  for (int c = 16; c < 29; ++c) status_ink[c] = rgb(tuning::kSpaceColour);
  const tuning::ScaleRow scale = tuning::scale_row(model, status, 80);
  std::vector<uint32_t> scale_ink(80, rgb(tuning::kScaleColour));
  scale_ink[static_cast<size_t>(scale.mark_column)] = rgb(tuning::kMarkColour);
  scale_ink[static_cast<size_t>(scale.space_column)] = rgb(tuning::kSpaceColour);
  ASSERT_TRUE(x->wait_for(win, [&](const XImageCopy& i) {
    return panel_row_is(i, 0, text, status_ink) && panel_row_is(i, 1, scale.text, scale_ink) && brightest(i, 2) >= 0;
  })) << "the panel's rows never showed";
  XImageCopy img = x->capture(win);

  // The window grew at the same scale; the waterfall takes the room the
  // desktop leaves (1080 - 64 at 2x: 508 - 416 - 32 = 60 lines).
  EXPECT_EQ(img.w, 2 * kPicW);
  EXPECT_EQ(img.h, 2 * (kPicH + 32 + 60));
  // The text screen's pixels as they were, border included.
  int differ = 0;
  for (int y = 0; y < before.h; ++y)
    for (int xx = 0; xx < before.w; ++xx) differ += img.at(xx, y) != before.at(xx, y);
  EXPECT_EQ(differ, 0);

  // Newest first, each tone in its column; lines not pushed yet at the
  // bottom of the scale.
  EXPECT_TRUE(shows(img, 0, 2999));
  EXPECT_TRUE(shows(img, 1, 1500));
  EXPECT_TRUE(shows(img, 2, 500));
  EXPECT_EQ(waterfall_at(img, 0, 10), rgb(tuning::level_colour(20)));
  EXPECT_EQ(waterfall_at(img, 3, 10), rgb(tuning::level_colour(0)));
  EXPECT_EQ(waterfall_at(img, 59, 719), rgb(tuning::level_colour(0)));
  EXPECT_EQ(img.at(2 * 3, 2 * (kPicH + 40)), 0u);  // beside the columns: black

  // A new line moves the others down.
  model.push(line_with_tone(model, 1000), status);
  EXPECT_TRUE(x->wait_for(win, [&](const XImageCopy& i) {
    return shows(i, 0, 1000) && shows(i, 1, 2999) && shows(i, 3, 500);
  }));

  // Lines of noise, a few at a time and then more than the waterfall
  // holds at once: every pixel of the waterfall is the model's picture.
  std::mt19937 rng(23);
  for (int burst : {1, 3, 2, 70, 5}) {
    for (int i = 0; i < burst; ++i) {
      tuning::Line noise;
      for (uint8_t& v : noise) v = static_cast<uint8_t>(rng() % 256);
      model.push(noise, status);
    }
    const tuning::Picture want = model.picture(kColumns, 60);
    EXPECT_TRUE(x->wait_for(win, [&](const XImageCopy& i) {
      for (int line = 0; line < 60; ++line)
        for (int c = 0; c < kColumns; ++c)
          if (waterfall_at(i, line, c) != rgb(tuning::level_colour(want.at(line, c)))) return false;
      return true;
    }, 3000)) << "after a burst of " << burst;
  }

  // A click on the waterfall and one on the status row: each column's own
  // frequency (the middle of its pixel column at 2x).
  const int far = model.column_of(2125 + 85 - 900, kColumns);
  x->click(win, (kBorder + far) * 2 + 1, (kPicH + 32 + 30) * 2 + 1);
  x->click(win, (kBorder + 5) * 2 + 1, (kPicH + 4) * 2);
  // Not on the panel: the text screen and the black beside the columns.
  x->click(win, 400, 400);
  x->click(win, 3, (kPicH + 40) * 2);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (source.retunes().size() < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::vector<double> retunes = source.retunes();
  ASSERT_EQ(retunes.size(), 2u);
  EXPECT_DOUBLE_EQ(retunes[0], model.column_hz(far, kColumns));
  EXPECT_NEAR(retunes[0], 2125 + 85 - 900, 3.75);  // 2,700 Hz over 720 columns
  EXPECT_DOUBLE_EQ(retunes[1], model.column_hz(5, kColumns));

  // Detached: the panel goes, the window is as before.
  model.detach(&source);
  ASSERT_TRUE(x->wait_for(win, [&](const XImageCopy& i) { return i.w == before.w && i.h == before.h; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  img = x->capture(win);
  differ = 0;
  for (int y = 0; y < before.h; ++y)
    for (int xx = 0; xx < before.w; ++xx) differ += img.at(xx, y) != before.at(xx, y);
  EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace zt
