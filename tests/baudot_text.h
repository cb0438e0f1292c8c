#pragma once
// Baudot text for tests: what a distant teleprinter prints from sent codes
// (letters and figures shift; CR and LF as themselves, BEL as 7), and the
// codes a distant station sends for a text (LTRS first, shifts as needed,
// figures shifted again after a space, on which receivers unshift;
// characters Baudot cannot carry are left out).
#include <cstdint>
#include <string>
#include <vector>

namespace zt {

inline const char kBaudotLetterRow[] = "\0E\nA SIU\rDRJNFCKTZLWHYPQOBG\0MXV\0";
inline const char kBaudotFigureRow[] = "\0" "3\n- \a87\r$4',!:(5\")2#6019?&\0./;\0";

inline std::string decode_baudot(const std::vector<uint8_t>& codes) {
  std::string out;
  bool figures = false;
  for (uint8_t c : codes) {
    if (c == 0x1B) figures = true;
    else if (c == 0x1F) figures = false;
    else if (c < 32 && (figures ? kBaudotFigureRow : kBaudotLetterRow)[c])
      out += (figures ? kBaudotFigureRow : kBaudotLetterRow)[c];
  }
  return out;
}

inline std::string encode_baudot(const std::string& text) {
  std::string out(1, '\x1F');
  bool figures = false;
  auto code_in = [](const char* row, char ch) {
    for (int i = 1; i < 32; ++i)
      if (row[i] == ch) return i;
    return -1;
  };
  for (char ch : text) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    int both = ch == ' ' || ch == '\r' || ch == '\n' ? code_in(kBaudotLetterRow, ch) : -1;
    if (both >= 0) {
      out += static_cast<char>(both);
      if (ch == ' ') figures = false;  // the receiver unshifts on a space
      continue;
    }
    int letter = code_in(kBaudotLetterRow, ch), figure = code_in(kBaudotFigureRow, ch);
    if (letter < 0 && figure < 0) continue;
    bool want_figures = letter < 0;
    if (want_figures != figures) {
      out += want_figures ? '\x1B' : '\x1F';
      figures = want_figures;
    }
    out += static_cast<char>(want_figures ? figure : letter);
  }
  return out;
}

}  // namespace zt
