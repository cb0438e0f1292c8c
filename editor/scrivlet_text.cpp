// The editor's text model: loading and flattening, the pulls and pushes
// between the window rows and storage, the split and rebuild around the
// cursor, scrolling, and the storage primitives of the block and file
// operations.
#include "editor/scrivlet_text.h"

#include <algorithm>
#include <cstring>

namespace zt {

namespace {

bool is_line_end(uint8_t b) { return b == '\r' || b == '\n'; }

int bit_count(int bits) { return (bits & 1) + ((bits >> 1) & 1); }

}  // namespace

void EdRow::clear() {
  len = 0;
  text[0] = 0;
  end_len = 0;
  end[0] = 0;
  mark_col[0] = mark_col[1] = 0;
  indicator = ' ';
  dirty = true;
}

void EdRow::set_end(const uint8_t* bytes, int n) {
  end_len = n;
  for (int i = 0; i < n; ++i) end[i] = bytes[i];
  end[n] = 0;
  if (n == 2) indicator = '<';
  else if (n == 1) indicator = bytes[0] == '\r' ? '-' : 'J';
  else indicator = ' ';
  dirty = true;
}

void EdRow::insert(int i, const uint8_t* chars, int n) {
  std::memmove(text + i + n, text + i, len - i);
  std::memcpy(text + i, chars, n);
  len += n;
  text[len] = 0;
  for (int& c : mark_col)
    if (c >= i + 1) c += n;
  dirty = true;
}

void EdRow::erase(int i) {
  for (int& c : mark_col) {
    if (c == i + 1) c = 0;
    else if (c > i + 1) --c;
  }
  std::memmove(text + i, text + i + 1, len - i - 1);
  text[--len] = 0;
  dirty = true;
}

void EdRow::move_rest_to(int i, EdRow& to) {
  int n = len - i;
  std::memcpy(to.text + to.len, text + i, n);
  for (int m = 0; m < 2; ++m) {
    if (mark_col[m] > i) {
      to.mark_col[m] = to.len + mark_col[m] - i;
      mark_col[m] = 0;
    }
  }
  to.len += n;
  to.text[to.len] = 0;
  len = i;
  text[len] = 0;
  dirty = to.dirty = true;
}

void EdRow::move_front_to(int n, EdRow& to) {
  std::memcpy(to.text + to.len, text, n);
  for (int m = 0; m < 2; ++m) {
    if (mark_col[m] && mark_col[m] <= n) {
      to.mark_col[m] = to.len + mark_col[m];
      mark_col[m] = 0;
    } else if (mark_col[m] > n) {
      mark_col[m] -= n;
    }
  }
  to.len += n;
  to.text[to.len] = 0;
  std::memmove(text, text + n, len - n);
  len -= n;
  text[len] = 0;
  dirty = to.dirty = true;
}

// Departure: the text is cut at its first 0x1A here, at entry, rather than
// left in the tail to be dropped when the editor ends: the size then counts
// exactly the text the editor holds, and what the pix buffer keeps after
// leaving is the same.
void ScrivletText::load(uint8_t* storage, int length) {
  s = storage;
  length = std::clamp(length, 0, kEdCapacity);
  int n = 0;
  while (n < length && (s[n] & 0x7F) != 0x1A) ++n;
  std::memmove(s + kEdCapacity - n, s, n);
  head = 0;
  tail = kEdCapacity - n;
  for (int i = tail; i < kEdCapacity; ++i) s[i] &= 0x7F;
  size = n;
  line = column = split_column = 1;
  offset = cursor = 0;
  mark[0] = mark[1] = EdMark{};
  undo = UndoLine{};
  bak_len = 0;
  if (bak) bak[0] = 0;
  for (int k = 0; k < kEdRows; ++k) {
    map[k] = k;
    rec[k].clear();
  }
  for (int k = 0; k < kEdRows && tail_remains(); ++k) pull_forward(k, true);
  scroll_count = 0;
  window_dirty = true;
}

int ScrivletText::flatten() {
  for (int k = 0; k < kEdRows; ++k) push_head(k);
  std::memmove(s + head, s + tail, kEdCapacity - tail);
  head += kEdCapacity - tail;
  tail = kEdCapacity;
  mark[0] = mark[1] = EdMark{};
  return head;
}

bool ScrivletText::tail_remains() const {
  return tail < kEdCapacity || mark[0].place == MarkPlace::kTail || mark[1].place == MarkPlace::kTail;
}

bool ScrivletText::head_remains() const {
  return head > 0 || mark[0].place == MarkPlace::kHead || mark[1].place == MarkPlace::kHead;
}

bool ScrivletText::has_next(int k) const {
  if (row(k).has_end()) return true;
  return k + 1 < kEdRows ? !row(k + 1).blank() : tail_remains();
}

int ScrivletText::marks_at(MarkPlace side, int pos) const {
  int bits = 0;
  for (int m = 0; m < 2; ++m)
    if (mark[m].place == side && mark[m].pos == pos) bits |= 1 << m;
  return bits;
}

// Appends the marker characters of `bits` (the begin marker first) to r.
void ScrivletText::place_marks(EdRow& r, int bits) {
  for (int m = 0; m < 2; ++m) {
    if (!(bits & (1 << m))) continue;
    r.text[r.len++] = m == kBeginMark ? kBeginMarkChar : kEndMarkChar;
    r.mark_col[m] = r.len;
    mark[m].place = MarkPlace::kWindow;
  }
  r.text[r.len] = 0;
  r.dirty = true;
}

// Departure: a TAB becomes eight spaces only while the text has room for
// the seven bytes it grows by; otherwise it stays a TAB, so that the size
// stays exact and the storage cannot overflow.
//
// Fills the blank row r from the front of the tail, at most limit
// characters. A second CR starts the next row; so does (a departure, so
// that every marker keeps its place in the text) a marker standing between
// a CR and its LF.
void ScrivletText::fill_forward(EdRow& r, int limit, bool drop_controls) {
  uint8_t end[2];
  int end_len = 0;
  bool cr = false;
  while (r.len < limit) {
    int m = marks_at(MarkPlace::kTail, tail);
    int marks = bit_count(m);
    if (tail == kEdCapacity) {
      if (m && !cr && r.len + marks <= limit) place_marks(r, m);
      break;
    }
    uint8_t b = s[tail];
    if (is_line_end(b)) {
      if (cr && (b == '\r' || m)) break;
      if (m) {
        if (r.len + marks > limit) break;
        place_marks(r, m);
      }
      end[end_len++] = b;
      ++tail;
      if (b == '\n') break;
      cr = true;
      continue;
    }
    if (cr) break;
    if (drop_controls && b < 32 && b != '\t' && !m) {
      ++tail;
      --size;
      continue;
    }
    bool tab = b == '\t' && size + 7 <= kEdCapacity;
    int width = tab ? 8 : 1;
    if (r.len + marks + width > limit) break;
    if (m) place_marks(r, m);
    if (tab) {
      std::memset(r.text + r.len, ' ', 8);
      size += 7;
    } else {
      r.text[r.len] = b;
    }
    r.len += width;
    ++tail;
  }
  r.text[r.len] = 0;
  r.set_end(end, end_len);
}

// Fills the blank row r (its line end may be set) with the text before the
// end of the head back to the previous line end, at most limit characters
// (markers met on the way included), lowering the head.
void ScrivletText::fill_backward(EdRow& r, int limit) {
  uint8_t rev[kEdRowRecord];
  int rev_mark[2] = {-1, -1};
  int n = 0, q = head;
  for (;;) {
    if (int m = marks_at(MarkPlace::kHead, q)) {
      if (n + bit_count(m) > limit) break;
      for (int k = 1; k >= 0; --k) {  // right to left: the end marker first
        if (!(m & (1 << k))) continue;
        rev_mark[k] = n;
        rev[n++] = k == kBeginMark ? kBeginMarkChar : kEndMarkChar;
        mark[k].place = MarkPlace::kWindow;
      }
    }
    if (q == 0) break;
    uint8_t b = s[q - 1];
    if (is_line_end(b)) break;
    bool tab = b == '\t' && size + 7 <= kEdCapacity;
    int width = tab ? 8 : 1;
    if (n + width > limit) break;
    if (tab) {
      std::memset(rev + n, ' ', 8);
      size += 7;
    } else {
      rev[n] = b;
    }
    n += width;
    --q;
  }
  head = q;
  for (int i = 0; i < n; ++i) r.text[i] = rev[n - 1 - i];
  r.len = n;
  r.text[n] = 0;
  for (int m = 0; m < 2; ++m)
    if (rev_mark[m] >= 0) r.mark_col[m] = n - rev_mark[m];
  r.dirty = true;
}

void ScrivletText::pull_forward(int k, bool drop_controls) {
  EdRow& r = row(k);
  r.clear();
  fill_forward(r, kEdRowChars, drop_controls);
}

void ScrivletText::pull_backward(int k) {
  EdRow& r = row(k);
  r.clear();
  // Markers at the head's end after a line end (or at the very start) stand
  // on a row of their own, before the row below.
  int m = marks_at(MarkPlace::kHead, head);
  if (m && (head == 0 || is_line_end(s[head - 1]))) {
    place_marks(r, m);
    return;
  }
  if (head > 0 && s[head - 1] == '\n') {
    bool crlf = head >= 2 && s[head - 2] == '\r' && !marks_at(MarkPlace::kHead, head - 1);
    int n = crlf ? 2 : 1;
    r.set_end(s + head - n, n);
    head -= n;
  } else if (head > 0 && s[head - 1] == '\r') {
    r.set_end(s + head - 1, 1);
    --head;
  }
  fill_backward(r, kEdPullBackChars);
}

// Characters [from, to) of r, and its line end when with_end, to the end of
// the head; a marker character takes the position of the byte after it.
void ScrivletText::push_head(const EdRow& r, int from, int to, bool with_end) {
  for (int i = from; i < to; ++i) {
    int m = r.mark_at(i);
    if (m >= 0) mark[m] = EdMark{MarkPlace::kHead, head};
    else s[head++] = r.text[i];
  }
  if (with_end)
    for (int e = 0; e < r.end_len; ++e) s[head++] = r.end[e];
}

// The same to the front of the tail, last byte first.
void ScrivletText::push_tail(const EdRow& r, int from, int to, bool with_end) {
  if (with_end)
    for (int e = r.end_len - 1; e >= 0; --e) s[--tail] = r.end[e];
  for (int i = to - 1; i >= from; --i) {
    int m = r.mark_at(i);
    if (m >= 0) mark[m] = EdMark{MarkPlace::kTail, tail};
    else s[--tail] = r.text[i];
  }
}

void ScrivletText::push_head(int k) {
  EdRow& r = row(k);
  push_head(r, 0, r.len, true);
  r.clear();
}

void ScrivletText::push_tail(int k) {
  EdRow& r = row(k);
  push_tail(r, 0, r.len, true);
  r.clear();
}

void ScrivletText::split() {
  EdRow& c = cur();
  int i = std::min(column - 1, c.len);
  for (int k = 0; k < cursor; ++k) push_head(k);
  push_head(c, 0, i, false);
  for (int k = kEdRows - 1; k > cursor; --k) push_tail(k);
  push_tail(c, i, c.len, true);
  c.clear();
  split_column = column;
}

// Departure: the part before the gap takes only the room the part after it
// leaves in the row (228 characters in all); what does not fit goes to the
// row above, which then has no line end and goes on in the cursor row.
void ScrivletText::rebuild() {
  EdRow ahead;
  fill_forward(ahead, kEdRowChars, false);
  EdRow& c = cur();
  c.clear();
  if (split_column >= 2 && head_remains()) fill_backward(c, kEdRowChars - ahead.len);
  column = c.len + 1;
  ahead.move_rest_to(0, c);
  c.set_end(ahead.end, ahead.end_len);
  for (int k = cursor - 1; k >= 0; --k) pull_backward(k);
  for (int k = cursor + 1; k < kEdRows; ++k) {
    row(k).clear();
    if (tail_remains()) pull_forward(k);
  }
  drop_leading_blanks();
  line = recount_line();
  if (column <= offset || column > offset + 79) fit_offset();
  window_dirty = true;
}

// Departure: blank rows left above the cursor when the head ran out are
// rotated to the bottom and filled from the tail, so that the window never
// starts with rows that hold nothing (this also covers the cursor-row rule
// after a range is removed from the head).
void ScrivletText::drop_leading_blanks() {
  int f = 0;
  while (f < cursor && row(f).blank()) ++f;
  if (f == 0) return;
  std::rotate(map, map + f, map + kEdRows);
  cursor -= f;
  for (int k = kEdRows - f; k < kEdRows; ++k) {
    row(k).clear();
    if (tail_remains()) pull_forward(k);
  }
  window_dirty = true;
}

void ScrivletText::note_scroll(bool up, int top) {
  if (window_dirty) return;
  if (scroll_count == kMaxScrolls) {
    window_dirty = true;
    return;
  }
  scrolls[scroll_count++] = EdScroll{up, top};
}

void ScrivletText::scroll_up() {
  push_head(0);
  std::rotate(map, map + 1, map + kEdRows);
  pull_forward(kEdRows - 1);
  note_scroll(true, 0);
}

void ScrivletText::scroll_down() {
  push_tail(kEdRows - 1);
  std::rotate(map, map + kEdRows - 1, map + kEdRows);
  pull_backward(0);
  note_scroll(false, 0);
}

void ScrivletText::open_row(int r) {
  push_tail(kEdRows - 1);
  std::rotate(map + r, map + kEdRows - 1, map + kEdRows);
  row(r).clear();
  note_scroll(false, r);
}

void ScrivletText::close_row(int r) {
  std::rotate(map + r, map + r + 1, map + kEdRows);
  row(kEdRows - 1).clear();
  if (tail_remains()) pull_forward(kEdRows - 1);
  note_scroll(true, r);
}

void ScrivletText::clear_rows() {
  for (EdRow& r : rec) r.clear();
  window_dirty = true;
}

void ScrivletText::to_start() {
  for (int k = kEdRows - 1; k >= 0; --k) push_tail(k);
  std::memmove(s + tail - head, s, head);
  for (EdMark& m : mark) {
    if (m.place == MarkPlace::kHead) m = EdMark{MarkPlace::kTail, m.pos + tail - head};
  }
  tail -= head;
  head = 0;
  clear_rows();
  for (int k = 0; k < kEdRows && tail_remains(); ++k) pull_forward(k);
  cursor = 0;
  column = line = 1;
  set_offset(0);
}

// Departure: the cursor goes to the end of the text (after its last
// character, or onto the empty row after its last line end) rather than to
// the first row without a line end, which on a long line is a row in its
// middle.
void ScrivletText::to_end() {
  for (int k = 0; k < kEdRows; ++k) push_head(k);
  std::memmove(s + head, s + tail, kEdCapacity - tail);
  for (EdMark& m : mark) {
    if (m.place == MarkPlace::kTail) m = EdMark{MarkPlace::kHead, m.pos - tail + head};
  }
  head += kEdCapacity - tail;
  tail = kEdCapacity;
  clear_rows();
  for (int k = kEdRows - 2; k >= 0 && head_remains(); --k) pull_backward(k);
  cursor = kEdRows - 1;
  drop_leading_blanks();
  int last = -1;
  for (int k = 0; k < kEdRows; ++k)
    if (!row(k).blank()) last = k;
  if (last < 0) {
    cursor = 0;
    column = 1;
  } else if (row(last).has_end() && last + 1 < kEdRows) {
    cursor = last + 1;
    column = 1;
  } else {
    cursor = last;
    column = row(last).len + 1;
  }
  fit_offset();
  line = recount_line();
}

void ScrivletText::insert_at_gap(const uint8_t* bytes, int n) {
  std::memmove(s + tail - n, bytes, n);
  tail -= n;
  size += n;
}

void ScrivletText::remove_range(MarkPlace side, int b, int e) {
  int d = e - b;
  if (side == MarkPlace::kHead) {
    std::memmove(s + b, s + e, head - e);
    head -= d;
    for (EdMark& m : mark) {
      if (m.place != MarkPlace::kHead) continue;
      if (m.pos > e) m.pos -= d;
      else if (m.pos > b) m.pos = b;
    }
  } else {
    std::memmove(s + tail + d, s + tail, b - tail);
    tail += d;
    for (EdMark& m : mark) {
      if (m.place != MarkPlace::kTail) continue;
      if (m.pos < b) m.pos += d;
      else if (m.pos < e) m.pos = e;
    }
  }
  size -= d;
}

int ScrivletText::mark_row(int m) const {
  if (mark[m].place != MarkPlace::kWindow) return -1;
  for (int k = 0; k < kEdRows; ++k)
    if (row(k).mark_col[m]) return k;
  return -1;
}

int ScrivletText::mark_side(int m) const {
  switch (mark[m].place) {
    case MarkPlace::kHead: return -1;
    case MarkPlace::kTail: return 1;
    default: break;
  }
  int k = mark_row(m);
  if (k != cursor) return k < cursor ? -1 : 1;
  int c = row(k).mark_col[m];
  return c < column ? -1 : c > column ? 1 : 0;
}

bool ScrivletText::cursor_in_block() const {
  if (!mark[kBeginMark].set()) return false;
  bool begin_after = mark_side(kBeginMark) > 0;
  if (!mark[kEndMark].set()) return !begin_after;
  return !begin_after && mark_side(kEndMark) >= 0;
}

void ScrivletText::clear_mark(int m) {
  int k = mark_row(m);
  if (k >= 0) {
    EdRow& r = row(k);
    int col = r.mark_col[m];
    r.erase(col - 1);
    if (k == cursor && col < column) {
      --column;
      if (column <= offset) fit_offset();
    }
  }
  mark[m] = EdMark{};
}

int ScrivletText::recount_line() const {
  int n = 1 + static_cast<int>(std::count(s, s + head, '\n'));
  for (int k = 0; k < cursor; ++k) n += row(k).lf_end();
  return n;
}

void ScrivletText::set_offset(int o) {
  if (o == offset) return;
  offset = o;
  window_dirty = true;
}

void ScrivletText::fit_offset() { set_offset(column <= 79 ? 0 : (column - 79 + 19) / 20 * 20); }

void ScrivletText::step_right() {
  if (column - offset == 79) set_offset(offset + 20);
  ++column;
}

}  // namespace zt
