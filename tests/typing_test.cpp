// The typing keys on the terminal screen: appending with the automatic line
// breaks, the marks, line ends, Backspace and Ctrl-Y, the limits of the type
// and break buffers, and the call list in message port 1 (Alt-A, Alt-R,
// Alt-C).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/program.h"
#include "frame/typing.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "tests/harness.h"

namespace zt {
namespace {

// Key words hold the scan code in the high byte and the character in the low byte: Enter is scan
// 1C with 0D, Backspace scan 0E with 08.
constexpr uint16_t kEnterKey = 0x1C0D;
constexpr uint16_t kBackspaceKey = 0x0E08;
// The tests tell two kinds of refusal apart by pitch. Keys that meet an end mark or a full buffer
// sound the first; Backspace, Ctrl-Y and a failed removal from the call list sound the second.
constexpr int kErrorHz = 704, kRefusalHz = 802;

// A program on the terminal screen, with keys pressed one at a time.
struct Station {
  Station() : p(h.program()) {}

  // Keys, each given the time of the tones it may sound.
  void key(uint16_t word) {
    h.press(word);
    h.run_ticks(8);
  }
  // Keys without a character carry their scan code in the high byte and zero in the low byte.
  void ext(uint8_t scan) { key(static_cast<uint16_t>(scan << 8)); }
  void ctrl(char c) {
    h.ctrl(c);
    h.run_ticks(8);
  }
  // A carriage return is pressed as the Enter key and gets its own wait. Other characters follow
  // one another through the harness, with a single wait after the last.
  void text(const std::string& s) {
    for (char c : s) {
      if (c == '\r') key(kEnterKey);
      else h.type(std::string(1, c));
    }
    h.run_ticks(8);
  }
  // The digit row runs 1 to 9 and then 0, so 1 gives offset 0, 3 gives 2, and 0 gives (0 + 9) % 10
  // = 9.
  void alt_digit(int n) { ext(static_cast<uint8_t>(scan::kAlt1 + (n + 9) % 10)); }

  // Follows the entry pointer, so the same checks read the type buffer or, once a test has moved
  // the pointer, the break buffer.
  const TypeText& typed() { return *p.buf.entry.text; }
  std::string typed_text() { return std::string(reinterpret_cast<const char*>(typed().text), typed().count); }
  std::string port_text(int n) { return h.port_text(n); }
  void set_port(int n, const std::string& text) { h.set_port(n, text); }
  // The width is measured after conversion to CP437, where a character takes one byte, not on the
  // source string. The text must fit in 80 columns: the subtraction is unsigned, and a longer one
  // would wrap to a huge count.
  static std::string padded(const std::string& s) { return s + std::string(80 - cp437(s).size(), ' '); }
  std::string status_fields() {
    std::string r = h.row_bytes(18);
    return r.substr(14, 6) + "|" + r.substr(66, 2) + "|" + r.substr(75, 2);
  }

