// The editor's text model against a plain reference: random texts up to the
// full capacity, plain or binary, and random sequences of editing
// operations (typing in both modes, the four new lines, Backspace, Delete
// and the joins, Ctrl-Y and Ctrl-R, every cursor move, paging, the start
// and end of the text, the block markers and leaving block mode, block
// delete, copy and undelete, read-in, and the split a save writes from).
// After every step the model's document (head, window rows and
// tail with the marker characters in their places) must equal the
// reference, and the size, free space, line number, column and storage
// bounds must agree with it.
//
// The seed and the number of runs come from ZEPHTRON_EDITOR_SEED and
// ZEPHTRON_EDITOR_RUNS for long runs; CI uses the fixed defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "editor/scrivlet_block.h"
#include "editor/scrivlet_edit.h"
#include "editor/scrivlet_text.h"

namespace zt {
namespace {

constexpr uint16_t kBeginTok = 256, kEndTok = 257;  // the markers in a sequence
constexpr int kGuard = 16;
constexpr int kPixAllocation = 65510;
constexpr int kBakAllocation = 10010;
constexpr int kSteps = 400;

using Seq = std::vector<uint16_t>;

uint64_t env_or(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

bool is_tok(uint16_t v) { return v >= kBeginTok; }

// Where the cursor and its row stand in the model's sequence.
struct Where {
  int row_start = 0;  // index of the cursor row's first element
  int cursor = 0;     // index of the element under the cursor
};

// Returns where the cursor stands, without building the sequence.
Where where(const ScrivletText& t) {
  Where w;
  w.row_start = t.head + (t.mark[0].place == MarkPlace::kHead) + (t.mark[1].place == MarkPlace::kHead);
  for (int k = 0; k < t.cursor; ++k) w.row_start += t.row(k).len + t.row(k).end_len;
  w.cursor = w.row_start + t.column - 1;
  return w;
}

// The model's document with marker tokens.
Seq model_seq(const ScrivletText& t, Where* w) {
  Seq out;
  out.reserve(kEdCapacity + 16);
  auto marks = [&](MarkPlace side, int pos) {
    for (int m = 0; m < 2; ++m)
      if (t.mark[m].place == side && t.mark[m].pos == pos) out.push_back(kBeginTok + m);
  };
  for (int i = 0; i <= t.head; ++i) {
    marks(MarkPlace::kHead, i);
    if (i < t.head) out.push_back(t.s[i]);
  }
  for (int k = 0; k < kEdRows; ++k) {
    const EdRow& r = t.row(k);
    if (k == t.cursor) {
      w->row_start = static_cast<int>(out.size());
      w->cursor = w->row_start + t.column - 1;
    }
    for (int i = 0; i < r.len; ++i) {
      int m = r.mark_at(i);
      out.push_back(m >= 0 ? kBeginTok + m : r.text[i]);
    }
    for (int e = 0; e < r.end_len; ++e) out.push_back(r.end[e]);
  }
  for (int i = t.tail; i <= kEdCapacity; ++i) {
    marks(MarkPlace::kTail, i);
    if (i < kEdCapacity) out.push_back(t.s[i]);
  }
  return out;
}

int index_of(const Seq& s, uint16_t v) {
  auto it = std::find(s.begin(), s.end(), v);
  return it == s.end() ? -1 : static_cast<int>(it - s.begin());
}

int bytes_of(const Seq& s) {
  return static_cast<int>(std::count_if(s.begin(), s.end(), [](uint16_t v) { return !is_tok(v); }));
}

// Matches the reference against the model, taking a reference TAB that the
// model shows as eight spaces as expanded (the reference then follows), and
// at load also a control byte the model dropped. Returns false on any other
// difference; sets *changed when the reference was brought along.
bool align(Seq& ref, const Seq& got, bool at_load, bool* changed) {
  *changed = false;
  if (ref == got) return true;
  Seq out;
  out.reserve(got.size());
  size_t i = 0, j = 0;
  while (i < ref.size()) {
    if (j < got.size() && ref[i] == got[j]) {
      out.push_back(ref[i]);
      ++i, ++j;
    } else if (ref[i] == '\t' && j + 8 <= got.size() &&
               std::all_of(got.begin() + j, got.begin() + j + 8, [](uint16_t v) { return v == ' '; })) {
      out.insert(out.end(), 8, ' ');
      ++i, j += 8;
      *changed = true;
    } else if (at_load && ref[i] < 32 && ref[i] != '\t' && ref[i] != '\r' && ref[i] != '\n') {
      ++i;
      *changed = true;
    } else {
      return false;
    }
  }
  if (j != got.size()) return false;
  ref.swap(out);
  return true;
}

// The reference of one run: the document and the undo line and block.
struct Reference {
  Seq doc;
  std::vector<uint8_t> undo_line;  // text and line end together
  std::vector<uint8_t> undo_block;
};

class ModelRun {
 public:
  ModelRun(uint64_t seed) : m_rng(seed), m_store(kPixAllocation + 2 * kGuard), m_bak(kBakAllocation + 2 * kGuard) {
    std::fill(m_store.begin(), m_store.end(), 0xA5);
    std::fill(m_bak.begin(), m_bak.end(), 0x5A);
    t.bak = m_bak.data() + kGuard;
  }

  // Loads a random text; returns false with the reason on a mismatch.
  bool start() {
    std::vector<uint8_t> text = random_text();
    std::copy(text.begin(), text.end(), s());  // the text may be empty
    for (uint8_t b : text) {
      if ((b & 0x7F) == 0x1A) break;
      ref.doc.push_back(b & 0x7F);
    }
    t.load(s(), static_cast<int>(text.size()));
    m_history << "load " << text.size() << (m_binary ? " binary" : " plain") << "; ";
    return check(true, -1);
  }

  // One random operation; false with the reason on a mismatch.
  bool step() {
    Where w = where(t);
    int expect_cursor = -1;
    apply(w, &expect_cursor);
    return check(false, expect_cursor);
  }

  std::string failure;
  std::string history() const { return m_history.str(); }
  ScrivletText t;
  Reference ref;

 private:
  uint8_t* s() { return m_store.data() + kGuard; }
  int rand(int n) { return static_cast<int>(m_rng() % static_cast<uint64_t>(n)); }
  bool chance(int percent) { return rand(100) < percent; }

  std::vector<uint8_t> random_text() {
    m_binary = chance(25);
    int lengths[] = {0, 1 + rand(300), 1 + rand(5000), kEdCapacity - rand(400), kEdCapacity, kEdCapacity};
    int n = lengths[rand(6)];
    std::vector<uint8_t> text;
    text.reserve(n);
    if (m_binary) {
      while (static_cast<int>(text.size()) < n) text.push_back(static_cast<uint8_t>(chance(1) ? 0x1A : rand(256)));
      return text;
    }
    // Lines of random lengths, some far longer than a row, with every kind
    // of line end, and now and then a TAB.
    while (static_cast<int>(text.size()) < n) {
      int len = chance(10) ? rand(700) : rand(60);
      for (int i = 0; i < len && static_cast<int>(text.size()) < n; ++i)
        text.push_back(static_cast<uint8_t>(chance(2) ? '\t' : 32 + rand(95)));
      int kind = rand(10);
      if (kind < 6) text.insert(text.end(), {'\r', '\n'});
      else if (kind < 8) text.push_back('\r');
      else text.push_back('\n');
    }
    text.resize(n);
    return text;
  }

  std::vector<uint8_t> random_bytes(int n) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(m_binary ? rand(256) : chance(5) ? '\n' : 32 + rand(95));
    return v;
  }

  void insert_ref(int at, const std::vector<uint8_t>& bytes) { ref.doc.insert(ref.doc.begin() + at, bytes.begin(), bytes.end()); }
  void erase_ref(int from, int to) { ref.doc.erase(ref.doc.begin() + from, ref.doc.begin() + to); }

  // The line end the row above the cursor row ends with, in bytes: the
  // window row's own, or for row 0 the one a pull from the head takes.
  int end_above(const Where& w) {
    if (t.cursor > 0) return t.row(t.cursor - 1).end_len;
    const Seq& d = ref.doc;
    int i = w.row_start;
    if (i == 0 || is_tok(d[i - 1])) return 0;
    if (d[i - 1] == '\n') return i >= 2 && d[i - 2] == '\r' ? 2 : 1;
    return d[i - 1] == '\r' ? 1 : 0;
  }

  // Where a marker token at index `at` stands against the cursor at index
  // c: -1 before, 0 under it, 1 after. At the end of a row without a line
  // end, the element at c is the next row's: after the cursor.
  int side(int at, int c) {
    if (at != c) return at < c ? -1 : 1;
    return t.column - 1 < t.cur().len ? 0 : 1;
  }

  bool block_blocked(int c) {
    int b = index_of(ref.doc, kBeginTok), e = index_of(ref.doc, kEndTok);
    if (b < 0) return false;
    if (e < 0) return side(b, c) <= 0;
    return side(b, c) <= 0 && side(e, c) >= 0;
  }

  void apply(const Where& w, int* expect) {
    const EdRow& r = t.cur();
    const int c = w.cursor, rs = w.row_start, len = r.len, end_len = r.end_len;
    const int i = t.column - 1;
    int op = rand(100);
    if (op < 30) {
      bool insert = chance(60);
      uint8_t ch = static_cast<uint8_t>(32 + rand(95));
      m_history << (insert ? "ins '" : "ovr '") << ch << "' ";
      bool on_mark = !insert && i < len && r.mark_at(i) >= 0;
      bool full = insert ? len >= kEdTypeLimit : i >= kEdTypeLimit || (on_mark && len - 1 >= kEdTypeLimit);
      EdResult want = full                     ? EdResult::kFieldFull
                      : t.size >= kEdCapacity ? EdResult::kBufferFull
                      : on_mark               ? EdResult::kRefusal
                                              : EdResult::kDone;
      EdResult got = type_char(t, ch, insert);
      if (got != want) return note("typing gave the wrong answer");
      if (want == EdResult::kDone || want == EdResult::kRefusal) {
        if (insert || i >= len) insert_ref(c, {ch});
        else ref.doc[c] = ch;
        *expect = c + 1;
      }
    } else if (op < 40) {
      NewLine kinds[] = {NewLine::kEnter, NewLine::kCtrlM, NewLine::kCtrlJ, NewLine::kCtrlN};
      const char* names[] = {"enter", "ctrl-m", "ctrl-j", "ctrl-n"};
      int k = rand(4);
      bool insert = chance(70);
      m_history << names[k] << (insert ? "" : "(ovr)") << " ";
      bool refused = t.size >= kEdNewLineLimit;
      EdResult got = new_line(t, kinds[k], insert);
      if ((got == EdResult::kError) != refused) return note("new line refused wrongly");
      if (refused) return;
      std::vector<uint8_t> crlf{'\r', '\n'}, cr{'\r'};
      switch (kinds[k]) {
        case NewLine::kEnter:
        case NewLine::kCtrlM: {
          const auto& e = kinds[k] == NewLine::kEnter ? crlf : cr;
          if (insert) {
            insert_ref(c, e);
            *expect = c + static_cast<int>(e.size());
          } else {
            int added = end_len ? 0 : static_cast<int>(e.size());
            if (added) insert_ref(rs + len, e);
            *expect = rs + len + (end_len ? end_len : added);
          }
          break;
        }
        case NewLine::kCtrlJ:
          insert_ref(rs, {'\n'});
          *expect = rs + 1;
          break;
        case NewLine::kCtrlN:
          insert_ref(rs, crlf);
          *expect = rs;
          break;
      }
    } else if (op < 50) {
      m_history << "bs ";
      if (t.column >= 2) {
        erase_ref(c - 1, c);
        *expect = c - 1;
      } else {
        int n = rs == 0 ? 0 : end_above(w);
        erase_ref(rs - n, rs);
        *expect = rs - n;
      }
      backspace(t);
    } else if (op < 57) {
      m_history << "del ";
      if (i < len) erase_ref(c, c + 1);
      else if (end_len) erase_ref(rs + len, rs + len + end_len);
      *expect = c;
      delete_char(t);
    } else if (op < 60) {
      m_history << "ctrl-y ";
      ref.undo_line.clear();
      for (int x = rs; x < rs + len + end_len; ++x)
        if (!is_tok(ref.doc[x])) ref.undo_line.push_back(static_cast<uint8_t>(ref.doc[x]));
      erase_ref(rs, rs + len + end_len);
      *expect = rs;
      delete_row(t);
    } else if (op < 63) {
      m_history << "ctrl-r ";
      std::vector<uint8_t> line = ref.undo_line;
      bool has_end = !line.empty() && (line.back() == '\r' || line.back() == '\n');
      if (!line.empty() && !has_end) line.insert(line.end(), {'\r', '\n'});
      bool refused = line.empty() || t.size >= kEdNewLineLimit || t.size + static_cast<int>(line.size()) > kEdCapacity;
      if ((restore_row(t) == EdResult::kRefusal) != refused) return note("ctrl-r refused wrongly");
      if (!refused) {
        ref.undo_line = line;
        insert_ref(rs, line);
        *expect = rs;
      }
    } else if (op < 85) {
      void (*moves[])(ScrivletText&) = {move_left,  move_right, move_up,    move_down,  move_home,
                                        move_end,   page_up,    page_down,  screen_top, screen_end};
      const char* names[] = {"left", "right", "up", "down", "home", "end", "pgup", "pgdn", "c-home", "c-end"};
      int k = rand(12);
      if (k < 10) {
        m_history << names[k] << " ";
        moves[k](t);
        if (k == 4) *expect = rs;
        if (k == 5) *expect = rs + len;
      } else if (k == 10) {
        m_history << "c-pgup ";
        if (t.head_remains()) {
          t.to_start();
          *expect = 0;
        }
      } else {
        m_history << "c-pgdn ";
        if (t.tail_remains()) t.to_end();
      }
    } else if (op < 91) {
      int m = rand(2);
      m_history << (m ? "ctrl-e " : "ctrl-b ");
      uint16_t tok = kBeginTok + m;
      int at = index_of(ref.doc, tok);
      int other = index_of(ref.doc, kBeginTok + (1 - m));
      bool refused = at < 0 && other >= 0 && (m == kBeginMark ? side(other, c) < 0 : side(other, c) >= 0);
      EdResult got = toggle_mark(t, m);
      if ((got == EdResult::kError) != refused) return note("marker refused wrongly");
      if (at >= 0) erase_ref(at, at + 1);
      else if (!refused) ref.doc.insert(ref.doc.begin() + c, tok);
      if (at < 0 && !refused) *expect = m == kEndMark ? c + 1 : c;
    } else if (op < 96) {
      block_op(c);
    } else if (op < 97) {
      // F8 or Esc leaving block mode: both markers go.
      m_history << "block-off ";
      int at_cursor = c;
      for (int m = 0; m < 2; ++m) {
        int at = index_of(ref.doc, kBeginTok + m);
        if (at < 0) continue;
        if (at < at_cursor) --at_cursor;
        erase_ref(at, at + 1);
        t.clear_mark(m);
      }
      *expect = at_cursor;
    } else if (op < 98) {
      // F4: the text split at the cursor is what a save writes, head then
      // tail; the window is rebuilt after it.
      m_history << "save ";
      t.split();
      std::vector<uint8_t> want;
      for (uint16_t v : ref.doc)
        if (!is_tok(v)) want.push_back(static_cast<uint8_t>(v));
      std::vector<uint8_t> file(t.s, t.s + t.head);
      file.insert(file.end(), t.s + t.tail, t.s + kEdCapacity);
      if (file != want) return note("a save would write other bytes than the text");
      t.rebuild();
      *expect = c;
    } else {
      int n = chance(50) ? rand(200) : rand(3000);
      std::vector<uint8_t> bytes = random_bytes(n);
      if (chance(10) && n) bytes[rand(n)] = 0x1A;
      m_history << "read-in " << n << " ";
      if (n > t.free() - kEdInsertSpare) return;  // refused before anything happens
      auto kept = std::find(bytes.begin(), bytes.end(), 0x1A);
      int got = read_in(t, [&](uint8_t* gap, int room) {
        int k = std::min(room, n);
        std::copy(bytes.begin(), bytes.begin() + k, gap);  // the bytes may be none
        return k;
      });
      std::vector<uint8_t> in(bytes.begin(), kept);
      if (got != static_cast<int>(in.size())) return note("read-in inserted the wrong count");
      insert_ref(c, in);
      *expect = c;
    }
  }

  void block_op(int c) {
    int kind = rand(3);
    int b = index_of(ref.doc, kBeginTok), e = index_of(ref.doc, kEndTok);
    bool need = kind != 2;
    MarkCheck want = need && (b < 0 || e < 0) ? MarkCheck::kMarkersNotSet
                      : block_blocked(c)        ? MarkCheck::kCursorInside
                                                : MarkCheck::kOk;
    const char* names[] = {"ctrl-d", "ctrl-o", "alt-r"};
    m_history << names[kind] << " ";
    if (check_block(t, need) != want) return note("block check gave the wrong answer");
    if (want != MarkCheck::kOk) return;
    std::vector<uint8_t> block;
    if (need)
      for (int x = b + 1; x < e; ++x) block.push_back(static_cast<uint8_t>(ref.doc[x]));
    int n = static_cast<int>(block.size());
    if (kind == 0) {
      bool yes = chance(50);
      bool asked = false;
      bool gone = delete_block(t, [&] {
        asked = true;
        return yes;
      });
      if (asked != (n > kEdAskAbove)) return note("the large-block question came wrongly");
      if (!gone) {
        ref.undo_block.clear();
        return;
      }
      ref.undo_block.assign(block.begin(), block.begin() + std::min(n, kEdUndoBlockMax));
      erase_ref(b, e + 1);
    } else if (kind == 1) {
      bool fits = n <= t.free() - kEdInsertSpare;
      if (copy_block(t) != fits) return note("copy refused wrongly");
      if (fits) insert_ref(c, block);
    } else {
      bool fits = static_cast<int>(ref.undo_block.size()) <= t.free() - kEdInsertSpare;
      if (restore_block(t) != fits) return note("undelete refused wrongly");
      if (fits) insert_ref(c, ref.undo_block);
    }
  }

  void note(const char* what) {
    if (failure.empty()) failure = what;
  }
  bool fail(const std::string& what) {
    if (failure.empty()) failure = what;
    return false;
  }

  bool check(bool at_load, int expect_cursor) {
    if (!failure.empty()) return false;
    Where w;
    Seq got = model_seq(t, &w);
    bool expanded = false;
    if (!align(ref.doc, got, at_load, &expanded)) return fail("document differs from the reference");
    if (t.size != bytes_of(got)) return fail("size differs from the text");
    if (t.free() != kEdCapacity - t.size || t.size > kEdCapacity) return fail("free space wrong");
    if (t.head < 0 || t.head > t.tail || t.tail > kEdCapacity) return fail("storage bounds broken");
    for (int g = 0; g < kGuard; ++g) {
      if (m_store[g] != 0xA5 || m_store[kGuard + kEdCapacity + g] != 0xA5) return fail("storage written outside");
      if (m_bak[g] != 0x5A || m_bak[kGuard + kBakAllocation + g] != 0x5A) return fail("undo block written outside");
    }
    // The pix buffer's ten spare bytes after the capacity are never touched.
    for (int g = kEdCapacity; g < kPixAllocation; ++g)
      if (m_store[kGuard + g] != 0xA5) return fail("pix buffer spare bytes written");
    if (t.line != 1 + std::count(got.begin(), got.begin() + w.row_start, '\n')) return fail("line number wrong");
    if (t.line != t.recount_line()) return fail("line number differs from the recount");
    const EdRow& c = t.cur();
    if (t.column < 1 || t.column > c.len + 1) return fail("column outside the row");
    if (t.offset % 20 || t.screen_column() < 1 || t.screen_column() > 79) return fail("cursor off the screen");
    if (!expanded && expect_cursor >= 0 && w.cursor != expect_cursor) return fail("cursor in the wrong place");
    for (int k = 0; k < kEdRows; ++k) {
      const EdRow& r = t.row(k);
      if (r.len > kEdRowMost || r.end_len > 2) return fail("row over its limits");
      if (std::find(r.text, r.text + r.len, '\r') != r.text + r.len ||
          std::find(r.text, r.text + r.len, '\n') != r.text + r.len)
        return fail("line-end byte inside a row's text");
      char ind = r.end_len == 2 ? '<' : r.end_len == 0 ? ' ' : r.end[0] == '\r' ? '-' : 'J';
      if (r.indicator != ind) return fail("end indicator wrong");
      for (int m = 0; m < 2; ++m) {
        if (r.mark_col[m] && (t.mark[m].place != MarkPlace::kWindow || r.text[r.mark_col[m] - 1] != kBeginMarkChar + m))
          return fail("marker column wrong");
      }
    }
    for (int m = 0; m < 2; ++m) {
      bool shown = index_of(got, kBeginTok + m) >= 0;
      if (shown != t.mark[m].set()) return fail("marker flag wrong");
      if (std::count(got.begin(), got.end(), kBeginTok + m) > 1) return fail("marker twice");
      const EdMark& mk = t.mark[m];
      if (mk.place == MarkPlace::kHead && (mk.pos < 0 || mk.pos > t.head)) return fail("head marker out of range");
      if (mk.place == MarkPlace::kTail && (mk.pos < t.tail || mk.pos > kEdCapacity)) return fail("tail marker out of range");
    }
    if (t.bak_len < 0 || t.bak_len > kEdUndoBlockMax ||
        !std::equal(ref.undo_block.begin(), ref.undo_block.end(), t.bak, t.bak + t.bak_len) ||
        static_cast<int>(ref.undo_block.size()) != t.bak_len)
      return fail("undo block differs");
    return true;
  }

  std::mt19937_64 m_rng;
  std::vector<uint8_t> m_store, m_bak;
  bool m_binary = false;
  std::ostringstream m_history;
};

TEST(EditorModel, RandomEditsKeepTheTextTheCountersAndTheStorage) {
  const uint64_t seed = env_or("ZEPHTRON_EDITOR_SEED", 20261220);
  const uint64_t runs = env_or("ZEPHTRON_EDITOR_RUNS", 60);
  for (uint64_t run = 0; run < runs; ++run) {
    ModelRun m(seed + run);
    bool ok = m.start();
    int step = 0;
    for (; ok && step < kSteps; ++step) ok = m.step();
    ASSERT_TRUE(ok) << m.failure << " (seed " << seed + run << ", step " << step << ")\n  " << m.history();
    // Leaving the editor: the flattened text is the reference without its
    // markers, and the pix length is its size.
    std::vector<uint8_t> want;
    for (uint16_t v : m.ref.doc)
      if (!is_tok(v)) want.push_back(static_cast<uint8_t>(v));
    int n = m.t.flatten();
    ASSERT_EQ(n, m.t.size);
    ASSERT_TRUE(std::equal(want.begin(), want.end(), m.t.s, m.t.s + n)) << "flattened text (seed " << seed + run << ")";
  }
}

}  // namespace
}  // namespace zt
