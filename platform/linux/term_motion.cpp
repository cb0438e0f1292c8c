#include "platform/linux/term_motion.h"

#include <array>
#include <cstdlib>

namespace zt {

namespace {

// A sequence being put together: at most two parts of a few bytes each.
struct Seq {
  std::array<char, 32> b{};
  int n = 0;
  void add(char c) { b[n++] = c; }
  void add(const char* s) {
    while (*s) b[n++] = *s++;
  }
  void number(int v) {
    char d[12];
    int len = 0;
    do d[len++] = static_cast<char>('0' + v % 10), v /= 10;
    while (v > 0);
    while (len > 0) b[n++] = d[--len];
  }
  // CSI, the parameter (left out where it is 1, the default), the final.
  void csi(int param, char final) {
    add("\x1b[");
    if (param != 1) number(param);
    add(final);
  }
};

// Absolute: CUP (the column left out for the first one).
Seq absolute(int row, int col) {
  Seq s;
  s.add("\x1b[");
  if (row > 0 || col > 0) s.number(row + 1);
  if (col > 0) {
    s.add(';');
    s.number(col + 1);
  }
  s.add('H');
  return s;
}

// The shortest vertical step from from_row to row, the column kept.
void vertical(Seq& s, int from_row, int row, const MotionOptions& o) {
  const int d = row - from_row;
  if (d == 0) return;
  Seq best;
  best.csi(row + 1, 'd');  // VPA
  Seq rel;
  if (d == 1 && from_row < o.screen_rows - 1) rel.add("\x1b" "D");  // IND: not from the last row
  else if (d == -1 && from_row > 0) rel.add("\x1b" "M");             // RI: not from the first
  else rel.csi(std::abs(d), d > 0 ? 'B' : 'A');                      // CUD, CUU
  if (rel.n < best.n) best = rel;
  for (int i = 0; i < best.n; ++i) s.add(best.b[i]);
}

// The shortest horizontal step from from_col to col, the row kept.
void horizontal(Seq& s, int from_col, int col, const MotionOptions& o) {
  const int d = col - from_col;
  if (d == 0) return;
  if (o.plain_controls && col == 0) return s.add('\r');
  if (o.plain_controls && d == -1) return s.add('\b');
  Seq best;
  best.csi(col + 1, 'G');  // CHA
  Seq rel;
  rel.csi(std::abs(d), d > 0 ? 'C' : 'D');  // CUF, CUB
  if (rel.n < best.n) best = rel;
  for (int i = 0; i < best.n; ++i) s.add(best.b[i]);
}

Seq shortest(int from_row, int from_col, int row, int col, const MotionOptions& o) {
  Seq best = absolute(row, col);
  if (from_row < 0 || from_col < 0) return best;
  Seq rel;
  vertical(rel, from_row, row, o);
  horizontal(rel, from_col, col, o);
  return rel.n <= best.n ? rel : best;
}

}  // namespace

void append_cursor_motion(std::string& out, int from_row, int from_col, int row, int col, const MotionOptions& options) {
  Seq s = shortest(from_row, from_col, row, col, options);
  out.append(s.b.data(), static_cast<size_t>(s.n));
}

int cursor_motion_bytes(int from_row, int from_col, int row, int col, const MotionOptions& options) {
  return shortest(from_row, from_col, row, col, options).n;
}

}  // namespace zt