  // Must stay declared before p: members are initialised in declaration order, and p is bound to
  // the program this harness owns.
  Harness h;
  Program& p;
};

class Typing : public ::testing::Test, public Station {};

// The count of 78 is 71 letters, the hyphen, CR LF and 4 letters. The break adds one pending line
// but no pending word, since no blank was typed.
TEST_F(Typing, SeventyFiveLettersBreakAfter71WithAHyphen) {
  std::string letters;
  for (int i = 0; i < 75; ++i) letters += static_cast<char>('A' + i % 26);
  text(letters);
  EXPECT_EQ(typed_text(), letters.substr(0, 71) + "-\r\n" + letters.substr(71));
  EXPECT_EQ(h.row(23), letters.substr(0, 71) + "-" + std::string(7, ' ') + "<");
  EXPECT_EQ(h.row(24), padded(letters.substr(71)));
  EXPECT_EQ(status_fields(), "    78| 2| 5");
  EXPECT_EQ(typed().pending_lines, 1);
  EXPECT_EQ(typed().pending_words, 0);
  EXPECT_EQ(h.attr(24, 1), p.disp.type.byte());
  // The cursor follows the text.
  EXPECT_EQ(h.video().cursor_row(), 23);
  // The video cursor counts from 0 while the row and attribute helpers count from 1, so 23 and 4
  // stand for row 24, column 5.
  EXPECT_EQ(h.video().cursor_col(), 4);
}

// Each key lands in the column after the letters already typed, so 63 letters put it in column 64.
// The two limits differ by kind of key: a space gives way at column 65, while a letter still fits
// in column 71 and a full stop in 72.
TEST(TypingBreaks, LineBreaksAtColumns65And72) {
  struct Case {
    int letters;        // typed before the key
    char key;
    std::string line;   // what the first line holds afterwards
    int line_no;        // current line afterwards
  } cases[] = {
      {63, ' ', std::string(63, 'X') + " ", 1},   // column 64: the space is stored
      {64, ' ', std::string(64, 'X'), 2},         // column 65: the space ends the line
      {71, '.', std::string(71, 'X') + ".", 1},   // a full stop may take column 72
      {70, 'Y', std::string(70, 'X') + "Y", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    Station s;
    s.text(std::string(c.letters, 'X') + c.key);
    std::string t = s.typed_text();
    // Without a line end find returns npos, and substr then yields the whole text, so unbroken
    // cases need no branch.
    EXPECT_EQ(t.substr(0, t.find('\r')), c.line);
    EXPECT_EQ(s.typed().line, c.line_no);
    // Only a space that was stored counts as a word here; the one turned into a line end leaves
    // the count at 0.
    EXPECT_EQ(s.typed().pending_words, c.key == ' ' && c.line_no == 1 ? 1 : 0);
  }
}

// The full stop fills the column the hyphen would take, so B goes to the next line with only CR LF
// before it.
TEST_F(Typing, AfterAFullStopInColumn72TheNextLetterStartsALineWithoutHyphen) {
  text(std::string(71, 'X') + ".B");
  EXPECT_EQ(typed_text(), std::string(71, 'X') + ".\r\nB");
}

// Stored byte and displayed glyph differ, so both are checked. Digits are stored as F0 plus the
// digit: Alt-3 gives F3 and shows '3'. Every mark but code 5 counts as a word; code 5 sets the end
// flag instead, and code 6 also raises the count of open file marks.
TEST(TypingMarks, MarksAreStoredAndShownInTheMarkerSet) {
  struct Mark {
    const char* name;
    std::function<void(Station&)> press;
    uint8_t stored;
    uint8_t glyph;
    int words;
  } marks[] = {
      {"Ctrl-D", [](Station& t) { t.ctrl('d'); }, 4, 15, 1},
      {"Ctrl-F", [](Station& t) { t.ctrl('f'); }, 6, 159, 1},
      {"Ctrl-G", [](Station& t) { t.ctrl('g'); }, 7, 13, 1},
      {"Alt-3", [](Station& t) { t.alt_digit(3); }, 0xF3, '3', 1},
      {"Alt-0", [](Station& t) { t.alt_digit(0); }, 0xF0, '0', 1},
      {"Ctrl-E", [](Station& t) { t.ctrl('e'); }, 5, 20, 0},
      {"Shift-F4", [](Station& t) { t.ext(scan::kShiftF1 + 3); }, 5, 20, 0},
  };
  for (const Mark& m : marks) {
    SCOPED_TRACE(m.name);
    Station s;
    s.text("A");
    m.press(s);
    EXPECT_EQ(s.typed_text(), std::string("A") + static_cast<char>(m.stored));
    EXPECT_EQ(s.h.ch(24, 2), m.glyph);
    EXPECT_EQ(s.h.attr(24, 2), s.p.disp.marker.byte());
    EXPECT_EQ(s.typed().column, 3);
    EXPECT_EQ(s.typed().pending_words, m.words);
    EXPECT_EQ(s.typed().end_mark, m.stored == 5);
    EXPECT_EQ(s.typed().open_file_marks, m.stored == 6 ? 1 : 0);
    // Backspace takes back all it counted.
    s.key(kBackspaceKey);
    EXPECT_EQ(s.typed_text(), "A");
    EXPECT_EQ(s.typed().pending_words, 0);
    EXPECT_FALSE(s.typed().end_mark);
    EXPECT_EQ(s.typed().open_file_marks, 0);
    EXPECT_EQ(s.h.ch(24, 2), ' ');
  }
}

// Three kinds of key are tried against the end mark: a letter, a line end and another mark. Each
// gives one error tone and stores nothing. After Backspace the letter is accepted and the tone
// count stays put.
TEST_F(Typing, CtrlEBlocksEveryKeyUntilBackspaceRemovesIt) {
  text("QRT");
  ctrl('e');
  int errors = h.tones_at(kErrorHz);
  text("X");
  key(kEnterKey);
  ctrl('d');
  EXPECT_EQ(h.tones_at(kErrorHz), errors + 3);
  EXPECT_EQ(typed_text(), "QRT\x05");
  key(kBackspaceKey);
  text("X");
  EXPECT_EQ(typed_text(), "QRTX");
  EXPECT_EQ(h.tones_at(kErrorHz), errors + 3);
}

TEST(TypingLimits, BreakBufferRefusesBeyond95CharactersOrThreeLines) {
  struct Case {
    const char* name;
    std::function<void(Station&)> key;
  } keys[] = {
      {"letter", [](Station& t) { t.text("Z"); }},
      {"mark", [](Station& t) { t.ctrl('g'); }},
      {"line end", [](Station& t) { t.key(kEnterKey); }},
  };
  for (bool by_lines : {false, true}) {
    for (const Case& k : keys) {
      SCOPED_TRACE(std::string(k.name) + (by_lines ? " on line 4" : " at 96 characters"));
      Station s;
      s.p.buf.entry.text = &s.p.buf.brk;  // the break buffer, with nothing sending
      if (by_lines) {
        s.text("A\rB\rC\r");
        EXPECT_EQ(s.typed().line, 4);
      } else {
        s.text(std::string(92, 'A'));  // 71, "-", CR LF, 21: 95 characters
        EXPECT_EQ(s.typed().count, 95);
        s.text("B");  // still accepted: the 96th
        EXPECT_EQ(s.typed().count, 96);
      }
      std::string before = s.typed_text();
      // Counted after the filling, so that the comparison covers the one refused key alone.
      int errors = s.h.tones_at(kErrorHz);
      k.key(s);
      EXPECT_EQ(s.h.tones_at(kErrorHz), errors + 1);
      EXPECT_EQ(s.typed_text(), before);
    }
  }
}

TEST_F(Typing, TypeBufferRefusesBeyond97LinesAndItsCharacterLimit) {
  for (int i = 0; i < 96; ++i) key(kEnterKey);
  EXPECT_EQ(typed().line, 97);
  text("A");
  key(kEnterKey);  // line 98: beyond the limit
  EXPECT_EQ(typed().line, 98);
  int errors = h.tones_at(kErrorHz);
  std::string before = typed_text();
  text("B");
  key(kEnterKey);
  EXPECT_EQ(h.tones_at(kErrorHz), errors + 2);
  EXPECT_EQ(typed_text(), before);

}

// The buffer is filled directly, one character above the limit. Column 20 keeps the automatic line
// breaks out of play, so the refusals can come only from the count. The zero at index 2991 and the
// unchanged column show that a refused key leaves no trace.
TEST_F(Typing, TypeBufferRefusesAbove2990Characters) {
  TypeText& t = p.buf.type;
  std::memset(t.text, 'Q', 2991);
  t.count = 2991;
  t.column = 20;
  text("R");
  ctrl('d');
  key(kEnterKey);
  EXPECT_EQ(h.tones_at(kErrorHz), 3);
  EXPECT_EQ(t.count, 2991);
  EXPECT_EQ(t.text[2991], 0);
  EXPECT_EQ(t.column, 20);
}

TEST_F(Typing, RefusedKeysDiscardTheKeysTypedAhead) {
  ctrl('e');
  // Pressing on the keyboard itself, with no ticks in between, leaves all three keys waiting
  // together. One tone instead of three shows that refusing A threw away B and C.
  BiosKeyboard& k = p.pf.keyboard;
  k.press(0x1E41);  // A, B, C typed ahead
  k.press(0x3042);
  k.press(0x2E43);
  h.run_ticks(20);
  EXPECT_EQ(typed_text(), "\x05");
  EXPECT_EQ(k.pending(), 0);
  EXPECT_EQ(h.tones_at(kErrorHz), 1);
}

TEST_F(Typing, BackspaceJoinsLinesAndRedrawsTheWindowTop) {
  text("L1\r");
  text("L2");
  ctrl('d');
  alt_digit(5);
  text("\rL3\rL4\rL5\rL6\rL7\r");
  EXPECT_EQ(typed().line, 8);
  EXPECT_EQ(h.row(19), padded("L3").substr(0, 79) + "<");
  key(kBackspaceKey);  // at column 1 of line 8: joins it to line 7
  EXPECT_EQ(typed().line, 7);
  EXPECT_EQ(typed().column, 3);
  EXPECT_EQ(typed().pending_lines, 6);
  EXPECT_EQ(typed_text(), "L1\r\nL2\x04\xF5\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7");
  // Line 2 came into view on row 19, drawn from the line tables.
  EXPECT_EQ(h.row_bytes(19), std::string("L2\x0F") + "5" + std::string(75, ' ') + "<");
  EXPECT_EQ(h.attr(19, 3), p.disp.marker.byte());
  EXPECT_EQ(h.attr(19, 4), p.disp.marker.byte());
  EXPECT_EQ(h.row(20), padded("L3").substr(0, 79) + "<");
  EXPECT_EQ(h.row(24), padded("L7"));
  // 28 characters: 4 for L1 with its line end, 6 for L2 with two marks and a line end, 16 for L3
  // to L6, and 2 for L7.
  EXPECT_EQ(status_fields(), "    28| 7| 3");
  key(kBackspaceKey);
  EXPECT_EQ(h.row(24), padded("L"));
  EXPECT_EQ(typed().column, 2);
}

// CR LF goes as one step, but the hyphen stays as an ordinary character until a further Backspace.
// Column 73 is the place after 71 letters and the hyphen.
TEST_F(Typing, BackspaceOverAnAutomaticBreakGoesBackToTheHyphen) {
  text(std::string(72, 'W'));
  key(kBackspaceKey);  // the W on line 2
  key(kBackspaceKey);  // the line end
  EXPECT_EQ(typed_text(), std::string(71, 'W') + "-");
  EXPECT_EQ(typed().column, 73);
  EXPECT_EQ(h.row(24), std::string(71, 'W') + "-" + std::string(8, ' '));
  key(kBackspaceKey);
  EXPECT_EQ(typed_text(), std::string(71, 'W'));
}

TEST_F(Typing, BackspaceOnAnEmptyTextDoesNothing) {
  key(kBackspaceKey);
  ext(scan::kDelete);
  EXPECT_EQ(typed().count, 0);
  EXPECT_EQ(typed().column, 1);
  EXPECT_EQ(h.tones_at(kRefusalHz), 0);
}

TEST_F(Typing, CtrlYDeletesTheLineThenEmptiesTheFirst) {
  text("ONE TWO\rTHREE FOUR");
  EXPECT_EQ(typed().pending_words, 2);
  ctrl('y');
  EXPECT_EQ(typed_text(), "ONE TWO");
  EXPECT_EQ(typed().line, 1);
  EXPECT_EQ(typed().column, 8);
  EXPECT_EQ(typed().pending_words, 1);
  EXPECT_EQ(typed().pending_lines, 0);
  EXPECT_EQ(h.row(24), padded("ONE TWO"));
  EXPECT_EQ(status_fields(), "     7| 1| 8");
  int refusals = h.tones_at(kRefusalHz);
  ctrl('y');  // the first line: all of it goes, with the refusal tone
  EXPECT_EQ(typed().count, 0);
  EXPECT_EQ(typed().column, 1);
  EXPECT_EQ(typed().pending_words, 0);
  EXPECT_EQ(h.row(24), std::string(80, ' '));
  EXPECT_EQ(status_fields(), "     0| 1| 1");
  EXPECT_EQ(h.tones_at(kRefusalHz), refusals + 1);
}

TEST_F(Typing, CtrlYIsRefusedInTheBreakBufferAndWithAnOpenFileMark) {
  p.buf.entry.text = &p.buf.brk;
  text("AB\rCD");
  ctrl('y');
  EXPECT_EQ(typed_text(), "AB\r\nCD");
  EXPECT_EQ(h.tones_at(kRefusalHz), 1);
  // The type buffer is still empty here, since the earlier text went into the break buffer. Now
  // the open file mark is the reason for the refusal.
  p.buf.entry.text = &p.buf.type;
  text("X");
  ctrl('f');
  text("FILE");
  ctrl('y');
  // The literal is split because F is a hex digit and would otherwise be read as part of the \x06
  // escape.
  EXPECT_EQ(typed_text(), "X\x06" "FILE");
  EXPECT_EQ(h.tones_at(kRefusalHz), 2);
}

TEST_F(Typing, WhileTheKeyboardFeedsATransmissionALastLineEndStays) {
  text("AB\r");
  p.term.kbd_state = kKbdType;  // as type mode has it, with nothing sent yet
  key(kBackspaceKey);
  EXPECT_EQ(typed_text(), "AB\r\n");
  EXPECT_EQ(h.tones_at(kRefusalHz), 1);
  // Text and key are the same as before; the keyboard state alone decides whether the line end may
  // go.
  p.term.kbd_state = kKbdReceive;
  key(kBackspaceKey);
  EXPECT_EQ(typed_text(), "AB");
}

// ---------------------------------------------------------------------------
// The call list in message port 1.

class CallList : public ::testing::Test, public Station {
 protected:
  void alt(uint8_t scan) { ext(scan); }
};

// The blank stored after each call separates it from the next one, so a second call can simply be
// appended. Cancelling leaves the port as it was, even with a full call typed.
TEST_F(CallList, AltAAddsTheCallWithABlank) {
  alt(scan::kAltA);
  EXPECT_EQ(h.row(17), "CALL SIGN TO -ADD- TO MSG PORT #1:                                              ");
  EXPECT_TRUE(p.in.line_input_active);
  text("W1AW\r");
  EXPECT_EQ(port_text(1), "W1AW ");
  EXPECT_FALSE(p.in.line_input_active);
  EXPECT_EQ(h.row(17), std::string(80, ' '));
  alt(scan::kAltA);
  text("K2XYZ\r");
  EXPECT_EQ(port_text(1), "W1AW K2XYZ ");
  // Esc cancels.
  alt(scan::kAltA);
  text("N0CALL");
  key(0x011B);
  EXPECT_EQ(port_text(1), "W1AW K2XYZ ");
}

// Only the last line is measured, not the whole port: with 62 characters after "AB" the port
// already holds 66, and the call still joins that line. At 63 a line end comes first.
TEST(CallListLines, AltAStartsANewLineAfterALastLineOfMoreThan62) {
  for (int last : {62, 63}) {
    SCOPED_TRACE(last);
    Station s;
    s.set_port(1, "AB\r\n" + std::string(last, 'C'));
    s.ext(scan::kAltA);
    s.text("W1AW\r");
    std::string expected = "AB\r\n" + std::string(last, 'C') + (last > 62 ? "\r\n" : "") + "W1AW ";
    EXPECT_EQ(s.port_text(1), expected);
  }
}

TEST_F(CallList, AltAThatWouldCarryThePortBeyond1024IsRefused) {
  // Lines of 50 characters, so that no line end is added.
  auto list_of = [](int n) {
    // For 1019 this gives 19 lines of 52 bytes, 988 in all, and a last line of 31, well below the
    // length that would bring in a line end.
    std::string s;
    while (static_cast<int>(s.size()) + 52 <= n) s += std::string(50, 'X') + "\r\n";
    return s + std::string(n - s.size(), 'X');
  };
  for (int length : {1019, 1020}) {
    SCOPED_TRACE(length);
    std::string list = list_of(length);
    set_port(1, list);
    // The whole record is kept, not just the text, so a refused call must leave every byte of it
    // unchanged.
    std::string record(reinterpret_cast<const char*>(p.buf.ports[1].bytes), kPortRecord);
    int errors = h.tones_at(kErrorHz);
    alt(scan::kAltA);
    text("W1AW\r");
    // The call takes 5 characters with its blank: 1019 + 5 just fits in 1024, while 1020 + 5 does
    // not.
    if (length + 5 <= kPortText) {
      EXPECT_EQ(port_text(1), list + "W1AW ");
      EXPECT_EQ(h.tones_at(kErrorHz), errors);
    } else {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.buf.ports[1].bytes), kPortRecord), record);
      EXPECT_EQ(h.tones_at(kErrorHz), errors + 1);
    }
  }
}

