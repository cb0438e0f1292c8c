// The cursor keys and the block markers. Every move keeps the line number
// by the rule of the rows it passes: a row whose line end holds an LF adds
// one below it.
#include "editor/scrivlet_edit.h"

namespace zt {

namespace {

// One row up, scrolling the window down at its top. Returns false at the
// start of the text.
bool up_one(ScrivletText& t) {
  if (t.cursor == 0) {
    if (!t.head_remains()) return false;
    t.scroll_down();
    t.cursor = 1;
  }
  --t.cursor;
  t.line -= t.cur().lf_end();
  return true;
}

// Departure: the cursor steps down from a row without a line end when the
// row below goes on with the same line (a line longer than a row), not only
// from a row with a line end; at the end of the text it stays.
//
// One row down, scrolling the window up at its bottom. Returns false at the
// end of the text.
bool down_one(ScrivletText& t) {
  if (!t.has_next(t.cursor)) return false;
  if (t.cursor == kEdRows - 1) {
    t.scroll_up();
    --t.cursor;
  }
  t.line += t.cur().lf_end();
  ++t.cursor;
  return true;
}

// Keeps the column within the row (at most one after its last character)
// and in view.
void clamp_column(ScrivletText& t) {
  if (t.cur().len < t.column - 1) t.column = t.cur().len + 1;
  t.fit_offset();
}

}  // namespace

bool step_to_previous_row(ScrivletText& t) {
  if (!up_one(t)) return false;
  t.column = t.cur().len + 1;
  t.fit_offset();
  return true;
}

void move_left(ScrivletText& t) {
  if (t.screen_column() == 1 && t.offset > 0) {
    t.set_offset(t.offset - 20);
    --t.column;
  } else if (t.column > 1) {
    --t.column;
  } else {
    step_to_previous_row(t);
  }
}

void move_right(ScrivletText& t) {
  int i = t.column - 1;
  if (i < t.cur().len && i < kEdTypeLimit) {
    t.step_right();
  } else if (down_one(t)) {
    t.column = 1;
    t.set_offset(0);
  }
}

void move_up(ScrivletText& t) {
  if (up_one(t)) clamp_column(t);
}

void move_down(ScrivletText& t) {
  if (down_one(t)) clamp_column(t);
}

void move_home(ScrivletText& t) {
  t.column = 1;
  t.set_offset(0);
}

void move_end(ScrivletText& t) {
  t.column = t.cur().len + 1;
  t.fit_offset();
}

void page_down(ScrivletText& t) {
  if (!t.tail_remains()) return;
  auto scroll = [&t] {
    t.line += t.cur().lf_end();  // the cursor's row passes above it
    t.scroll_up();
  };
  for (int n = 0; n < 20 && t.tail_remains(); ++n) scroll();
  if (!t.tail_remains()) scroll();
  t.column = 1;
  t.set_offset(0);
  t.window_dirty = true;
}

void page_up(ScrivletText& t) {
  int moved = 0;
  for (; moved < 20 && t.head_remains(); ++moved) {
    t.scroll_down();
    t.line -= t.cur().lf_end();  // the row now under the cursor was above it
  }
  if (!moved) return;
  t.column = 1;
  t.set_offset(0);
  t.window_dirty = true;
}

void screen_top(ScrivletText& t) {
  for (int k = 0; k < t.cursor; ++k) t.line -= t.row(k).lf_end();
  t.cursor = 0;
  t.column = 1;
  t.set_offset(0);
}

// Departure: Ctrl-End passes the rows of a long line as Down does (a row
// without a line end whose line goes on below), rather than stopping on the
// first of them: it reaches the last row of text on the screen, as its
// help line says.
void screen_end(ScrivletText& t) {
  while (t.cursor < kEdRows - 1 && t.has_next(t.cursor)) {
    t.line += t.cur().lf_end();
    ++t.cursor;
  }
  if (t.cur().blank() && t.cursor > 0) {
    --t.cursor;
    t.line -= t.cur().lf_end();
  }
  t.column = t.cur().len + 1;
  t.fit_offset();
}

// Departure: a marker may be set in a full row (its two columns beyond the
// 228 characters fit the row record), so that a block can start or end
// anywhere.
EdResult toggle_mark(ScrivletText& t, int m) {
  if (t.mark[m].set()) {
    t.clear_mark(m);
    return EdResult::kDone;
  }
  // The begin marker may not follow the end marker, nor the end marker
  // stand at or before the begin marker.
  int other = 1 - m;
  if (t.mark[other].set()) {
    int side = t.mark_side(other);
    if (m == kBeginMark ? side < 0 : side >= 0) return EdResult::kError;
  }
  EdRow& r = t.cur();
  uint8_t ch = m == kBeginMark ? kBeginMarkChar : kEndMarkChar;
  r.insert(t.column - 1, &ch, 1);
  r.mark_col[m] = t.column;
  t.mark[m] = EdMark{MarkPlace::kWindow, 0};
  if (m == kEndMark) t.step_right();
  return EdResult::kDone;
}

}  // namespace zt
