// The message-port editor (Edit/View menu, M and a digit): drawing a port,
// editing it through the typing keys within its limits, the save question
// and the record written to MSG-PORT.DAT, port 0, a file that has gone, and
// damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "frame/program.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "tests/harness.h"

namespace zt {
namespace {

// Each word holds the key's scan code in the high byte and its character in the low byte: 0x1C0D
// is scan code 0x1C with CR (0x0D).
constexpr uint16_t kEnter = 0x1C0D, kBackspace = 0x0E08, kEsc = 0x011B;
// The tests compare tone counts at these two pitches before and after a key. 704 Hz answers a key
// that would pass a port's limits; 802 Hz answers a key refused in the current state, and also
// sounds once when the save question appears.
constexpr int kErrorHz = 704, kRefusalHz = 802;
const char* kSaveQuestion = " *******  DO YOU WANT THE ABOVE CHANGES SAVED TO DISK  (Y/N/<ESC>)  | | ******* ";
const char* kMenuTitle = "                       ════  SELECT EDIT/VIEW MODE  ════                        ";

struct Station {
  explicit Station(HarnessOptions o = {}) : h(std::move(o)), p(h.program()) {}
  // Eight ticks after the key let its tones sound and the screen settle, so a check can follow at
  // once.
  void key(uint16_t word) {
    h.press(word);
    h.run_ticks(8);
  }
  // An extended key has a zero character byte: scan code 0x3F becomes the word 0x3F00.
  void ext(uint8_t scan) { key(static_cast<uint16_t>(scan << 8)); }
  // CR goes in as the full Enter word through key(); other characters get one tick each. The
  // closing eight ticks run even for an empty text.
  void text(const std::string& s) {
    for (char c : s) {
      if (c == '\r') key(kEnter);
      else {
        h.type(std::string(1, c));
        h.run_ticks(1);
      }
    }
    h.run_ticks(8);
  }
  // F5, M and the port digit.
  void open_port(int n) {
    ext(scan::kF5);
    text("M");
    text(std::string(1, static_cast<char>('0' + n)));
  }
  std::string port_text(int n) { return h.port_text(n); }
  void set_port(int n, const std::string& text) { h.set_port(n, text); }
  // Builds the 80 columns of a drawn row: the text padded to column 79, then the line-end mark in
  // column 80: "<" for CR LF, "J" for a lone LF, "-" for a lone CR, or a space for none. The start
  // must not exceed 79 characters, because the subtraction is unsigned and would wrap.
  static std::string row_end(int, const std::string& start, char last = ' ') {
    std::string r = start + std::string(79 - start.size(), ' ');
    return r + last;
  }
  std::string status_fields() {
    std::string r = h.row_bytes(2);
    return r.substr(14, 6) + "|" + r.substr(66, 2) + "|" + r.substr(75, 2);
  }
  // The harness must stay declared before p: members are initialised in declaration order, and p
  // refers to the program that h owns.
  Harness h;
  Program& p;
};

TEST(MessagePortEditor, OpensWithTitleFooterAndTheReceiveWindowBelow) {
  Station s;
  s.open_port(7);
  EXPECT_EQ(s.h.row(2), "** PORT BUFF:      0 ***  MESSAGE  PORT# 7 EDIT  MODE  **** ROW -  1 COL -  1 **");
  EXPECT_EQ(s.h.row(9), "   MAKE NECESSARY CHANGES IN ABOVE MSG PORT --- PRESS <ESC> KEY WHEN FINISHED   ");
  EXPECT_EQ(s.h.attr(2, 1), s.p.disp.port_editor.byte());
  EXPECT_EQ(s.h.attr(2, 15), 0x70);  // the count, black on light grey
  EXPECT_EQ(s.h.attr(5, 1), s.p.disp.type.byte());
  EXPECT_EQ(s.p.term.kbd_state, kKbdFull);
  // The editor window is rows 3 to 8 and the line being typed sits on its bottom row, so an empty
  // port starts with the cursor on row 8.
  EXPECT_EQ(s.h.video().cursor_row() + 1, 8);
  EXPECT_EQ(s.h.video().cursor_col() + 1, 1);
  // Reception goes on in rows 10 to 15.
  s.p.link.code = LineCode::Ascii;
  s.h.receive("QRZ?");
  s.h.run_ticks(4);
  EXPECT_EQ(s.h.row(15).substr(0, 4), "QRZ?");
  // Keys that need another keyboard state are refused in the editor.
  int refusals = s.h.tones_at(kRefusalHz);
  s.ext(scan::kF5);
  s.ext(scan::kAltA);
  EXPECT_EQ(s.h.tones_at(kRefusalHz), refusals + 2);
  EXPECT_EQ(s.h.row(2).substr(0, 13), "** PORT BUFF:");
}

TEST(MessagePortEditor, APortWithTwoLettersCrLfTwoLetters) {
  Station s;
  s.set_port(5, "AB\r\nCD");
  s.open_port(5);
  EXPECT_EQ(s.h.row(7), s.row_end(7, "AB", '<'));
  EXPECT_EQ(s.h.row(8), s.row_end(8, "CD"));
  // The count takes in both bytes of the line end: A, B, CR, LF, C and D make 6.
  EXPECT_EQ(s.status_fields(), "     6| 2| 3");
  EXPECT_EQ(s.h.video().cursor_col() + 1, 3);
}

TEST(MessagePortEditor, DrawsMarksDigitsAndBareLineEnds) {
  Station s;
  // The literal is split before B because a hex escape takes in every hex digit that follows, so
  // "\x07B" would be read as one character. The expected row below is split for the same reason.
  s.set_port(2, "A\x04\xF2\x05\x06\x07" "B\nC\rD");
  s.open_port(2);
  // Of the seven bytes before the LF, 0x04 is drawn as 0x0F and 0xF2 as the digit 2, while 0x05,
  // 0x06 and 0x07 take no column. They still count: the status shows 11 bytes.
  EXPECT_EQ(s.h.row_bytes(6), std::string("A\x0F" "2B") + std::string(75, ' ') + "J");
  EXPECT_EQ(s.h.attr(6, 2), s.p.disp.type.byte());    // the date-and-time mark
  EXPECT_EQ(s.h.attr(6, 3), s.p.disp.marker.byte());  // the port digit
  EXPECT_EQ(s.h.row(7), s.row_end(7, "C", '-'));
  EXPECT_EQ(s.h.row(8), s.row_end(8, "D"));
  EXPECT_EQ(s.status_fields(), "    11| 3| 2");
}

TEST(MessagePortEditor, TypingEditsThePortInPlace) {
  Station s;
  s.set_port(4, "AB\r\nCD");
  s.open_port(4);
  s.text("E");
  s.h.ctrl('g');  // stored, not shown, the column stays
  s.h.run_ticks(2);
  s.text("F\rGH");
  EXPECT_EQ(s.h.row(6), s.row_end(6, "AB", '<'));
  EXPECT_EQ(s.h.row(7), s.row_end(7, "CDEF", '<'));
  EXPECT_EQ(s.h.row(8), s.row_end(8, "GH"));
  // The 6 bytes loaded, plus E, Ctrl-G and F, a CR LF for Enter, then G and H, make 13. Enter
  // stores two bytes.
  EXPECT_EQ(s.status_fields(), "    13| 3| 3");
  // Backspace joins over the port's own line end and redraws from its
  // tables.
  for (int i = 0; i < 3; ++i) s.key(kBackspace);
  EXPECT_EQ(s.h.row(8), s.row_end(8, "CDEF"));
  EXPECT_EQ(s.h.row(7), s.row_end(7, "AB", '<'));
  s.key(kBackspace);
  s.key(kBackspace);  // the Ctrl-G: nothing to see
  EXPECT_EQ(s.h.row(8), s.row_end(8, "CDE"));
  s.key(kEsc);
  EXPECT_EQ(s.h.row(9), kSaveQuestion);
  s.text("N");
  // N only declines the write to disk; the edit stays in the port in memory.
  EXPECT_EQ(s.port_text(4), "AB\r\nCDE");
}

TEST(MessagePortEditor, CtrlYCutsTheDrawnPortByItsLineTables) {
  Station s;
  s.set_port(6, "CQ CQ\r\nDE SAMPLE\r\nK");
  s.open_port(6);
  s.h.ctrl('y');
  s.h.run_ticks(8);
  EXPECT_EQ(s.h.row(8), s.row_end(8, "DE SAMPLE"));
  EXPECT_EQ(s.h.row(7), s.row_end(7, "CQ CQ", '<'));
  // Ctrl-Y removes the last line together with the line end before it: 19 bytes less "K" and its
  // CR LF leave 16, and the cursor returns to the end of "DE SAMPLE", column 10.
  EXPECT_EQ(s.status_fields(), "    16| 2|10");
  s.h.ctrl('y');
  s.h.run_ticks(8);
  EXPECT_EQ(s.h.row(8), s.row_end(8, "CQ CQ"));
  s.key(kEsc);
  s.text("N");
  EXPECT_EQ(s.port_text(6), "CQ CQ");
}

TEST(MessagePortEditor, BackspaceRedrawsTheTopRowOfADrawnPortFromItsTables) {
  Station s;
  s.set_port(6, "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\n");
  s.open_port(6);
  EXPECT_EQ(s.h.row(3), s.row_end(3, "L3", '<'));
  s.key(kBackspace);  // joins line 8 to line 7: line 2 comes into view
  EXPECT_EQ(s.h.row(3), s.row_end(3, "L2", '<'));
  EXPECT_EQ(s.h.row(8), s.row_end(8, "L7"));
  EXPECT_EQ(s.status_fields(), "    26| 7| 3");
}

TEST(MessagePortEditor, BackspaceJoinsOverALoneCrAsOverALineEnd) {
  // A CR without LF (from a file) ends its drawn row with "-"; Backspace
  // at the start of the next row takes it back like a line end.
  Station s;
  s.set_port(2, "AB\rCD");
  s.open_port(2);
  EXPECT_EQ(s.h.row(7), s.row_end(7, "AB", '-'));
  EXPECT_EQ(s.status_fields(), "     5| 2| 3");
  for (int i = 0; i < 3; ++i) s.key(kBackspace);
  EXPECT_EQ(s.h.row(8), s.row_end(8, "AB"));
  // Three Backspaces take D, C and the lone CR, one byte each, so 5 bytes become 2.
  EXPECT_EQ(s.status_fields(), "     2| 1| 3");
  s.key(kBackspace);
  EXPECT_EQ(s.h.row(8), s.row_end(8, "A"));
  s.key(kEsc);
  s.text("N");
  EXPECT_EQ(s.port_text(2), "A");
}

TEST(MessagePortEditor, EditedPortIsSavedAndReadsBackByteForByte) {
  Station s;
  std::string before = s.h.file("MSG-PORT.DAT");
  // The file is ten records of 1,026 bytes, one a port: a two-byte length, low byte first, then
  // 1,024 bytes of text.
  ASSERT_EQ(before.size(), 10260u);
  s.open_port(3);
  s.text("HELLO\rWORLD");
  int refusals = s.h.tones_at(kRefusalHz);
  s.key(kEsc);
  EXPECT_EQ(s.h.tones_at(kRefusalHz), refusals + 1);
  EXPECT_EQ(s.h.row(9), kSaveQuestion);
  EXPECT_EQ(s.h.attr(9, 2), 0x6F);
  EXPECT_EQ(s.h.video().cursor_row() + 1, 9);
  EXPECT_EQ(s.h.video().cursor_col() + 1, 70);
  EXPECT_EQ(s.h.row(9).substr(68, 3), "| |");
  // Other keys, extended ones among them, do not answer.
  s.ext(scan::kF1);
  s.text("X");
  EXPECT_EQ(s.h.row(9), kSaveQuestion);
  s.text("y");
  std::string expected = before;
  // The length is 12: HELLO, CR LF and WORLD. The explicit size 2 keeps the zero byte, which would
  // otherwise end the literal. Only these 14 bytes are replaced at port 3's offset, 3078, so the
  // comparison also proves that the rest of the record and the other ports are unchanged.
  std::string record = std::string("\x0C\x00", 2) + "HELLO\r\nWORLD";
  expected.replace(3 * 1026, record.size(), record);
  EXPECT_EQ(s.h.file("MSG-PORT.DAT"), expected);
  EXPECT_EQ(s.port_text(3), "HELLO\r\nWORLD");
  // Back in the menu, the type buffer's context restored.
  EXPECT_EQ(s.h.row(2), kMenuTitle);
  EXPECT_EQ(s.p.buf.entry.text, &s.p.buf.type);
  EXPECT_EQ(s.p.buf.entry.status_row, 18);
  EXPECT_EQ(s.p.buf.type.cursor_row, 24);
  // The port's record is what a new start loads.
  std::string file = s.h.file("MSG-PORT.DAT");
  Station again(HarnessOptions{.prepare = [&](const std::string& dir) {
    std::ofstream(dir + "/MSG-PORT.DAT", std::ios::binary) << file;
  }});
  EXPECT_EQ(again.port_text(3), "HELLO\r\nWORLD");
}

TEST(MessagePortEditor, NoSaveForPort0ForNoChangeOrForN) {
  struct Case {
    int port;
    const char* typed;
    const char* answer;  // to the save question, when there is one
  } cases[] = {{0, "X", nullptr}, {4, "", nullptr}, {3, "ABC", "N"}, {6, "QRV", "\x1b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    Station s;
    std::string before = s.h.file("MSG-PORT.DAT");
    std::string port_before = s.port_text(c.port);
    s.open_port(c.port);
    s.text(c.typed);
    int refusals = s.h.tones_at(kRefusalHz);
    s.key(kEsc);
    if (c.answer) {
      EXPECT_EQ(s.h.row(9), kSaveQuestion);
      s.text(c.answer);
    } else {
      EXPECT_EQ(s.h.tones_at(kRefusalHz), refusals);
    }
    EXPECT_EQ(s.h.row(2), kMenuTitle);
    EXPECT_EQ(s.h.file("MSG-PORT.DAT"), before);
    // The change stays in memory.
    EXPECT_EQ(s.port_text(c.port), port_before + c.typed);
  }
}

TEST(MessagePortEditor, ASaveAfterTheFileHasGoneShowsTheNotice) {
  Station s;
  // The file is removed after the program has started, so the port can still be edited from memory
  // and only the save meets the missing file. The save must not create a new one.
  std::filesystem::remove(s.h.dir() + "/MSG-PORT.DAT");
  s.open_port(3);
  s.text("73");
  s.key(kEsc);
  s.text("Y");
  EXPECT_EQ(s.h.row(3), "****************** ERROR TRYING TO OPEN MESSAGE PORT DISKFILE ******************");
  EXPECT_EQ(s.h.row(4), "                    -----  PRESS ANY KEY TO CONTINUE  -----                     ");
  s.text("Q");
  EXPECT_EQ(s.h.row(2), kMenuTitle);
  EXPECT_FALSE(s.h.file_exists("MSG-PORT.DAT"));
  EXPECT_EQ(s.port_text(3), "73");
}

TEST(MessagePortEditor, KeysBeyondTheLimitsAreRefused) {
  struct Case {
    const char* name;
    std::string port;
  } cases[] = {
      {"1,011 characters", [] {
         std::string s;
         for (int i = 0; i < 17; ++i) s += std::string(57, 'K') + "\r\n";
         return s + std::string(8, 'K');
       }()},
      {"line 19", [] {
         std::string s;
         for (int i = 0; i < 18; ++i) s += "A\r\n";
         return s;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Station s;
    s.set_port(8, c.port);
    s.open_port(8);
    int errors = s.h.tones_at(kErrorHz);
    s.text("Z");
    s.key(kEnter);
    s.h.ctrl('d');
    s.h.run_ticks(8);
    // The character, Enter and Ctrl-D are each refused with one error tone.
    EXPECT_EQ(s.h.tones_at(kErrorHz), errors + 3);
    // Backspace brings the port back within its limits.
    s.key(kBackspace);
    s.text("Z");
    EXPECT_EQ(s.h.tones_at(kErrorHz), errors + 3);
    s.key(kEsc);
    s.text("N");
    bool ends_line = c.port.back() == '\n';
    // One Backspace removes a whole CR LF in the line case but a single K in the other, so the
    // expected text loses two bytes or one before the Z is added.
    EXPECT_EQ(s.port_text(8), c.port.substr(0, c.port.size() - (ends_line ? 2 : 1)) + "Z");
  }
}

TEST(MessagePortEditor, ThePortNumberPromptTakesOnlyDigitsAndEsc) {
  Station s;
  s.ext(scan::kF5);
  s.text("M");
  EXPECT_EQ(s.h.row(4).substr(16, 46), "       ENTER MESSAGE PORT NUMBER:   | |       ");
  EXPECT_EQ(s.h.row(5).substr(15, 48), " USE KEYBOARD NUMERIC KEYS - NOT - KEYPAD KEYS  ");
  EXPECT_EQ(s.h.row(7).substr(16, 48), "                ABORT - <ESC>                   ");
  EXPECT_EQ(s.h.video().cursor_row() + 1, 4);
  EXPECT_EQ(s.h.video().cursor_col() + 1, 54);
  for (uint8_t scan : {scan::kLeft, scan::kHome, scan::kF1}) s.ext(scan);
  s.text("AX");
  EXPECT_EQ(s.h.row(4).substr(16, 46), "       ENTER MESSAGE PORT NUMBER:   | |       ");
  s.key(kEsc);
  EXPECT_EQ(s.h.row(2), kMenuTitle);
  EXPECT_EQ(s.p.term.kbd_state, kKbdFull);
}

TEST(MessagePortFile, DamagedFilesNeverCrashTheEditor) {
  std::string lengths_too_big;
  for (int n = 0; n < 10; ++n) {
    // Every record claims 65,535 bytes. Port 1 is filled with text that has no line end and the
    // other ports with nothing but line ends, the two extremes for splitting a port into lines.
    std::string record = "\xFF\xFF" + std::string(1024, n == 1 ? 'A' : '\n');
    lengths_too_big += record;
  }
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"short", std::string("\x05\x00HELLO", 7)},
      {"long", std::string(30000, '\x01')},
      {"lengths above 1,024", lengths_too_big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Station s(HarnessOptions{.prepare = [&](const std::string& dir) {
      std::ofstream(dir + "/MSG-PORT.DAT", std::ios::binary) << c.file;
    }});
    for (int n = 1; n < 10; ++n) EXPECT_LE(s.p.buf.ports[n].raw_length(), 1024);
    for (int port : {1, 2}) {
      s.open_port(port);
      EXPECT_EQ(s.h.row(9), "   MAKE NECESSARY CHANGES IN ABOVE MSG PORT --- PRESS <ESC> KEY WHEN FINISHED   ");
      EXPECT_EQ(s.h.row(10), std::string(80, ' '));  // nothing drawn beyond the window
      s.key(kBackspace);
      s.text("Q");
      s.key(kEsc);
      // The question appears only when the port counts as changed, so N is typed only if it is
      // showing; otherwise the key would go to the menu.
      if (s.h.row(9) == kSaveQuestion) s.text("N");
      EXPECT_EQ(s.h.row(2), kMenuTitle);
      EXPECT_LE(s.p.buf.ports[port].raw_length(), 1024);
    }
  }
}

}  // namespace
}  // namespace zt
