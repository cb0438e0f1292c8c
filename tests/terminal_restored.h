#pragma once
// The end-to-end checks that a program left its terminal and its serial
// line as it found them.
#include <gtest/gtest.h>
#include <termios.h>

#include <fstream>
#include <string>

#include "tests/tmux_session.h"

namespace zt {

// The terminal of window "z" is back as it was: the alternate screen off and
// the settings `stty -g` wrote to `before` are those it wrote to `after`.
inline void expect_terminal_restored(TmuxSession& t, const std::string& before, const std::string& after) {
  EXPECT_EQ(t.run("display-message -p -t zt:z '#{alternate_on}'"), "0\n");
  std::ifstream b(before), a(after);
  std::string sb, sa;
  std::getline(b, sb);
  std::getline(a, sa);
  EXPECT_FALSE(sb.empty());
  EXPECT_EQ(sb, sa);
}

// A serial line's settings after the program let it go are those it had
// before the program took it (a pty has no modem lines to read back; its
// settings show that the release ran).
inline void expect_line_restored(const termios& before, const termios& after) {
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

}  // namespace zt