// The first K2XYZ ends its line without a blank, and its CR LF must survive the removal; the
// second K2XYZ stays. N0CALL is followed by a blank, which goes with it.
TEST_F(CallList, AltRRemovesTheFirstWholeCallWithoutRegardToCase) {
  set_port(1, "w1aw k2xyz\r\nn0call k2xyz ");
  alt(scan::kAltR);
  EXPECT_EQ(h.row(17), "CALL SIGN TO -REMOVE- FROM MSG PORT #1:                                         ");
  text("K2XYZ\r");
  EXPECT_EQ(port_text(1), "w1aw \r\nn0call k2xyz ");
  alt(scan::kAltR);
  text("N0CALL\r");
  EXPECT_EQ(port_text(1), "w1aw \r\nk2xyz ");
  EXPECT_EQ(h.row(17), std::string(80, ' '));
}

TEST_F(CallList, AltRNotFoundShowsTheNoticeAndLeavesThePort) {
  // "1AW" is part of a call in the list, not a call of it.
  for (const char* call : {"K9ZZZ", "1AW"}) {
    SCOPED_TRACE(call);
    set_port(1, "W1AW K2XYZ ");
    int refusals = h.tones_at(kRefusalHz);
    alt(scan::kAltR);
    text(std::string(call) + "\r");
    EXPECT_EQ(h.row(17), std::string(11, ' ') + "CALL SIGN ENTERED FOR REMOVAL FROM MSG PORT #1 NOT FOUND" +
                             std::string(13, ' '));
    // Column 12 holds the first letter of the notice, after 11 blanks.
    EXPECT_EQ(h.attr(17, 12), 0x4F);
    EXPECT_EQ(h.tones_at(kRefusalHz), refusals + 1);
    EXPECT_EQ(port_text(1), "W1AW K2XYZ ");
    // The notice stays up until a key is pressed; clearing it here also gives the next pass an
    // empty row.
    key(0x3920);  // any key
    EXPECT_EQ(h.row(17), std::string(80, ' '));
  }
}

