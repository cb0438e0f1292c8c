#pragma once
// Whole screen rows to compare with Harness::row(): a text padded with
// blanks to 80 cells (box characters count one cell each), a text standing
// at a column, and a receive-window line with its line-end marker.
#include <string>

namespace zt {

inline std::string padded(const std::string& utf8_row) {
  size_t cells = 0;
  for (unsigned char c : utf8_row) cells += (c & 0xC0) != 0x80;
  return cells >= 80 ? utf8_row : utf8_row + std::string(80 - cells, ' ');
}

inline std::string at(int col, const std::string& text) { return padded(std::string(col - 1, ' ') + text); }

// A received line on the receive window: its text, blanks, the marker in
// column 80 ("<" after CR LF).
inline std::string window_line(const std::string& text, const std::string& marker = "<") {
  return padded(text).substr(0, 79) + marker;
}

}  // namespace zt
