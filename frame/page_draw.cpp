// The page drawing of stored text on the receive window, shared by the
// receive-window redraw and the buffer viewer: long lines break after
// column 79 ("+" at the first break, "<" at the second), a blank from
// column 77 breaks the row and is not drawn, CR shows "-", an LF alone "J"
// and a CR LF pair "<" in column 80. The same walk, counting instead of
// drawing, finds where rows begin.
#include "frame/page_draw.h"

#include <array>
#include <climits>
#include <utility>

#include "console/screen.h"
#include "frame/program.h"
#include "frame/status.h"
#include "link/dosio.h"

namespace zt {

namespace {

// Walks text as the page drawing lays it out, from offset s on row r
// (rows counted like screen rows), until the text ends or row last_row
// has been filled. Draws when a program is given; otherwise only counts,
// remembering where each row starts.
class PageWalk {
 public:
  PageWalk(const uint8_t* text, uint32_t end, uint32_t s, int r) : m_text(text), m_end(end), m_s(s), m_r(r) {
    m_starts[static_cast<size_t>(r) % kRing] = s;
  }

  // Runs to the end of the text or past last_row; returns the offset reached.
  uint32_t run(Program* p, const AttrSet* colours, int last_row) {
    m_p = p;
    m_colours = colours;
    while (m_s < m_end && m_r <= last_row) step(last_row);
    return m_s;
  }
  // Walks until a row that begins after offset at has begun, or to the
  // end of the text. Returns the row that holds at (the last row when the
  // text ends first).
  int find_row(uint32_t at) {
    while (m_s < m_end) {
      step(INT32_MAX);
      if (row_start(m_r) > at) return m_r - 1;
    }
    return m_r;
  }
  int row() const { return m_r; }
  // The start of row r, kept for the last kRing rows walked.
  uint32_t row_start(int r) const { return m_starts[static_cast<size_t>(r) % kRing]; }

  static constexpr int kRing = 16;

 private:
  void put(int col, uint8_t ch) {
    if (m_p && m_r >= 2 && m_r <= 15 && col >= 1 && col <= 80)
      fill_cells(*m_p, m_r, col, 1, m_colours->fg, m_colours->bg, m_colours->bright, 0, ch);
  }
  void put_at(int row, uint8_t ch) {
    std::swap(row, m_r);
    put(80, ch);
    std::swap(row, m_r);
  }
  void new_row() {
    ++m_r;
    m_col = 1;
    m_starts[static_cast<size_t>(m_r) % kRing] = m_s;
  }
  // An over-long line: "+" for the first break, "<" for the second.
  void mark_break() {
    if (++m_w < 2) {
      put(80, '+');
    } else {
      put(80, '<');
      m_w = 0;
      m_bits = 0;
    }
  }

  void step(int last_row) {
    uint8_t ch = m_text[m_s];
    int row_before = m_r;
    bool crp_before = m_crp;
    if (ch >= 32 && ch <= 126) {
      if (m_col > 79 && ch != ' ') {
        mark_break();
        new_row();
        if (m_r > last_row) return;  // ch begins the next page
      } else if (ch == ' ' && m_col >= 77) {
        mark_break();
        m_bits = 0;
        m_crp = false;
        ++m_s;
        new_row();
        return;
      }
      put(m_col, ch);
      ++m_col;
      ++m_s;
      m_crp = false;
      m_bits = 0;
      return;
    }
    if (ch == '\n') {
      m_bits |= kLineEndLf;
      m_w = 0;
      ++m_s;
      if (!m_crp) {
        m_bits &= kLineEndLf;
        new_row();
      }
      if (m_bits == kLineEndLf) put_at(m_r - 1, 'J');
      else if (m_bits == (kLineEndLf | kLineEndCr)) put_at(m_r - 1, '<');
      m_bits = 0;
      m_crp = false;
    } else if (ch == '\r') {
      m_w = 0;
      m_bits = kLineEndCr;
      ++m_s;
      if (!m_crp) {
        put(80, '-');
        new_row();
        if (m_p && m_r > last_row) {
          put_at(15, '<');
          if (m_s < m_end) ++m_s;  // the LF of a CR LF pair
        }
      }
      m_crp = true;
    } else {
      ++m_s;
    }
    // Line ends swallowed after a CR belong to the row before: a page
    // drawn from this row starts after them.
    if (crp_before && m_r == row_before) m_starts[static_cast<size_t>(m_r) % kRing] = m_s;
  }

  const uint8_t* m_text;
  uint32_t m_end;
  uint32_t m_s;
  int m_r;
  int m_col = 1;
  int m_w = 0;
  bool m_crp = false;
  uint8_t m_bits = 0;
  Program* m_p = nullptr;
  const AttrSet* m_colours = nullptr;
  std::array<uint32_t, kRing> m_starts{};
};

}  // namespace

uint32_t draw_text_page(Program& p, const uint8_t* text, uint32_t end, uint32_t start, int rows,
                        const AttrSet& colours) {
  clear_receive_window(p);
  set_cursor(p, 26, 82);
  if (rows < 1) rows = 1;
  if (rows > 14) rows = 14;
  PageWalk walk(text, end, start, 16 - rows);
  return walk.run(&p, &colours, 15);
}

uint32_t rows_below(const uint8_t* text, uint32_t end, uint32_t start, int n, int* rows) {
  PageWalk walk(text, end, start, 0);
  walk.run(nullptr, nullptr, n);
  if (walk.row() < n) {
    *rows = walk.row();
    return end;
  }
  *rows = n;
  return walk.row_start(n);
}

uint32_t rows_above(const uint8_t* text, uint32_t end, uint32_t at, int n, int* rows) {
  if (n > PageWalk::kRing - 3) n = PageWalk::kRing - 3;
  // The rows as the text lays out from its start: every page start is the
  // start of one of them, so a page drawn from the result shows them.
  PageWalk walk(text, end, 0, 0);
  int row = walk.find_row(at);
  int target = row > n ? row - n : 0;
  *rows = row - target;
  return walk.row_start(target);
}

uint32_t last_page_start(const uint8_t* text, uint32_t end, int max_rows, int* rows) {
  if (max_rows < 1) max_rows = 1;
  if (max_rows > PageWalk::kRing - 1) max_rows = PageWalk::kRing - 1;
  // Rows are counted from 0 here; the walk never ends on a row limit.
  PageWalk walk(text, end, 0, 0);
  walk.run(nullptr, nullptr, INT32_MAX);
  int total = walk.row() + 1;
  if (total <= max_rows) {
    *rows = total;
    return 0;
  }
  *rows = max_rows;
  return walk.row_start(total - max_rows);
}

}  // namespace zt