TEST_F(CallList, AltCClearsThePortOnYesOnly) {
  set_port(1, "W1AW ");
  alt(scan::kAltC);
  EXPECT_EQ(h.row(17), "                  DO YOU WANT TO CLEAR MESSAGE PORT #1? (Y/N)                   ");
  // Counted from 0, this is the column right after the closing parenthesis: 18 blanks and 43
  // characters of question. The answer is a single key without Enter.
  EXPECT_EQ(h.video().cursor_col(), 61);
  text("N");
  EXPECT_EQ(port_text(1), "W1AW ");
  alt(scan::kAltC);
  text("Y");
  EXPECT_EQ(p.buf.ports[1].length(), 0);
  EXPECT_EQ(h.row(17), std::string(80, ' '));
}

// Text arrives between the two halves of the call. It must reach the receive buffer and row 15
// without disturbing the open input line, which still yields W1AW as a whole.
TEST_F(CallList, ReceptionGoesOnWhileTheCallIsTyped) {
  p.link.code = LineCode::Ascii;
  alt(scan::kAltA);
  text("W1");
  h.receive("CQ CQ");
  h.run_ticks(4);
  EXPECT_EQ(h.row(15).substr(0, 5), "CQ CQ");
  EXPECT_EQ(p.buf.recv.received, 5u);
  text("AW\r");
  EXPECT_EQ(port_text(1), "W1AW ");
}

}  // namespace
}  // namespace zt
