// The terminal front end's cursor moves: the shortest sequence for each
// kind of step, byte for byte, and from many places to many others that
// the move lands where it should (followed by a small VT interpreter) and
// is never longer than the absolute move.
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/term_motion.h"
#include "tests/mini_terminal.h"

namespace zt {
namespace {

struct MoveCase {
  const char* what;
  int from_row, from_col, row, col;
  const char* bytes;
  bool plain = true;
};

TEST(CursorMotion, EachStepTakesItsShortestForm) {
  const MoveCase cases[] = {
      {"nowhere to go", 5, 5, 5, 5, ""},
      {"unknown position: absolute", -1, -1, 14, 22, "\x1b[15;23H"},
      {"absolute to the first column", -1, -1, 23, 0, "\x1b[24H"},
      {"absolute home", -1, -1, 0, 0, "\x1b[H"},
      {"carriage return", 23, 40, 23, 0, "\r"},
      {"backspace", 14, 9, 14, 8, "\b"},
      {"forward one", 14, 9, 14, 10, "\x1b[C"},
      {"forward several", 14, 9, 14, 15, "\x1b[6C"},
      {"back several", 15, 20, 15, 12, "\x1b[8D"},
      {"a column far off", 15, 20, 15, 70, "\x1b[71G"},
      {"down one", 14, 30, 15, 30, "\x1b" "D"},
      {"up one", 15, 30, 14, 30, "\x1b" "M"},
      {"up one and across", 15, 20, 14, 2, "\x1b" "M\x1b[3G"},
      {"down several to the first column", 14, 30, 23, 0, "\x1b[9B\r"},
      {"up several", 23, 0, 14, 0, "\x1b[9A"},
      {"without plain controls: CHA for the first column", 23, 40, 23, 0, "\x1b[G", false},
      {"without plain controls: CUB for one back", 14, 9, 14, 8, "\x1b[D", false},
  };
  for (const MoveCase& c : cases) {
    MotionOptions o;
    o.plain_controls = c.plain;
    std::string out;
    append_cursor_motion(out, c.from_row, c.from_col, c.row, c.col, o);
    EXPECT_EQ(out, c.bytes) << c.what;
    EXPECT_EQ(cursor_motion_bytes(c.from_row, c.from_col, c.row, c.col, o), static_cast<int>(out.size())) << c.what;
  }
  // IND from the terminal's last row would scroll: a terminal of 30 rows
  // takes it from row 25, one of 25 rows does not. (RI never goes up from
  // the first row, since there is no row above.)
  MotionOptions tall;
  tall.screen_rows = 30;
  std::string out;
  append_cursor_motion(out, 24, 3, 25, 3, tall);
  EXPECT_EQ(out, "\x1b" "D");
  out.clear();
  append_cursor_motion(out, 24, 3, 25, 3);
  EXPECT_EQ(out, "\x1b[B");
}

TEST(CursorMotion, LandsWhereItShouldAndIsNeverLongerThanAbsolute) {
  const int rows[] = {0, 1, 2, 9, 13, 14, 15, 22, 23, 24};
  const int cols[] = {0, 1, 2, 8, 9, 10, 19, 20, 40, 78, 79};
  for (bool plain : {true, false})
    for (int fr : rows)
      for (int fc : cols)
        for (int r : rows)
          for (int c : cols) {
            MotionOptions o;
            o.plain_controls = plain;
            MiniTerminal t;
            std::string place;
            append_cursor_motion(place, -1, -1, fr, fc, o);
            t.feed(place);
            std::string move;
            append_cursor_motion(move, fr, fc, r, c, o);
            t.feed(move);
            std::string absolute;
            append_cursor_motion(absolute, -1, -1, r, c, o);
            ASSERT_EQ(t.row(), r) << fr << "," << fc << " -> " << r << "," << c;
            ASSERT_EQ(t.col(), c) << fr << "," << fc << " -> " << r << "," << c;
            ASSERT_LE(move.size(), absolute.size());
            if (!plain) {
              ASSERT_EQ(move.find_first_of("\r\b"), std::string::npos);
            }
          }
}

}  // namespace
}  // namespace zt
