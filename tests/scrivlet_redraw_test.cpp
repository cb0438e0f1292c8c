// The editor's screen against its text model: random keys through the key
// loop, and after each the window rows, the cursor row's paint, the status
// line, the key line and the cursor must show what the model holds. The
// key loop redraws only what a key changed (the rows it marked, the scrolls
// it noted, the fields whose values moved), so a change the screen missed
// stays visible here as a row that differs.
//
// ZEPHTRON_EDITOR_SEED and ZEPHTRON_EDITOR_RUNS choose longer runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "editor/scrivlet_keys.h"
#include "frame/buffers.h"
#include "frame/program.h"
#include "link/timers.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "tests/harness.h"

namespace zt {
namespace {

uint64_t env_or(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

// The window row k as the screen must show it: columns 1 to 79 from the
// offset, column 80 "+" or the end indicator.
std::string expected_row(const ScrivletText& t, int k) {
  const EdRow& r = t.row(k);
  std::string s(80, ' ');
  int from = std::min(t.offset, r.len);
  int n = std::min(r.len - from, 79);
  for (int i = 0; i < n; ++i) s[i] = static_cast<char>(r.text[from + i]);
  s[79] = r.len - from > 79 ? '+' : r.indicator;
  return s;
}

std::string status_line(const ScrivletText& t, bool insert) {
  char line[200];
  std::snprintf(line, sizeof line, "╞═╡ BUFFER FREE: %6d ╞═╡ R: %4d ╞═╡ C: %3d ╞═╡ %s ╞═╡ FILE SIZE: %6d ╞═╡", t.free(),
                t.line, t.column, insert ? "INS" : "OVR", t.size);
  return cp437(line);
}

class ScreenRun {
 public:
  ScreenRun(uint64_t seed, std::string text)
      : m_rng(seed),
        h(HarnessOptions{.entry = [text](Program& p) {
          allocate_buffers(p);
          init_type_texts(p.buf);
          p.disp.colour = true;
          choose_attribute_sets(p.disp);
          init_speaker_values(p);
          std::memcpy(p.buf.pix.get(), text.data(), text.size());
          p.buf.pix_length = static_cast<uint16_t>(text.size());
          std::strcpy(p.pix.name, "CAT.TXT");
          edit_pix_text(p);
        }}),
        p(h.program()) {
    h.run_ticks(1);
  }

  // One random key; returns false with the reason when the screen differs.
  bool step() {
    press_random();
    if (h.finished()) return fail("the editor was left");
    return check();
  }

  std::string failure;
  std::string history() const { return m_history.str(); }

 private:
  int rand(int n) { return static_cast<int>(m_rng() % static_cast<uint64_t>(n)); }

  void key(uint16_t word) {
    h.press(word);
    h.run_ticks(12);
  }
  void ext(uint8_t scan) { key(static_cast<uint16_t>(scan << 8)); }
  void ctrl(char c) { key(static_cast<uint16_t>((scan_code_of(c) << 8) | (c & 0x1F))); }

  void press_random() {
    using namespace scan;
    static const uint8_t moves[] = {kLeft, kRight, kUp, kDown, kHome, kEnd, kPgUp, kPgDn, kCtrlHome, kCtrlEnd,
                                    kCtrlPgUp, kCtrlPgDn};
    int op = rand(100);
    if (op < 35) {
      char c = static_cast<char>(32 + rand(95));
      m_history << '\'' << c << "' ";
      key(static_cast<uint16_t>(c));
    } else if (op < 42) {
      int k = rand(5);
      const char* names[] = {"enter", "ctrl-m", "ctrl-j", "ctrl-n", "ctrl-enter"};
      m_history << names[k] << ' ';
      uint16_t words[] = {0x1C0D, 0x320D, 0x240A, 0x310E, 0x1C0A};
      key(words[k]);
    } else if (op < 50) {
      m_history << "bs ";
      key(0x0E08);
    } else if (op < 55) {
      m_history << "del ";
      ext(kDelete);
    } else if (op < 57) {
      m_history << "ins ";
      ext(kInsert);
    } else if (op < 60) {
      m_history << "ctrl-y ";
      ctrl('Y');
    } else if (op < 62) {
      m_history << "ctrl-r ";
      ctrl('R');
    } else if (op < 85) {
      int k = rand(12);
      m_history << "move" << k << ' ';
      ext(moves[k]);
    } else if (op < 88) {
      m_history << "f8 ";
      ext(kF8);
    } else if (op < 93) {
      bool b = rand(2);
      m_history << (b ? "ctrl-b " : "ctrl-e ");
      ctrl(b ? 'B' : 'E');
    } else if (op < 98) {
      // A block key; a box it shows is closed by the key after it.
      int k = rand(3);
      const char* names[] = {"ctrl-d", "ctrl-o", "alt-r"};
      m_history << names[k] << ' ';
      if (k == 0) ctrl('D');
      else if (k == 1) ctrl('O');
      else ext(kAltR);
      if (p.scr.editor_block_mode && h.row(11).find("BLOCK") != std::string::npos) key('y');
      if (h.video().cursor_row() == 25) key(' ');
    } else {
      m_history << "f1 ";
      ext(kF1);
      key(' ');
    }
  }

  bool fail(const std::string& why) {
    if (failure.empty()) failure = why;
    return false;
  }

  bool check() {
    const ScrivletText& t = p.ed.text;
    for (int k = 0; k < kEdRows; ++k) {
      std::string want = expected_row(t, k);
      std::string got = h.row_bytes(k + 2);
      if (got != want) return fail("row " + std::to_string(k + 2) + " shows \"" + got + "\" for \"" + want + "\"");
      uint8_t a = h.attr(k + 2, 1);
      bool marker = p.scr.editor_block_mode && (got[0] == 0x10 || got[0] == 0x11);
      uint8_t paint = k == t.cursor ? 0x0E : 0x07;
      if (marker) paint = static_cast<uint8_t>(((paint & 7) << 4) | (paint & 0x08));
      if (a != paint) return fail("row " + std::to_string(k + 2) + " painted wrongly");
    }
    if (h.row_bytes(24) != status_line(t, p.ed.insert)) return fail("status line \"" + h.row(24) + "\"");
    if (!p.ed.shown.message) {
      std::string keys = p.scr.editor_block_mode
                             ? "═ CTRL B: SET/CLR START ═ CTRL E: SET/CLR END ══ CTRL D: DELETE ═ CTRL O: COPY ═"
                             : "═  F1:HELP  ══  F3:READIN FILE  ══  F4:SAVE  ══  F8:BLOCK  ══  <ESC>:EXIT EDIT ═";
      if (h.row(25) != keys) return fail("key line \"" + h.row(25) + "\"");
      if (p.scr.editor_block_mode) {
        for (int m = 0; m < 2; ++m) {
          int col = m == kBeginMark ? 11 : 35;
          bool set = t.mark[m].set();
          if (h.attr(25, col) != (set ? 0x7F : 0x70) || h.attr(25, col + 4) != (set ? 0x70 : 0x7F))
            return fail("SET/CLR field wrong");
        }
      }
    }
    if (h.video().cursor_row() + 1 != t.cursor + 2 || h.video().cursor_col() + 1 != t.screen_column())
      return fail("cursor in the wrong place");
    if (h.video().cursor_start() != (p.ed.insert ? 8 : 0)) return fail("cursor shape wrong");
    return true;
  }

  std::mt19937_64 m_rng;
  std::ostringstream m_history;

 public:
  Harness h;
  Program& p;
};

// Texts of every shape: short lines of every line end, long lines, TABs,
// binary bytes, and one near the full capacity.
std::string random_text(std::mt19937_64& rng) {
  auto r = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
  int sizes[] = {0, 200, 3000, kEdCapacity - 300};
  int n = sizes[r(4)];
  std::string s;
  if (r(4) == 0) {
    while (static_cast<int>(s.size()) < n) s += static_cast<char>(r(256));
    return s;
  }
  while (static_cast<int>(s.size()) < n) {
    int len = r(10) == 0 ? r(500) : r(70);
    for (int i = 0; i < len; ++i) s += r(40) == 0 ? '\t' : static_cast<char>(32 + r(95));
    const char* ends[] = {"\r\n", "\r\n", "\r", "\n"};
    s += ends[r(4)];
  }
  s.resize(n);
  return s;
}

TEST(EditorRedraw, TheScreenShowsTheModelAfterEveryKey) {
  const uint64_t seed = env_or("ZEPHTRON_EDITOR_SEED", 20261221);
  const uint64_t runs = env_or("ZEPHTRON_EDITOR_RUNS", 6);
  for (uint64_t run = 0; run < runs; ++run) {
    std::mt19937_64 rng(seed + run);
    ScreenRun s(seed + run, random_text(rng));
    bool ok = s.step();
    int step = 0;
    for (; ok && step < 300; ++step) ok = s.step();
    ASSERT_TRUE(ok) << s.failure << " (seed " << seed + run << ", key " << step << ")\n  " << s.history();
  }
}

}  // namespace
}  // namespace zt
