#pragma once
// The editor's text model. While the editor runs, the pix buffer's own
// memory holds the text as a gap buffer: the text before the window at the
// front of the storage (the head, bytes [0, head)), the text after it at
// the back (the tail, bytes [tail, capacity)), and the 22 rows of the window
// in between, held as row records that the keys edit character by
// character. The document is always the head, then each window row's
// characters and line end in screen order, then the tail, with the two
// block-marker characters left out.
//
// A row holds at most 228 characters as pulled from storage or typed
// (marker characters count), and at most two line-end bytes (CR LF, CR or
// LF); a row without a line end goes on in the row below, or is the end of
// the text. Setting a marker in a full row adds its column beyond the 228
// (at most two, which the 255-byte record holds), so that a marker can be
// set anywhere.
// Row records are reached through a row map, so scrolling rotates map
// entries instead of copying records.
// A marker is unset, a character in a window row (found by the row's marker
// column, never by its byte, so that text bytes 0x10 and 0x11 stay text),
// or a storage position on the head or tail side: the offset of the text
// byte that follows it (on the head side, the head's end means "just before
// the window"; on the tail side, the capacity means "at the end of the
// text").
//
// Nothing here draws: operations mark the row records they change dirty,
// set window_dirty when the whole window must be drawn again, and note the
// screen scrolls that go with scrolling, opening and closing rows, so that
// the screen layer redraws only what changed.
#include <cstdint>

namespace zt {

constexpr int kEdCapacity = 65500;           // working capacity C of the pix buffer
constexpr int kEdRows = 22;                  // window rows: screen rows 2 to 23
constexpr int kEdRowChars = 228;             // characters a row holds
constexpr int kEdRowMost = kEdRowChars + 2;  // with the columns of markers set in it
constexpr int kEdRowRecord = 255;            // bytes of a row record's text
constexpr int kEdTypeLimit = 224;            // typing stops at this row length
constexpr int kEdJoinLimit = 225;            // a join fills a row up to this
constexpr int kEdPullBackChars = 227;        // characters a backward pull takes
constexpr int kEdNewLineLimit = kEdCapacity - 226;  // 65,274: new lines need size below it
constexpr uint8_t kBeginMarkChar = 0x10, kEndMarkChar = 0x11;
constexpr int kBeginMark = 0, kEndMark = 1;

// One window row record.
struct EdRow {
  uint8_t text[kEdRowRecord + 1] = {};  // len characters, NUL after them
  int len = 0;
  uint8_t end[3] = {};                  // the line end, NUL after it
  int end_len = 0;
  int mark_col[2] = {0, 0};             // 1-based column of each marker character, 0 none
  char indicator = ' ';                 // '<' CR LF, '-' CR, 'J' LF, ' ' none
  bool dirty = true;                    // to be drawn again

  bool blank() const { return len == 0 && end_len == 0; }
  bool has_end() const { return end_len > 0; }
  // Returns whether the line end holds an LF (it starts a new line number).
  bool lf_end() const { return end_len > 0 && end[end_len - 1] == '\n'; }
  // Returns the marker (kBeginMark, kEndMark) whose character is at index
  // i, or -1.
  int mark_at(int i) const { return mark_col[0] == i + 1 ? 0 : mark_col[1] == i + 1 ? 1 : -1; }
  void clear();
  // Sets the line end (n bytes, 0 to 2) and the indicator that goes with it.
  void set_end(const uint8_t* bytes, int n);
  // Inserts n characters at index i; marker columns at or after i + 1 move
  // right by n.
  void insert(int i, const uint8_t* chars, int n);
  // Removes the character at index i (a marker character there is
  // forgotten); marker columns after it move left.
  void erase(int i);
  // Moves the characters [i, len) of this row, with their markers, to the
  // end of `to`.
  void move_rest_to(int i, EdRow& to);
  // Moves the first n characters, with their markers, to the end of `to`.
  void move_front_to(int n, EdRow& to);
};

enum class MarkPlace : uint8_t { kUnset, kWindow, kHead, kTail };

struct EdMark {
  MarkPlace place = MarkPlace::kUnset;
  int pos = 0;  // storage position on the head or tail side
  bool set() const { return place != MarkPlace::kUnset; }
};

// The line that Ctrl-Y deleted, for Ctrl-R.
struct UndoLine {
  uint8_t text[kEdRowRecord + 1] = {};
  int len = 0;
  uint8_t end[3] = {};
  int end_len = 0;
  char indicator = ' ';
  bool empty() const { return len == 0 && end_len == 0; }
};

// A scroll of screen rows top..23 by one row that the screen must follow.
struct EdScroll {
  bool up = true;
  int top = 0;  // window row 0..21
};

struct ScrivletText {
  uint8_t* s = nullptr;         // the storage: the pix buffer
  int head = 0;                 // H: head bytes [0, head)
  int tail = kEdCapacity;       // T: tail bytes [tail, capacity)
  EdRow rec[kEdRows];
  int map[kEdRows] = {};        // window row -> row record
  EdMark mark[2];               // begin, end
  int size = 0;                 // bytes of text, line ends included, markers not
  int line = 1;                 // line ends holding an LF before the cursor row, plus 1
  int column = 1;               // 1-based cursor column in the cursor row's text
  int offset = 0;               // text column shown in screen column 1, minus 1
  int cursor = 0;               // window row of the cursor (screen row cursor + 2)
  int split_column = 1;         // the column when the text was last split
  UndoLine undo;
  uint8_t* bak = nullptr;       // the undo block: the BLOCK-BAK buffer
  int bak_len = 0;              // characters in it (it may hold NULs)

