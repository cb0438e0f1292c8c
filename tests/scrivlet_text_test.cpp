// How the editor's text model cuts a text into window rows: line ends of
// every kind, lines longer than a row, TABs, bytes with bit 7, the end-of-
// file mark, control bytes at load, markers, and scrolling a long line off
// the window and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/scrivlet_edit.h"
#include "editor/scrivlet_text.h"

namespace zt {
namespace {

struct Model {
  explicit Model(const std::string& text) : store(65510), bak(10010) {
    std::copy(text.begin(), text.end(), store.begin());
    t.bak = bak.data();
    t.load(store.data(), static_cast<int>(text.size()));
  }
  // Row k's text and its end indicator.
  std::string text(int k) const { return std::string(reinterpret_cast<const char*>(t.row(k).text), t.row(k).len); }
  char ind(int k) const { return t.row(k).indicator; }
  std::string flat() {
    int n = t.flatten();
    return std::string(reinterpret_cast<const char*>(store.data()), n);
  }
  std::vector<uint8_t> store, bak;
  ScrivletText t;
};

TEST(EditorText, LineEndsOfEveryKindEachEndOneRow) {
  Model m("AB\r\nCD\rEF\nGH\r\r\nIJ");
  const char* rows[] = {"AB", "CD", "EF", "GH", "", "IJ"};
  const char ends[] = {'<', '-', 'J', '-', '<', ' '};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(m.text(k), rows[k]) << "row " << k;
    EXPECT_EQ(m.ind(k), ends[k]) << "row " << k;
  }
  EXPECT_TRUE(m.t.row(6).blank());
  EXPECT_EQ(m.t.size, 17);
  // CR alone starts no new line number: Down over rows 0 to 4.
  int lines[] = {1, 2, 2, 3, 3, 4};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(m.t.line, lines[k]) << "row " << k;
    move_down(m.t);
  }
  EXPECT_EQ(m.flat(), "AB\r\nCD\rEF\nGH\r\r\nIJ");
}

TEST(EditorText, TextWithoutLineEndsFillsRowsOf228) {
  Model m(std::string(500, 'x'));
  EXPECT_EQ(m.t.row(0).len, 228);
  EXPECT_EQ(m.t.row(1).len, 228);
  EXPECT_EQ(m.t.row(2).len, 44);
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(m.t.row(k).has_end());
  EXPECT_TRUE(m.t.row(3).blank());
}

TEST(EditorText, LoadClearsBit7DropsControlBytesOnTheFirstScreenAndStopsAtEndOfFile) {
  std::string text = "A\xC1\x01" "B\tC\r\n";
  for (int i = 0; i < 30; ++i) text += "L\r\n";
  text += "\x02Z\x1A" "after";
  Model m(text);
  EXPECT_EQ(m.text(0), "AAB        C");  // 0xC1 is 'A'; TAB is eight spaces
  // The size counts the text as held: one byte dropped, seven spaces more,
  // nothing from the end-of-file mark on.
  EXPECT_EQ(m.t.size, static_cast<int>(text.find('\x1A')) - 1 + 7);
  // A control byte beyond the first 22 rows is kept.
  m.t.to_end();
  EXPECT_EQ(m.text(m.t.cursor), "\x02Z");
  std::string flat = m.flat();
  EXPECT_EQ(flat.substr(0, 15), "AAB        C\r\nL");
  EXPECT_EQ(flat.substr(flat.size() - 4), "\r\n\x02Z");
}

TEST(EditorText, A230CharacterLineScrolledOffAndBackKeepsAllItsCharacters) {
  std::string line;
  for (int i = 0; i < 230; ++i) line += static_cast<char>('a' + i % 26);
  std::string text = line + "\r\n";
  for (int i = 0; i < 40; ++i) text += "row " + std::to_string(i) + "\r\n";
  Model m(text);
  EXPECT_EQ(m.t.row(0).len, 228);
  EXPECT_EQ(m.ind(0), ' ');
  EXPECT_EQ(m.text(1), line.substr(228));
  EXPECT_EQ(m.ind(1), '<');
  for (int i = 0; i < 30; ++i) m.t.scroll_up();
  for (int i = 0; i < 30; ++i) m.t.scroll_down();
  // Pulled back from the end: the last 227 characters with the line end,
  // the first three on the row above.
  EXPECT_EQ(m.text(0), line.substr(0, 3));
  EXPECT_EQ(m.text(1), line.substr(3));
  EXPECT_EQ(m.t.size, static_cast<int>(text.size()));
  EXPECT_EQ(m.flat(), text);
}

TEST(EditorText, MarkersTakeAColumnButNoSizeAndLeaveNoByte) {
  Model m("ABCD\r\nEF\r\n");
  move_right(m.t);
  ASSERT_EQ(toggle_mark(m.t, kBeginMark), EdResult::kDone);
  move_down(m.t);
  ASSERT_EQ(toggle_mark(m.t, kEndMark), EdResult::kDone);
  EXPECT_EQ(m.text(0), "A\x10" "BCD");
  EXPECT_EQ(m.text(1), "E\x11" "F");
  EXPECT_EQ(m.t.size, 10);
  EXPECT_EQ(m.t.free(), kEdCapacity - 10);
  // Through storage and back: the markers come back where they were.
  m.t.split();
  m.t.rebuild();
  EXPECT_EQ(m.text(0), "A\x10" "BCD");
  EXPECT_EQ(m.text(1), "E\x11" "F");
  EXPECT_EQ(m.flat(), "ABCD\r\nEF\r\n");
}

}  // namespace
}  // namespace zt
