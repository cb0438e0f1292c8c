// The terminal screen's status lines, title line and clock, the help pages,
// the receive-window redraw from the receive buffer and the shell's return.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/screen.h"
#include "frame/status.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "tests/harness.h"

namespace zt {
namespace {

// Checks the terminal's fixed lines, its clock, the help pages, the receive-window redraw and the
// return from the shell by comparing screen rows. Some tests write straight into the Program and
// call one drawing function, which isolates the layout; others send keys through the Harness and
// so go through the program's own key handling. The redraw tests first fill the receive buffer
// without drawing, then redraw, so what appears can only have come from the buffer. Because state
// is set directly, lines that nobody redraws keep their old text, such as the code name on row 16.
constexpr uint16_t kEsc = 0x011B;
const std::string kBlankRow(80, ' ');

// Returns a help line as shown: padded with blanks to 80 columns.
std::string pad(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// Builds a receive-window row: text in columns 1 to 79 and a marker in column 80 that tells how
// the row ended. The tests expect "<" for CR LF, "J" for a lone LF, "-" for a lone CR, "+" for a
// row broken by its width and a blank for text not yet ended. The text must not exceed 79
// characters, or the blank count would wrap round.
std::string row_of(const std::string& text, const std::string& marker = " ") {
  return text + std::string(79 - text.size(), ' ') + marker;
}

// Puts text into the receive buffer as the receive path would have stored it.
void store_text(Program& p, const std::string& text) {
  for (unsigned char c : text) store_received(p, c);
}

TEST(StatusLines, ReceiveStatusVariantsByTransmitStateAndEcho) {
  struct Case {
    int tx_state;
    bool echo;
    const char* row;
  } cases[] = {
      {kTxReceive, false, "╞╡ RECV BUFF:      0 ╞═════════╡  RECEIVE MODE  ╞═════════╡  75 BAUD - BAUDOT ╞╡"},
      {kTxReceive, true, "╞╡ RECV BUFF:      0 ╞╡  PRINTER ECHO ════ RECEIVE MODE  ╞╡  75 BAUD - BAUDOT ╞╡"},
      {kTxType, false, "╞╡ RECV BUFF:      0 ╞════════════════════════════════════╡  75 BAUD - BAUDOT ╞╡"},
      {kTxBreak, true, "╞╡ RECV BUFF:      0 ╞═╡ PRNT ECHO (ON) FOR PIX OR FILL ╞═╡  75 BAUD - BAUDOT ╞╡"},
      {kTxPort, false, "╞╡ RECV BUFF:      0 ╞════════════════════════════════════╡  75 BAUD - BAUDOT ╞╡"},
      {kTxPix, false, "╞╡ BYTE SENT:        ╞═════════╡  SENDING  PIX  ╞═════════╡  PIX BUFF:   1234 ╞╡"},
      {kTxPix, true, "╞╡ BYTE SENT:        ╞═╡ PRINTER ECHO ═════ SENDING PIX ╞═╡  PIX BUFF:   1234 ╞╡"},
      {kTxFill, false, "╞╡ BYTE SENT:        ╞═════════╡  SENDING FILL  ╞═════════╡  PIX BUFF:   1234 ╞╡"},
      {kTxFill, true, "╞╡ BYTE SENT:        ╞═╡ PRINTER ECHO ════ SENDING FILL ╞═╡  PIX BUFF:   1234 ╞╡"},
  };
  Harness h;
  Program& p = h.program();
  // This number may appear only in the pix and fill layouts; the others show the receive count,
  // which is still 0.
  p.buf.pix_length = 1234;
  // The cases share one screen, so each draw must also wipe what the previous layout left, such as
  // the PRINTER ECHO label of the second case before the third.
  for (const Case& c : cases) {
    p.term.tx_state = c.tx_state;
    p.term.printer_echo = c.echo;
    draw_receive_status(p);
    EXPECT_EQ(h.row(16), c.row) << c.tx_state << " " << c.echo;
  }
}

TEST(StatusLines, TypeStatusVariants) {
  Harness h;
  Program& p = h.program();
  p.buf.type.count = 1234;
  p.buf.type.line = 12;
  p.buf.type.column = 7;
  struct Case {
    int kbd, tx;
    const char* row;
  } cases[] = {
      {kKbdReceive, kTxReceive, "╞╡ TYPE BUFF:   1234 ╞════════════════════════════════════╡ ROW - 12 COL -  7 ╞╡"},
      {kKbdType, kTxType, "╞╡ TYPE BUFF:   1234 ╞═════╡  TRANSMIT  TYPE  MODE  ╞═════╡ ROW - 12 COL -  7 ╞╡"},
      {kKbdType, kTxBreak, "╞╡ TYPE BUFF:   1234 ╞═════╡  TRANSMIT  BREAK MODE  ╞═════╡ ROW - 12 COL -  7 ╞╡"},
  };
  // Count, row and column come from the type buffer in all three cases; only the label in the
  // middle changes. It is absent in receive state, and in type state the transmit state chooses
  // between TYPE and BREAK.
  for (const Case& c : cases) {
    p.term.kbd_state = c.kbd;
    p.term.tx_state = c.tx;
    draw_type_status(p);
    EXPECT_EQ(h.row(18), c.row);
  }
}

TEST(StatusLines, TitleShowsThePixNameAndFill) {
  Harness h;
  Program& p = h.program();
  std::snprintf(p.pix.name, sizeof p.pix.name, "%s", "SHIP.PIX");
  p.pix.fill_start = 10;
  p.pix.fill_end = 21;  // the end line plus one
  // With a pix name set, the middle of row 1 gives up the program name for the pix and its fill.
  // The stored end of 21 is shown as 20, the last line that belongs to the fill.
  draw_title_line(p);
  EXPECT_EQ(h.row(1), "═ DATE: 12/20/26  PIX BUFF: SHIP.PIX      * FILL S:  10 E:  20  TIME: 10:00:02 ═");
  EXPECT_EQ(h.attr(1, 18), 0x67);  // notice set
  EXPECT_EQ(h.attr(1, 70), 0x70);
  // Start and end both 0 mean no fill: its field goes blank while the pix name stays.
  p.pix.fill_start = p.pix.fill_end = 0;
  draw_title_line(p);
  EXPECT_EQ(h.row(1), "═ DATE: 12/20/26  PIX BUFF: SHIP.PIX                            TIME: 10:00:02 ═");
}

TEST(Clock, TimeEverySecondWhileAKeyWaitRuns) {
  Harness h;
  // The menu blocks until a key comes, so the time can only advance if the key wait itself keeps
  // updating the clock.
  h.ext(scan::kF6);  // the clear-buffers menu waits for a key
  std::string seen;
  for (int i = 0; i < 3; ++i) {
    h.run_seconds(1);
    seen += h.cells(1, 71, 8) + " ";
  }
  EXPECT_EQ(seen, "10:00:03 10:00:04 10:00:05 ");
  h.press(kEsc);
}

TEST(Clock, DateChangesOnlyWithTheDay) {
  // The waits below total 8 seconds and end at 00:00:00, so the clock stands at 23:59:52 once
  // start-up is over. The first wait reaches 23:59:56, still the old day; the second crosses
  // midnight.
  Harness h(HarnessOptions{.start_time = local_time_us(2026, 12, 31, 23, 59, 50)});
  EXPECT_EQ(h.cells(1, 9, 8), "12/31/26");
  // Overwrite the date: only a new day writes it again.
  write_text(h.program(), 1, 9, 0, 7, 0, 0, "XX/XX/XX");
  h.run_seconds(4);
  EXPECT_EQ(h.cells(1, 9, 8), "XX/XX/XX");
  h.run_seconds(4);
  EXPECT_EQ(h.cells(1, 9, 8), "01/01/27");
  EXPECT_EQ(h.cells(1, 71, 8), "00:00:00");
}

// A lost serial device is said on row 17 by the clock update, but not over
// a line input that is being typed there.
TEST(Clock, LineTroubleWaitsForALineInputToEnd) {
  Harness h;
  Program& p = h.program();
  // No input is really running; the flag alone must keep the clock update away from row 17.
  p.in.line_input_active = true;
  write_text(p, 17, 1, p.disp.frame, "FILE NAME: ABC");
  h.serial().set_problem("/dev/ttyUSB0: device lost; retrying");
  h.run_seconds(2);
  EXPECT_EQ(h.cells(17, 1, 14), "FILE NAME: ABC");
  // The trouble was held back, not dropped: one more clock update after the flag clears is enough
  // to show it.
  p.in.line_input_active = false;
  h.run_seconds(1);
  std::string shown = " /dev/ttyUSB0: device lost; retrying";
  EXPECT_EQ(h.row(17), shown + std::string(80 - shown.size(), ' '));
}

// The help pages, whole rows compared.
class HelpPages : public ::testing::Test {
 protected:
  // Opens the help for every test of the fixture. The harness is a member, so it has already
  // started the program when this body runs.
  HelpPages() { h.ext(scan::kF1); }
  Harness h;
};

// A page covers rows 2 to 15: heading, twelve text lines on rows 3 to 14, footer. Heading and
// footer share one attribute, the text lines another.
TEST_F(HelpPages, FirstPageWithHeadingAndFooter) {
  EXPECT_EQ(h.row(2), "        DESCRIPTION OF VARIOUS FUNCTION KEY MODES AND OTHER PROGRAM INFO        ");
  EXPECT_EQ(h.row(15), "= PRESS:  CTRL X/PAGEDN NEXT PAGE -- CTRL W/PAGEUP PREV. PAGE -- <ESC> TO EXIT =");
  EXPECT_EQ(h.row(3), "F1 KEY: THIS HELP/INFO SCREEN          |*| <SFT>F1: TRANSMIT 'BREAK'  TYPE MODE ");
  EXPECT_EQ(h.row(4), pad("                                       |*|"));
  EXPECT_EQ(h.row(10), pad("        CAN BE USED IN DIR VIEW MODE   |*|"));
  EXPECT_EQ(h.row(14), "F4 KEY: INPUT FILESPEC TO SAVE R-BUFFER|*| <SFT>F4/CTRL E: NORMAL END TYPE BUFF ");
  EXPECT_EQ(h.attr(2, 1), 0x2F);
  EXPECT_EQ(h.attr(3, 1), 0x6F);
  EXPECT_EQ(h.attr(14, 80), 0x6F);
  EXPECT_EQ(h.attr(15, 80), 0x2F);
}

// The pages form a ring of five: back from page 1 gives page 5, and forward from there gives page
// 1 again.
TEST_F(HelpPages, PgUpOnPageOneShowsPageFive) {
  h.ext(scan::kPgUp);
  EXPECT_EQ(h.row(3), pad("<ALT> 1-0: TO SELECT MSG PORT TO XMIT <---> USE NORMAL 1 - 0 KEYS IN PORT EDIT"));
  EXPECT_EQ(h.row(8), "--------------------------------------------------------------------------------");
  EXPECT_EQ(h.row(13), "SELECT 'YOUR' MESSAGE PORT -- IT WILL SEND ALL THE CALLS IN PORT #1 THEN YOUR ID");
  EXPECT_EQ(h.row(14), kBlankRow);  // page 5 has eleven lines
  h.ext(scan::kPgDn);
  EXPECT_EQ(h.row(3), "F1 KEY: THIS HELP/INFO SCREEN          |*| <SFT>F1: TRANSMIT 'BREAK'  TYPE MODE ");
}

TEST_F(HelpPages, CtrlXAndCtrlWStepThroughThePages) {
  const std::string firsts[] = {
      "F5 KEY: BRINGS UP EDIT/VIEW MODE MENU  |*| <SFT>F5: & <ESC> WILL ABORT EDIT/VIEW",
      "F8 KEY: BRINGS UP 'BLOCK' MODE MENU    |*| <SFT>F8: XMIT BLOK FRM TYPE XMIT MODE",
      pad("F10 KEY: ON/OFF TOGGLE 'VANT_PIX' MODE |*| <SFT>F10: PRINTS VANT_PIX LOGFILE"),
  };
  // Starting on page 1, the three steps show pages 2, 3 and 4. The row 14 check below therefore
  // belongs to page 4, and Ctrl-W then returns to page 3, whose first line is firsts[1].
  for (const std::string& first : firsts) {
    h.ctrl('x');
    EXPECT_EQ(h.row(3), first);
  }
  EXPECT_EQ(h.row(14), pad("        WHEN IN ASCII MODE.            |*|"));
  h.ctrl('w');
  EXPECT_EQ(h.row(3), firsts[1]);
  EXPECT_EQ(h.row(13), pad("          TO RECEIVE INCOMING DATA.    |*|"));
  EXPECT_EQ(h.row(12), pad("          SPEC (DRIVE\\PATH\\FILENAME)   |*|"));
}

TEST_F(HelpPages, ReceptionGoesOnAndEscRestoresTheScreen) {
  Program& p = h.program();
  // Set directly so that the received bytes are taken as text. Row 16 is not redrawn for it, which
  // is why BAUDOT is still expected there at the end.
  p.link.code = LineCode::Ascii;
  h.receive("FIRST LINE\r\nSECOND\r\n");
  // Stored while covered; the count on row 16 follows.
  EXPECT_EQ(h.cells(16, 15, 6), "    20");
  EXPECT_EQ(h.row(3).substr(0, 6), "F1 KEY");
  // The text arrived while the window was covered, so leaving must rebuild it from the buffer.
  // Both lines ended with CR LF, which leaves the empty row 15 for the next one; the count is 10 +
  // 2 + 6 + 2 = 20.
  h.press(kEsc);
  EXPECT_EQ(h.row(1), "═ DATE: 12/20/26 ════ ZEPHTRON PROGRAM VER 1.2A ══ BY QXQX ════ TIME: 10:00:02 ═");
  EXPECT_EQ(h.row(13), row_of("FIRST LINE", "<"));
  EXPECT_EQ(h.row(14), row_of("SECOND", "<"));
  EXPECT_EQ(h.row(15), kBlankRow);
  EXPECT_EQ(h.row(2), kBlankRow);
  EXPECT_EQ(h.row(16), "╞╡ RECV BUFF:     20 ╞═════════╡  RECEIVE MODE  ╞═════════╡  75 BAUD - BAUDOT ╞╡");
  EXPECT_EQ(h.attr(3, 1), 0x0F);
}

TEST(ReceiveRedraw, LastFourteenRowsAsTheViewerDrawsThem) {
  Harness h;
  Program& p = h.program();
  std::string text;
  for (int i = 1; i <= 20; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "LINE %02d\r\n", i);
    text += line;
  }
  // A run of 100 letters: 79 and "+", then 21.
  std::string run;
  // Letters without a blank offer no earlier place to break, so only the width of 79 splits the
  // run.
  for (int i = 0; i < 100; ++i) run += static_cast<char>('A' + i % 26);
  store_text(p, text + run);
  redraw_receive_window(p);
  for (int r = 2; r <= 13; ++r) {
    char line[16];
    std::snprintf(line, sizeof line, "LINE %02d", r + 7);
    EXPECT_EQ(h.row(r), row_of(line, "<")) << r;
  }
  EXPECT_EQ(h.row(14), row_of(run.substr(0, 79), "+"));
  EXPECT_EQ(h.row(15), row_of(run.substr(79)));
}

TEST(ReceiveRedraw, ShortTextStandsAtTheBottom) {
  Harness h;
  Program& p = h.program();
  // One line for each kind of ending: CR LF, LF alone and CR alone must all end a row but leave
  // different markers.
  store_text(p, "ONE\r\nTWO\r\nTHREE\nFOUR\rFIVE\r\n");
  redraw_receive_window(p);
  EXPECT_EQ(h.row(9), kBlankRow);
  EXPECT_EQ(h.row(10), row_of("ONE", "<"));
  EXPECT_EQ(h.row(11), row_of("TWO", "<"));
  EXPECT_EQ(h.row(12), row_of("THREE", "J"));
  EXPECT_EQ(h.row(13), row_of("FOUR", "-"));
  EXPECT_EQ(h.row(14), row_of("FIVE", "<"));
  EXPECT_EQ(h.row(15), kBlankRow);
  int rows = 0;
  // The page size asked for is 14 rows but the text has only 6, counting the empty one after the
  // last CR LF, so the page starts at offset 0.
  EXPECT_EQ(last_page_start(p.buf.recv.data.get(), p.buf.recv.write_pos, 14, &rows), 0u);
  EXPECT_EQ(rows, 6);
}

TEST(ReceiveRedraw, BlanksFromColumn77BreakTheDrawnLine) {
  Harness h;
  Program& p = h.program();
  // 76 letters put the blank exactly on column 77. It is swallowed by the break, so the next row
  // starts with X and not with a blank.
  std::string run(76, 'W');
  store_text(p, run + " XY\r\n");
  redraw_receive_window(p);
  // The blank that comes at column 77 is not drawn: the row breaks there
  // (the receive window itself only breaks after column 79).
  EXPECT_EQ(h.row(13), row_of(run, "+"));
  EXPECT_EQ(h.row(14), row_of("XY", "<"));
  EXPECT_EQ(h.row(15), kBlankRow);
}

TEST(ReceiveRedraw, TooLittleTextOnlyClears) {
  Harness h;
  Program& p = h.program();
  write_text(p, 15, 1, p.disp.receive, "OLD");
  // Two characters are below what the redraw will draw: the old row must go, yet AB must not
  // appear either.
  store_text(p, "AB");
  redraw_receive_window(p);
  EXPECT_EQ(h.row(15), kBlankRow);
}

TEST(ReceiveRedraw, AltF1RedrawsFromTheBuffer) {
  Harness h;
  Program& p = h.program();
  store_text(p, "HELLO\r\nWORLD");
  // Junk on a row that the short text does not reach shows that the key clears the whole window
  // before drawing.
  write_text(p, 5, 1, p.disp.receive, "JUNK");
  h.ext(0x68);  // Alt-F1
  EXPECT_EQ(h.row(5), kBlankRow);
  EXPECT_EQ(h.row(14), row_of("HELLO", "<"));
  EXPECT_EQ(h.row(15), row_of("WORLD"));
}

TEST(Shell, ReceivedMeanwhileReachesTheBufferAndTheScreenComesBack) {
  Harness h;
  Program& p = h.program();
  p.link.code = LineCode::Ascii;
  write_text(p, 20, 1, p.disp.type, "TYPED AHEAD");
  // The callback runs in place of the shell, in the middle of the Alt-F10 handling, so its checks
  // see the screen as the shell's user would.
  h.on_shell = [&h] {
    // The receive handler keeps filling the ring while the shell runs.
    ReceiveRing& r = h.program().link.ring;
    for (char c : std::string("WHILE AWAY\r\nBACK")) {
      // The byte is stored before the index moves on, so a reader never sees a position that is
      // not filled yet; the modulo wraps the index at the end of the ring.
      uint16_t w = r.write_index.load();
      r.data[w] = static_cast<uint8_t>(c);
      r.write_index.store((w + 1) % kRingSize);
    }
    EXPECT_EQ(h.row_bytes(4).substr(0, 44), "enter:  EXIT<RETURN>  to return to program..");
  };
  h.ext(0x71);  // Alt-F10
  // The ring is emptied into the receive buffer on return. All 16 characters must be there in
  // order, and row 16 below shows the same count.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.buf.recv.data.get()), p.buf.recv.write_pos),
            "WHILE AWAY\r\nBACK");
  EXPECT_EQ(h.row(12), kBlankRow);  // the processing notice is gone
  EXPECT_EQ(h.row(14), row_of("WHILE AWAY", "<"));
  EXPECT_EQ(h.row(15), row_of("BACK"));
  EXPECT_EQ(h.cells(20, 1, 11), "TYPED AHEAD");
  // cells returns code page 437 bytes, so the UTF-8 literal is converted first; row can be
  // compared with it directly.
  EXPECT_EQ(h.cells(1, 1, 16), cp437("═ DATE: 12/20/26"));
  EXPECT_EQ(h.row(16), "╞╡ RECV BUFF:     16 ╞═════════╡  RECEIVE MODE  ╞═════════╡  75 BAUD - BAUDOT ╞╡");
  EXPECT_EQ(h.row(25), "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═");
  const std::string& out = h.ui().output;
  // Line wrap is turned on for the shell by 7h and off by 7l when the program takes the screen
  // back. Searching from the end picks the last of each, so earlier switches do not matter.
  size_t on = out.rfind("\x1b[=7h");
  size_t off = out.rfind("\x1b[=7l");
  ASSERT_NE(on, std::string::npos);
  EXPECT_GT(off, on);
  EXPECT_TRUE(p.link.vectors_taken);
}

TEST(Shell, RefusedInBreakModeAndFullScreenModes) {
  Harness h;
  Program& p = h.program();
  p.term.kbd_state = kKbdFull;
  int ran = 0;
  h.on_shell = [&ran] { ++ran; };
  h.ext(0x71);
  h.run_ticks(4);
  // Leaving the full-screen state first makes sure that the second refusal comes from break mode
  // alone.
  p.term.kbd_state = kKbdType;
  p.term.tx_state = kTxBreak;
  h.ext(0x71);
  h.run_ticks(4);
  EXPECT_EQ(ran, 0);
  // One tone for each refused key.
  EXPECT_EQ(h.tones().size(), 2u);
}

}  // namespace
}  // namespace zt
