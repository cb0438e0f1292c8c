// The tuning display's terminal rendering on its own: nothing while the
// model has no source or the terminal has 25 rows; once drawn, nothing more
// until something changes, and then not before a quarter of a second; a
// new pair of lines moves the waterfall with the terminal's scrolling and
// costs about its row; no byte ever lands on rows 1-25; 16 colours give
// grey shades; a click on the display's rows tunes its column, one on the
// PC screen nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/term_tuning.h"

namespace zt {
namespace {

struct Source : tuning::TuningSource {
  std::vector<double> retuned;
  void retune(double hz) override { retuned.push_back(hz); }
};

tuning::Line line_at(const tuning::TuningModel& m, double hz) {
  tuning::Line l{};
  l[static_cast<size_t>((hz - m.span().low_hz) / (m.span().high_hz - m.span().low_hz) * tuning::kBins)] = 250;
  return l;
}

// Returns the rows (from 1) that cursor positions in the output name.
std::vector<int> rows_addressed(const std::string& out) {
  std::vector<int> rows;
  for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 2)) {
    size_t end = out.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || out[end] != 'H') continue;
    rows.push_back(at + 2 == end ? 1 : std::stoi(out.substr(at + 2, end - at - 2)));
  }
  return rows;
}

TEST(TermTuning, DrawsOnlyWhatChangedAtMostFourTimesASecondAndNeverAboveRow26) {
  tuning::TuningModel model;
  Source source;
  TermTuning view(model, ColourDepth::Cube256);
  std::string out;
  int64_t now = 1000000;
  EXPECT_FALSE(view.draw(out, 32, 80, now));  // no source
  model.attach(&source);
  EXPECT_FALSE(view.shown(25, 80));
  EXPECT_FALSE(view.draw(out, 25, 80, now));
  EXPECT_TRUE(out.empty());

  EXPECT_TRUE(view.draw(out, 32, 80, now));
  const size_t full = out.size();
  EXPECT_GT(full, 7u * 80);  // every cell of rows 26-32
  for (int row : rows_addressed(out)) EXPECT_GE(row, 26);
  out.clear();
  EXPECT_FALSE(view.draw(out, 32, 80, now + 300000));  // nothing new

  model.push(line_at(model, 1000), tuning::Status{2125, 2295, -99, tuning::AfcState::Searching, false});
  EXPECT_FALSE(view.draw(out, 32, 80, now + 100000));  // too soon after the last
  EXPECT_TRUE(view.draw(out, 32, 80, now + 300000));   // the status row and the tones on the scale
  for (int row : rows_addressed(out)) EXPECT_TRUE(row == 26 || row == 27) << out;
  out.clear();

  // The second line makes a pair: the waterfall moves down a row, and the
  // new top row is drawn, in well under two rows of bytes.
  model.push(line_at(model, 1500), tuning::Status{2125, 2295, -99, tuning::AfcState::Searching, false});
  EXPECT_TRUE(view.draw(out, 32, 80, now + 600000));
  EXPECT_NE(out.find("\x1b[28;32r\x1b[28H\x1bM\x1b[r"), std::string::npos) << out;
  EXPECT_LT(out.size(), full / 3);
  for (int row : rows_addressed(out)) EXPECT_GE(row, 26);
  // The tones, each in a half of its cell.
  EXPECT_TRUE(out.find("\u2580") != std::string::npos || out.find("\u2584") != std::string::npos) << out;

  // Asked to draw everything again (a repaint), it does at once.
  out.clear();
  view.invalidate();
  EXPECT_TRUE(view.draw(out, 32, 80, now + 650000));
  EXPECT_GT(out.size(), 7u * 80);
  for (int row : rows_addressed(out)) EXPECT_GE(row, 26);
}

TEST(TermTuning, SixteenColoursGiveGreyShadesAndAClickOnTheDisplayTunesItsColumn) {
  tuning::TuningModel model;
  Source source;
  model.attach(&source);
  for (int i = 0; i < 2; ++i) model.push(line_at(model, 2000), tuning::Status{});
  TermTuning view(model, ColourDepth::Ansi16);
  std::string out;
  ASSERT_TRUE(view.draw(out, 30, 100, 0));
  EXPECT_NE(out.find("\u2588"), std::string::npos);    // the tone: a full block
  EXPECT_EQ(out.find("\u2580"), std::string::npos);    // no half blocks
  EXPECT_EQ(out.find("38;5;"), std::string::npos);     // no palette colours
  EXPECT_EQ(out.find("38;2;"), std::string::npos);

  EXPECT_FALSE(view.click(25, 10, 30, 100));  // the PC screen
  EXPECT_FALSE(view.click(31, 10, 30, 100));  // below the terminal
  EXPECT_TRUE(view.click(26, 1, 30, 100));    // the status row
  EXPECT_TRUE(view.click(30, 100, 30, 100));  // the waterfall's last cell
  ASSERT_EQ(source.retuned.size(), 2u);
  EXPECT_DOUBLE_EQ(source.retuned[0], model.column_hz(0, 100));
  EXPECT_DOUBLE_EQ(source.retuned[1], model.column_hz(99, 100));
}

}  // namespace
}  // namespace zt
