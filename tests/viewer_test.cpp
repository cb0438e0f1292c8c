// The buffer viewer of the Edit/View menu (R and T): its refusals, its
// header and key line, the paging keys at both ends, pages that start on
// drawn rows through long lines, reception while viewing and a wrap that
// ends it, and pix texts that are not teleprinter text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/program.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "tests/menu_test.h"

namespace zt {
namespace {

constexpr uint16_t kEsc = 0x011B;
constexpr int kRefusalHz = 802, kErrorHz = 704;
const std::string kBlank(80, ' ');
const std::string kKeyLine = "╞╡ CTRL Q/HOME ══ CTRL Z/END ══ CTRL X/PAGEDN ══ CTRL W/PAGEUP ═══ <ESC> MENU ╞╡";

std::string row_of(const std::string& text, const std::string& marker = " ") {
  return text + std::string(79 - text.size(), ' ') + marker;
}

class Viewer : public MenuTest {
 protected:
  void load_pix(const std::string& text, const char* name = "TEST.PIX") {
    std::memcpy(p.buf.pix.get(), text.data(), text.size());
    p.buf.pix_length = static_cast<uint16_t>(text.size());
    std::snprintf(p.pix.name, sizeof p.pix.name, "%s", name);
  }
  void open(char which) {
    ext(scan::kF5);
    letter(which);
  }
  std::string up_left() { return h.cells(1, 12, 6); }
  // Rows 2 to 15 without column 80.
  std::vector<std::string> page_text() {
    std::vector<std::string> rows;
    for (int r = 2; r <= 15; ++r) rows.push_back(h.row(r).substr(0, 79));
    return rows;
  }
};

TEST_F(Viewer, ReceiveBufferWithOneCharacterIsEmptyWithTwoItOpens) {
  store("A");
  open('R');
  EXPECT_EQ(h.row(4), "                 " + std::string(" RECEIVE BUFFER EMPTY ------ FUNCTION UNUSABLE ") +
                          std::string(16, ' '));
  EXPECT_EQ(h.cells(5, 18, 47), "           PRESS ANY KEY TO CONTINUE           ");
  EXPECT_EQ(h.tones_at(kErrorHz), 1);
  EXPECT_EQ(h.attr(4, 18), p.disp.frame.byte());
  key(kEsc);  // the key wait, then the menu again
  EXPECT_EQ(h.cells(4, 17, 13), "VIEW RECEIVE/");

  store("B");
  letter('R');
  EXPECT_EQ(h.row(1), "╞╡ UP LFT:      0 ╞═════╡   RECEIVE BUFFER VIEW MODE   ╞════╡ RBUFFER:      2 ╞╡");
  EXPECT_EQ(h.row(16), kKeyLine);
  EXPECT_EQ(h.attr(1, 1), 0x20);   // black on green
  EXPECT_EQ(h.attr(1, 72), 0x70);  // the count as it changed: black on light grey
  EXPECT_EQ(h.attr(16, 40), 0x20);
  EXPECT_EQ(h.row(2), row_of("AB"));
  EXPECT_EQ(h.attr(2, 1), p.disp.receive.byte());
  EXPECT_EQ(h.video().cursor_row() + 1, 26);
}

class ViewerMonochrome : public MenuTest {
 protected:
  ViewerMonochrome() : MenuTest(HarnessOptions{.monochrome = true}) {}
};

TEST_F(ViewerMonochrome, HeaderAndKeyLineAreBlackOnLightGrey) {
  store("AB\r\n");
  ext(scan::kF5);
  letter('R');
  EXPECT_EQ(h.row(16), kKeyLine);
  EXPECT_EQ(h.attr(1, 1), 0x70);
  EXPECT_EQ(h.attr(16, 1), 0x70);
}

TEST_F(Viewer, PixBufferWithoutANameIsEmptyEvenWithALength) {
  p.buf.pix_length = 500;
  open('T');
  EXPECT_EQ(h.cells(4, 18, 47), " TRANSMIT BUFFER EMPTY ----- FUNCTION UNUSABLE ");
  EXPECT_EQ(h.cells(5, 18, 47), "           PRESS ANY KEY TO CONTINUE           ");
  EXPECT_EQ(h.tones_at(kErrorHz), 1);
}

TEST_F(Viewer, PixBufferShowsItsNameAndLengthInTheHighlightColours) {
  load_pix("CAT\r\n  /\\_/\\\r\n ( o.o )\r\n", "CAT.PIX");
  open('T');
  EXPECT_EQ(h.row(1), "╞╡ UP LFT:      0 ╞╡ XBUFFER: CAT.PIX      ═══     24 BYTE ╞╡ RBUFFER:      0 ╞╡");
  EXPECT_EQ(h.row(2), row_of("CAT", "<"));
  EXPECT_EQ(h.row(3), row_of("  /\\_/\\", "<"));
  EXPECT_EQ(h.row(4), row_of(" ( o.o )", "<"));
  EXPECT_EQ(h.attr(2, 1), p.disp.highlight.byte());
  // Esc: the menu again, and the receive window back in the receive colours.
  key(kEsc);
  EXPECT_EQ(h.cells(4, 17, 13), "VIEW RECEIVE/");
  EXPECT_EQ(h.attr(12, 1), p.disp.receive.byte());
  EXPECT_EQ(h.row_bytes(1).substr(0, 8), cp437("═ DATE: "));
}

TEST_F(Viewer, PagingAtBothEndsOfAShortText) {
  store("ONE\r\nTWO\r\nTHREE\r\nFOUR\r\nFIVE\r\n");
  open('R');
  std::vector<std::string> first = page_text();
  EXPECT_EQ(h.row(2), row_of("ONE", "<"));
  ext(scan::kHome);  // the same page again, no tone
  EXPECT_EQ(page_text(), first);
  EXPECT_EQ(h.tones_at(kRefusalHz), 0);
  ctrl('W');  // PgUp on the first page
  EXPECT_EQ(h.tones_at(kRefusalHz), 1);
  EXPECT_EQ(up_left(), "     0");
  EXPECT_EQ(page_text(), first);
  // End: the five lines stand at the bottom, row 15 is the empty row after
  // the last line end.
  ext(scan::kEnd);
  EXPECT_EQ(h.tones_at(kRefusalHz), 2);
  EXPECT_EQ(h.row(9), kBlank);
  EXPECT_EQ(h.row(10), row_of("ONE", "<"));
  EXPECT_EQ(h.row(14), row_of("FIVE", "<"));
  EXPECT_EQ(h.row(15), kBlank);
  // PgDn on the last page: an empty window from the end of the text.
  ctrl('X');
  EXPECT_EQ(h.tones_at(kRefusalHz), 3);
  for (int r = 2; r <= 15; ++r) EXPECT_EQ(h.row(r), kBlank) << r;
  EXPECT_EQ(up_left(), "    29");
  ctrl('Q');
  EXPECT_EQ(page_text(), first);
  EXPECT_EQ(up_left(), "     0");
}

// A text whose rows are known: a paragraph of 400 five-character words
// without a line end (16 words a row: the blank at column 80 breaks it), then
// 20 lines of 350 letters (rows of 79, 79, 79, 79 and 34).
struct LongText {
  std::string text;
  std::vector<std::string> rows;   // as drawn, without column 80
  std::vector<uint32_t> starts;    // offset of each row
  LongText() {
    for (int w = 0; w < 400; ++w) {
      char word[8];
      std::snprintf(word, sizeof word, "W%03d", w);
      if (w > 0) text += ' ';
      if (w % 16 == 0) {
        starts.push_back(static_cast<uint32_t>(text.size()));
        rows.emplace_back();
      } else {
        rows.back() += ' ';
      }
      rows.back() += word;
      text += word;
    }
    text += "\r\n";
    for (int l = 0; l < 20; ++l) {
      std::string line;
      for (int i = 0; i < 350; ++i) line += static_cast<char>('A' + (l + i) % 26);
      for (int i = 0; i < 350; i += 79) {
        starts.push_back(static_cast<uint32_t>(text.size() + i));
        rows.push_back(line.substr(i, 79));
      }
      text += line + "\r\n";
    }
    starts.push_back(static_cast<uint32_t>(text.size()));
    rows.emplace_back();  // the empty row after the last line end
    for (std::string& r : rows) r.resize(79, ' ');
  }
  // The 14 rows of a page from row first.
  std::vector<std::string> page(size_t first) const {
    std::vector<std::string> out;
    for (size_t r = first; r < first + 14; ++r) out.push_back(r < rows.size() ? rows[r] : std::string(79, ' '));
    return out;
  }
};

std::string six(uint32_t n) {
  char s[8];
  std::snprintf(s, sizeof s, "%6u", n);
  return s;
}

TEST_F(Viewer, PagesThroughLongLinesStartOnDrawnRows) {
  LongText t;
  ASSERT_EQ(t.rows.size(), 126u);
  load_pix(t.text);
  open('T');
  EXPECT_EQ(page_text(), t.page(0));
  // PgDn: twelve rows on, to row 120.
  for (size_t first = 12; first <= 120; first += 12) {
    ext(scan::kPgDn);
    ASSERT_EQ(page_text(), t.page(first)) << "row " << first;
    EXPECT_EQ(up_left(), six(t.starts[first]));
  }
  EXPECT_EQ(h.tones_at(kRefusalHz), 0);
  // End: the last 14 rows, from row 112.
  ext(scan::kEnd);
  EXPECT_EQ(page_text(), t.page(112));
  EXPECT_EQ(up_left(), six(t.starts[112]));
  // PgUp: twelve rows back each time, through the paragraph's rows.
  for (int first = 100; first >= 4; first -= 12) {
    ctrl('W');
    ASSERT_EQ(page_text(), t.page(first)) << "row " << first;
  }
  EXPECT_EQ(h.tones_at(kRefusalHz), 0);
  ctrl('W');  // four rows above: the top, with the tone
  EXPECT_EQ(page_text(), t.page(0));
  EXPECT_EQ(h.tones_at(kRefusalHz), 1);
  // The markers of the drawing: a word row breaks with "+", the second
  // break of a run with "<".
  EXPECT_EQ(h.ch(2, 80), '+');
  EXPECT_EQ(h.ch(3, 80), '<');
}

TEST_F(Viewer, ReceptionGoesOnWhileViewingAndAWrapEndsTheViewer) {
  std::string line(58, 'Q');
  line += "\r\n";
  while (p.buf.recv.received + line.size() < 65400) store(line);
  uint32_t before = p.buf.recv.received;
  open('R');
  EXPECT_EQ(h.cells(1, 72, 6), six(before));
  // Received text is stored unseen; the count on row 1 follows.
  h.receive("CQ CQ\r\n");
  h.run_ticks(2);
  EXPECT_EQ(p.buf.recv.received, before + 7);
  EXPECT_EQ(h.cells(1, 72, 6), six(before + 7));
  EXPECT_EQ(h.row(2), row_of(line.substr(0, 58), "<"));
  // The buffer wraps: the viewer ends with the rollover notice over the menu.
  std::string more;
  while (more.size() < 200) more += "RYRYRYRY\r\n";
  h.receive(more);
  h.run_ticks(8);
  EXPECT_TRUE(p.buf.recv.wrapped);
  EXPECT_EQ(h.row(2), "                       ════  SELECT EDIT/VIEW MODE  ════                        ");
  EXPECT_EQ(h.cells(4, 16, 47), " RECEIVE BUFFER ROLLOVER --- FUNCTION UNUSABLE ");
  EXPECT_EQ(h.cells(5, 11, 57), " BUFFER NOW CONTAINS THE LAST 65,500 CHARACTERS RECEIVED ");
  EXPECT_EQ(h.cells(6, 16, 47), "           PRESS ANY KEY TO CONTINUE           ");
  EXPECT_EQ(h.tones_at(kErrorHz), 1);
  EXPECT_EQ(p.rx.top_row, 10);
  // Text received while the notice waits scrolls below it.
  h.receive("DE ZT1ABC\r\n");
  h.run_ticks(2);
  EXPECT_EQ(h.cells(4, 16, 47), " RECEIVE BUFFER ROLLOVER --- FUNCTION UNUSABLE ");
  EXPECT_EQ(h.row(14).substr(0, 9), "DE ZT1ABC");
  key(kEsc);
  EXPECT_EQ(h.cells(4, 17, 13), "VIEW RECEIVE/");
  // R now gives the notice at once.
  letter('R');
  EXPECT_EQ(h.cells(4, 16, 47), " RECEIVE BUFFER ROLLOVER --- FUNCTION UNUSABLE ");
  EXPECT_EQ(h.tones_at(kErrorHz), 2);
}

struct OddPix {
  const char* what;
  std::string text;
  std::string last_row;  // row 15 after End, without column 80
};

class ViewerOddPix : public MenuTest, public ::testing::WithParamInterface<OddPix> {};

TEST_P(ViewerOddPix, PagesStayInTheWindow) {
  const OddPix& c = GetParam();
  std::memcpy(p.buf.pix.get(), c.text.data(), c.text.size());
  p.buf.pix_length = static_cast<uint16_t>(c.text.size());
  std::strcpy(p.pix.name, "ODD.PIX");
  std::string row17 = h.row(17), row18 = h.row(18);
  ext(scan::kF5);
  letter('T');
  for (uint8_t k : {scan::kEnd, scan::kPgUp, scan::kPgDn, scan::kPgDn, scan::kHome, scan::kPgUp, scan::kEnd}) {
    ext(k);
    EXPECT_EQ(h.row(16), kKeyLine);
    EXPECT_EQ(h.row(17), row17);
    EXPECT_EQ(h.row(18), row18);
  }
  EXPECT_EQ(h.row(15).substr(0, 79), row_of(c.last_row).substr(0, 79));
  key(kEsc);
  EXPECT_EQ(h.cells(4, 17, 13), "VIEW RECEIVE/");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ViewerOddPix,
    ::testing::Values(OddPix{"NULsAndBytesAbove127", std::string("AB\0C\x80\xff" "D\r\nE", 10), "E"},
                      OddPix{"LoneCRs", "ONE\rTWO\r\rTHREE\r", ""},
                      OddPix{"NoLineEnd", std::string(200, 'X'), std::string(42, 'X')},
                      OddPix{"Tildes65500", std::string(65500, '~'), std::string(65500 % 79, '~')}),
    [](const ::testing::TestParamInfo<OddPix>& i) { return std::string(i.param.what); });

TEST_F(Viewer, ControlBytesAndLoneCrsAreDrawnAsTheDrawingRulesSay) {
  const char odd[] = "AB\0C\x80\xff" "D\r\nONE\rTWO\r\rTHREE\r";
  load_pix(std::string(odd, sizeof odd - 1));
  open('T');
  EXPECT_EQ(h.row(2), row_of("ABCD", "<"));
  EXPECT_EQ(h.row(3), row_of("ONE", "-"));
  EXPECT_EQ(h.row(4), row_of("TWO", "-"));
  EXPECT_EQ(h.row(5), row_of("THREE", "-"));
  EXPECT_EQ(h.row(6), kBlank);
}

}  // namespace
}  // namespace zt
