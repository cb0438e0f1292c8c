#pragma once
// Enough of a VT100/xterm to follow what the terminal front end sends:
// text, the cursor moves (CUP, CHA, VPA, CUU/CUD/CUF/CUB, CR, BS, IND, RI),
// the saved cursor (DECSC / DECRC, with the colours), SGR as the changes it
// makes to the colours, bold and blink, ED, EL and DECSTBM, with autowrap
// off. Each cell keeps its text and its rendition in the order a full SGR
// sequence of the front end gives it ("0;93;44", "0;1;33;40;5"). The
// first 25 rows of a taller terminal are followed, the rest ignored.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace zt {

class MiniTerminal {
 public:
  struct Rendition {
    bool bold = false, blink = false;
    std::string fg = "39", bg = "49";
    std::string text() const {
      return std::string("0") + (bold ? ";1" : "") + ";" + fg + ";" + bg + (blink ? ";5" : "");
    }
  };
  struct Cell {
    std::string text = " ";
    std::string sgr = "";  // empty: never written
  };
  static constexpr int kRows = 25, kCols = 80;

  // Takes what the terminal is sent; a sequence or character cut off at
  // the end is kept for the next call (output read in pieces).
  void feed(const std::string& text) {
    const std::string s = m_pending + text;
    m_pending.clear();
    for (size_t i = 0; i < s.size();) {
      unsigned char b = s[i];
      if (b == 0x1B && i + 1 >= s.size()) {
        m_pending = s.substr(i);
        return;
      }
      if (b == 0x1B && s[i + 1] == '[') {
        size_t j = i + 2;
        while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
        if (j >= s.size()) {
          m_pending = s.substr(i);
          return;
        }
        csi(s.substr(i + 2, j - i - 2), s[j]);
        i = j + 1;
      } else if (b == 0x1B && s[i + 1] == ']') {
        // An operating system command (a query): shows nothing.
        size_t bel = s.find('\a', i + 2), st = s.find("\x1b\\", i + 2);
        size_t end = std::min(bel == std::string::npos ? bel : bel + 1, st == std::string::npos ? st : st + 2);
        if (end == std::string::npos) {
          m_pending = s.substr(i);
          return;
        }
        i = end;
      } else if (b == 0x1B) {
        const char f = s[i + 1];
        if (f == 'D') index(true);
        if (f == 'M') index(false);
        if (f == '7') m_saved = Saved{m_row, m_col, m_rendition, true};
        if (f == '8' && m_saved.valid) m_row = m_saved.row, m_col = m_saved.col, m_rendition = m_saved.rendition;
        i += 2;
      } else if (b == '\r') {
        m_col = 0, ++i;
      } else if (b == '\b') {
        if (m_col > 0) --m_col;
        ++i;
      } else if (b < 0x20) {
        ++i;  // BEL and the like
      } else {
        size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (i + len > s.size()) {
          m_pending = s.substr(i);
          return;
        }
        if (m_row < kRows && m_col < kCols) m_cells[m_row][m_col] = Cell{s.substr(i, len), m_rendition.text()};
        if (m_col < kCols - 1) ++m_col;
        i += len;
      }
    }
  }

  // Returns the text of a row as UTF-8.
  std::string row_text(int r) const {
    std::string t;
    for (const Cell& c : m_cells[r]) t += c.text;
    return t;
  }
  const Cell& cell(int r, int c) const { return m_cells[r][c]; }
  int row() const { return m_row; }
  int col() const { return m_col; }

 private:
  struct Saved {
    int row = 0, col = 0;
    Rendition rendition;
    bool valid = false;
  };

  void csi(const std::string& p, char f) {
    std::vector<int> n;
    int v = -1;
    for (char c : p) {
      if (c >= '0' && c <= '9') v = (v < 0 ? 0 : v * 10) + (c - '0');
      if (c == ';') n.push_back(v), v = -1;
    }
    n.push_back(v);
    auto arg = [&](size_t i, int d) { return i < n.size() && n[i] > 0 ? n[i] : d; };
    if (!p.empty() && (p[0] == '?' || p[0] == '>' || p[0] == '<')) return;  // modes
    switch (f) {
      case 'H': m_row = arg(0, 1) - 1, m_col = arg(1, 1) - 1; break;
      case 'G': m_col = arg(0, 1) - 1; break;
      case 'd': m_row = arg(0, 1) - 1; break;
      case 'A': m_row = std::max(m_row - arg(0, 1), 0); break;
      case 'B': m_row = m_row + arg(0, 1); break;
      case 'C': m_col = std::min(m_col + arg(0, 1), kCols - 1); break;
      case 'D': m_col = std::max(m_col - arg(0, 1), 0); break;
      case 'm': sgr(n); break;
      case 'J':
        for (auto& row : m_cells)
          for (Cell& c : row) c = Cell{" ", m_rendition.text()};
        break;
      case 'K':
        if (m_row < kRows)
          for (int c = m_col; c < kCols; ++c) m_cells[m_row][c] = Cell{" ", m_rendition.text()};
        break;
      case 'r':
        m_top = arg(0, 1) - 1, m_bottom = arg(1, kRows) - 1;
        m_row = m_col = 0;
        break;
      default: break;
    }
  }
  void sgr(const std::vector<int>& n) {
    Rendition& r = m_rendition;
    for (size_t i = 0; i < n.size(); ++i) {
      const int v = n[i] < 0 ? 0 : n[i];
      if (v == 0) r = Rendition{};
      else if (v == 1) r.bold = true;
      else if (v == 22) r.bold = false;
      else if (v == 5) r.blink = true;
      else if (v == 25) r.blink = false;
      else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97) || v == 39) r.fg = std::to_string(v);
      else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107) || v == 49) r.bg = std::to_string(v);
      else if ((v == 38 || v == 48) && i + 1 < n.size()) {
        // 38;5;N or 38;2;R;G;B, kept as they were written.
        const size_t count = n[i + 1] == 5 ? 2 : 4;
        std::string c = std::to_string(v);
        for (size_t k = 1; k <= count && i + k < n.size(); ++k) c += ";" + std::to_string(n[i + k]);
        (v == 38 ? r.fg : r.bg) = c;
        i += count;
      }
    }
  }
  void index(bool up) {
    // Rows beyond the 25 kept (a taller terminal's) are not followed.
    if (m_bottom >= kRows || m_row >= kRows) {
      m_row += up ? (m_row == m_bottom ? 0 : 1) : (m_row == m_top ? 0 : -1);
      return;
    }
    if (up && m_row == m_bottom) {
      for (int r = m_top; r < m_bottom; ++r) m_cells[r] = m_cells[r + 1];
      for (Cell& c : m_cells[m_bottom]) c = Cell{" ", m_rendition.text()};
    } else if (!up && m_row == m_top) {
      for (int r = m_bottom; r > m_top; --r) m_cells[r] = m_cells[r - 1];
      for (Cell& c : m_cells[m_top]) c = Cell{" ", m_rendition.text()};
    } else {
      m_row += up ? 1 : -1;
    }
  }

  std::array<std::array<Cell, kCols>, kRows> m_cells{};
  int m_row = 0, m_col = 0, m_top = 0, m_bottom = kRows - 1;
  Rendition m_rendition;
  Saved m_saved;
  std::string m_pending;
};

}  // namespace zt
