#pragma once
// The end-to-end check that a program left its terminal as it found it.
#include <gtest/gtest.h>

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

}  // namespace zt