  // What the screen must follow.
  bool window_dirty = true;
  static constexpr int kMaxScrolls = 8;
  EdScroll scrolls[kMaxScrolls];
  int scroll_count = 0;

  EdRow& row(int k) { return rec[map[k]]; }
  const EdRow& row(int k) const { return rec[map[k]]; }
  EdRow& cur() { return row(cursor); }
  const EdRow& cur() const { return row(cursor); }
  int free() const { return kEdCapacity - size; }
  int screen_column() const { return column - offset; }

  // Builds the model from the storage, which holds length bytes of text
  // from its first byte: bit 7 cleared, the text cut at its first 0x1A,
  // moved to the top of the storage, the first 22 rows pulled (bytes below
  // 32 other than TAB, CR and LF dropped from them). The cursor is at row
  // 0, column 1; the undo line and the undo block are empty.
  void load(uint8_t* storage, int length);
  // Ends editing: the whole text goes back to the front of the storage,
  // markers left out. Returns its length.
  int flatten();

  // Returns whether text (or a marker at its end) is left in the tail /
  // in the head.
  bool tail_remains() const;
  bool head_remains() const;
  // Returns whether the cursor may step from window row k to the row below:
  // the row has a line end, or the row below (in the window or the tail)
  // goes on with the text.
  bool has_next(int k) const;

  // Fills the blank row k with the next line from the tail / the previous
  // line from the head.
  void pull_forward(int k, bool drop_controls = false);
  void pull_backward(int k);
  // Row k's characters and line end to the end of the head / the front of
  // the tail.
  void push_head(int k);
  void push_tail(int k);

  // Moves the whole window into storage so that the gap lies at the cursor;
  // the rows are left blank until rebuild().
  void split();
  // Refills the window from storage around the gap, keeping the cursor's
  // screen row where the text allows; the line number is recounted.
  void rebuild();
  // The window moves one row down the text (scroll_up) or up (scroll_down);
  // the cursor stays on its screen row and the line number is not changed.
  void scroll_up();
  void scroll_down();
  // Inserts a blank row at window row r (row 21 goes to the tail first) /
  // removes row r (row 21 is pulled again when text remains).
  void open_row(int r);
  void close_row(int r);
  // Shows the first / last screenful; the cursor goes to the start / end of
  // the text.
  void to_start();
  void to_end();

  // Between split() and rebuild(): puts n bytes in front of the tail (the
  // cursor stays before them); the caller has checked that they fit.
  void insert_at_gap(const uint8_t* bytes, int n);
  // Removes the storage bytes [b, e), which lie wholly on the given side.
  void remove_range(MarkPlace side, int b, int e);

  // Returns where a set marker stands against the cursor: -1 before it, 0
  // under it, 1 after it.
  int mark_side(int m) const;
  // Returns whether the cursor stands inside the marked block (a cursor on
  // either marker is inside; an unset begin marker puts it outside).
  bool cursor_in_block() const;
  // Returns the window row whose text holds marker m, or -1.
  int mark_row(int m) const;
  // Unsets marker m, taking its character out of its row.
  void clear_mark(int m);
  // Returns 1 plus the LF bytes in the head plus the rows above the cursor
  // whose line end holds an LF.
  int recount_line() const;

  // Sets the horizontal offset (the whole window is drawn again when it
  // changes); fit_offset() sets the smallest multiple of 20 that keeps the
  // column within screen columns 1 to 79.
  void set_offset(int o);
  void fit_offset();
  // One column right; at screen column 79 the view shifts by 20 columns.
  void step_right();

 private:
  int marks_at(MarkPlace side, int pos) const;
  void place_marks(EdRow& r, int bits);
  void fill_forward(EdRow& r, int limit, bool drop_controls);
  void fill_backward(EdRow& r, int limit);
  void push_head(const EdRow& r, int from, int to, bool with_end);
  void push_tail(const EdRow& r, int from, int to, bool with_end);
  void note_scroll(bool up, int top);
  void drop_leading_blanks();
  void clear_rows();
};

}  // namespace zt
