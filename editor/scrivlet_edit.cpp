// Typing, new lines, deleting and joining, and the undo line.
#include "editor/scrivlet_edit.h"

#include <algorithm>
#include <cstring>

namespace zt {

namespace {

const uint8_t kCrLf[2] = {'\r', '\n'};
const uint8_t kCr[1] = {'\r'};
const uint8_t kLf[1] = {'\n'};

// Removes the character at index i of the cursor row. A marker character
// there unsets its marker (refusal tone) and leaves the size alone.
EdResult remove_at(ScrivletText& t, int i) {
  EdRow& r = t.cur();
  int m = r.mark_at(i);
  r.erase(i);
  if (m >= 0) {
    t.mark[m] = EdMark{};
    return EdResult::kRefusal;
  }
  --t.size;
  return EdResult::kDone;
}

// Joins window row k with the row below: k's line end leaves the text and
// the characters of the row below move up until row k holds 225. When they
// all fit, row k takes over the lower row's line end and that row closes;
// otherwise the rest stays on the lower row with its line end, and row k,
// now without one, goes on in it. No character is lost and the size drops
// by the line end's bytes alone.
void join(ScrivletText& t, int k) {
  EdRow& upper = t.row(k);
  EdRow& lower = t.row(k + 1);
  t.size -= upper.end_len;
  upper.set_end(nullptr, 0);
  int room = std::max(0, kEdJoinLimit - upper.len);
  lower.move_front_to(std::min(room, lower.len), upper);
  if (lower.len == 0) {
    upper.set_end(lower.end, lower.end_len);
    t.close_row(k + 1);
  }
}

}  // namespace

// Departure: a character typed over a marker character in overwrite mode
// is new text in the marker's column, so the size grows by one (as at the
// row's end) and the row is held to the insert mode's limit for it.
EdResult type_char(ScrivletText& t, uint8_t ch, bool insert) {
  EdRow& r = t.cur();
  int i = t.column - 1;
  int m = !insert && i < r.len ? r.mark_at(i) : -1;
  if (insert ? r.len >= kEdTypeLimit : i >= kEdTypeLimit || (m >= 0 && r.len - 1 >= kEdTypeLimit))
    return EdResult::kFieldFull;
  if (t.size >= kEdCapacity) return EdResult::kBufferFull;
  EdResult result = EdResult::kDone;
  if (insert || i >= r.len) {
    r.insert(i, &ch, 1);
    ++t.size;
  } else {
    if (m >= 0) {
      r.mark_col[m] = 0;
      t.mark[m] = EdMark{};
      ++t.size;
      result = EdResult::kRefusal;
    }
    r.text[i] = ch;
    r.dirty = true;
  }
  t.step_right();
  return result;
}

EdResult new_line(ScrivletText& t, NewLine kind, bool insert) {
  if (t.size >= kEdNewLineLimit) return EdResult::kError;
  t.set_offset(0);
  if (kind != NewLine::kCtrlN && t.cursor == kEdRows - 1) {
    t.scroll_up();
    --t.cursor;
  }
  switch (kind) {
    case NewLine::kEnter:
    case NewLine::kCtrlM: {
      const uint8_t* end = kind == NewLine::kEnter ? kCrLf : kCr;
      int n = kind == NewLine::kEnter ? 2 : 1;
      if (insert) {
        t.open_row(t.cursor + 1);
        EdRow& r = t.cur();
        EdRow& next = t.row(t.cursor + 1);
        r.move_rest_to(std::min(t.column - 1, r.len), next);
        next.set_end(r.end, r.end_len);
        r.set_end(end, n);
        t.size += n;
      } else if (!t.cur().has_end()) {
        t.cur().set_end(end, n);
        t.size += n;
      }
      t.line += t.cur().lf_end();
      ++t.cursor;
      break;
    }
    case NewLine::kCtrlJ:
      t.open_row(t.cursor);
      t.cur().set_end(kLf, 1);
      ++t.size;
      ++t.line;
      ++t.cursor;
      break;
    case NewLine::kCtrlN:
      t.open_row(t.cursor);
      t.cur().set_end(kCrLf, 2);
      t.size += 2;
      break;
  }
  t.column = 1;
  return EdResult::kDone;
}

EdResult backspace(ScrivletText& t) {
  if (t.column >= 2) {
    if (t.screen_column() == 1) t.set_offset(t.offset - 20);
    --t.column;
    return remove_at(t, t.column - 1);
  }
  if (step_to_previous_row(t)) join(t, t.cursor);
  return EdResult::kDone;
}

EdResult delete_char(ScrivletText& t) {
  EdRow& r = t.cur();
  int i = t.column - 1;
  if (i < r.len) return remove_at(t, i);
  if (!r.has_end()) return EdResult::kDone;
  if (t.cursor == kEdRows - 1) {
    t.scroll_up();
    --t.cursor;
  }
  join(t, t.cursor);
  return EdResult::kDone;
}

// Departure: the undo line holds the whole row, up to 228 characters (not
// 225), so that Ctrl-R gives back all of a long row that Ctrl-Y took; its
// restore is refused when it would not fit in the buffer.
EdResult delete_row(ScrivletText& t) {
  t.set_offset(0);
  t.column = 1;
  EdResult result = EdResult::kDone;
  for (int m = 0; m < 2; ++m) {
    if (t.cur().mark_col[m]) {
      t.clear_mark(m);
      result = EdResult::kRefusal;
    }
  }
  EdRow& r = t.cur();
  UndoLine& u = t.undo;
  std::memcpy(u.text, r.text, r.len + 1);
  u.len = r.len;
  std::memcpy(u.end, r.end, sizeof u.end);
  u.end_len = r.end_len;
  u.indicator = r.indicator;
  t.size -= r.len + r.end_len;
  t.close_row(t.cursor);
  return result;
}

EdResult restore_row(ScrivletText& t) {
  UndoLine& u = t.undo;
  if (u.empty() || t.size >= kEdNewLineLimit) return EdResult::kRefusal;
  int added = u.len + (u.end_len ? u.end_len : 2);
  if (t.size + added > kEdCapacity) return EdResult::kRefusal;
  if (!u.end_len) {
    std::memcpy(u.end, kCrLf, 2);
    u.end_len = 2;
    u.end[2] = 0;
    u.indicator = '<';
  }
  t.set_offset(0);
  t.open_row(t.cursor);
  EdRow& r = t.cur();
  std::memcpy(r.text, u.text, u.len + 1);
  r.len = u.len;
  r.set_end(u.end, u.end_len);
  t.size += added;
  t.column = 1;
  return EdResult::kDone;
}

}  // namespace zt
