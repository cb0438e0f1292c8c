// The terminal loop's keys: their conditions and refusals, the return to
// receive and picture-server press counts, the speed and code keys, the
// exit confirmation, the clear-buffers menu, printer echo, the Shift key
// line, and bursts of any key.
#include <gtest/gtest.h>

#include <string>

#include "frame/status.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "frame/terminal.h"
#include "tests/baudot_text.h"
#include "tests/harness.h"
#include "tests/screen_rows.h"

namespace zt {
namespace {

const std::string kNormalKeys =
    "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═";
const std::string kShiftKeys =
    "═ 1:BREAK ═ 2:TX ═ 3:TX-PIX ═ 5:RET-EDT/VU ═ 7:TX-FIL ═ 8:TX-BLOK ═ 10:PRN_LOG ═";
const std::string kCtrlKeys =
    "═ 1:CONFIG PROG ═ 6:DELETE ═ 9:AUTO-SAVE ═══ B:BAUD ═ V:MODE ═ I:CWID ═ O:EXIT ═";
const std::string kAltKeys =
    "═ F1:REDRAW RX SCRN F9:CLOSES AUTO-SAV F10:SHELL ══ NMBRS 1-0 MSG PORT TO XMIT ═";

constexpr uint16_t kEsc = 0x011B;

// Returns the number of refusal tones (802 Hz) so far.
int refusals(Harness& h) {
  int n = 0;
  for (const ToneRecord& t : h.tones()) n += t.hz == 802 && t.ticks() == 3;
  return n;
}

// Keys pressed one at a time, each given time for the tones it sounds.
void tap(Harness& h, uint16_t word) {
  h.press(word);
  h.run_ticks(12);
}
void tap_ext(Harness& h, uint8_t scan) { tap(h, static_cast<uint16_t>(scan << 8)); }
void tap_ctrl(Harness& h, char c) {
  h.ctrl(c);
  h.run_ticks(12);
}
void tap_text(Harness& h, const std::string& text) {
  for (char c : text) {
    h.type(std::string(1, c));
    h.run_ticks(12);
  }
}

class TerminalKeys : public ::testing::Test {
 protected:
  Program& p() { return h.program(); }
  // Puts the program in type mode as the transmitting modes would.
  void as_type_mode(int tx_state = kTxType) {
    p().term.kbd_state = kKbdType;
    p().term.tx_state = tx_state;
  }
  Harness h;
};

TEST_F(TerminalKeys, F2OnceInTypeModeOnlySoundsTwiceAsksForReceive) {
  as_type_mode();
  tap_ext(h, scan::kF2);
  EXPECT_EQ(refusals(h), 1);
  EXPECT_FALSE(p().term.return_request);
  tap_ext(h, scan::kF2);
  EXPECT_EQ(refusals(h), 2);
  EXPECT_TRUE(p().term.return_request);
  EXPECT_EQ(p().term.return_presses, 0);
}

TEST_F(TerminalKeys, F2ThenALetterThenF2DoesNotReturn) {
  as_type_mode();
  tap_ext(h, scan::kF2);
  tap_text(h, "A");
  tap_ctrl(h, 'r');  // Ctrl-R counts as F2
  EXPECT_FALSE(p().term.return_request);
  tap_ctrl(h, 'r');
  EXPECT_TRUE(p().term.return_request);
}

TEST_F(TerminalKeys, PixSendingNeedsThreePresses) {
  as_type_mode(kTxPix);
  tap_ext(h, scan::kF2);
  tap_ext(h, scan::kF2);
  EXPECT_FALSE(p().term.return_request);
  tap_ext(h, scan::kF2);
  EXPECT_TRUE(p().term.return_request);
}

TEST_F(TerminalKeys, CtrlRInReceiveSetsLettersShift) {
  p().codes.rx_figures = true;
  tap_ctrl(h, 'r');
  EXPECT_FALSE(p().codes.rx_figures);
  EXPECT_EQ(refusals(h), 1);
  EXPECT_EQ(p().term.return_presses, 0);
}

TEST_F(TerminalKeys, F10CountResetsOnAnotherKey) {
  tap_ext(h, scan::kF10);
  tap_ext(h, scan::kF10);
  EXPECT_EQ(p().term.server_presses, 2);
  tap_text(h, "X");
  EXPECT_EQ(p().term.server_presses, 0);
  tap_ext(h, scan::kF10);
  EXPECT_EQ(p().term.server_presses, 1);
  tap_ext(h, scan::kF10);
  EXPECT_EQ(refusals(h), 4);
  EXPECT_FALSE(p().term.server_on);
  tap_ext(h, scan::kF10);  // the third in a row starts the server
  EXPECT_EQ(p().term.server_presses, 0);
  EXPECT_TRUE(p().term.server_on);  // here at its set-up notice, which Esc leaves
  tap(h, kEsc);
  EXPECT_FALSE(p().term.server_on);
  EXPECT_EQ(h.row(25), kNormalKeys);
}

TEST_F(TerminalKeys, F10OutsideReceiveOnlyDiscardsKeys) {
  as_type_mode();
  tap_ext(h, scan::kF10);
  EXPECT_EQ(p().term.server_presses, 0);
  EXPECT_EQ(refusals(h), 0);
}

TEST_F(TerminalKeys, CtrlBStepsTheSpeedAndShowsIt) {
  p().cfg.working.speed = 300;
  tap_ctrl(h, 'b');
  EXPECT_EQ(p().cfg.working.speed, 45);
  EXPECT_EQ(h.cells(16, 61, 3), " 45");
  tap_ctrl(h, 'b');
  EXPECT_EQ(h.cells(16, 61, 3), " 75");
}

TEST_F(TerminalKeys, ReceiveOnlyKeysAreRefusedInTypeMode) {
  as_type_mode();
  uint16_t speed = p().cfg.working.speed;
  std::string row16 = h.row(16);
  for (char c : {'b', 'v', 'a', 'o'}) tap_ctrl(h, c);
  EXPECT_EQ(refusals(h), 4);
  EXPECT_EQ(p().cfg.working.speed, speed);
  EXPECT_EQ(h.row(16), row16);
  EXPECT_EQ(h.row(25), kNormalKeys);
}

TEST_F(TerminalKeys, CtrlAIsRefusedInBaudot) {
  p().link.code = LineCode::Baudot;
  tap_ctrl(h, 'a');
  EXPECT_EQ(refusals(h), 1);
}

TEST_F(TerminalKeys, CtrlOThenPlainUReturnsToTheProgram) {
  tap_ctrl(h, 'o');
  EXPECT_EQ(h.cells(25, 1, 80),
            "      PRESS  <CTRL> U  KEYS TO ABORT  ----  ANY OTHER TO RETURN TO PROGRAM      ");
  EXPECT_EQ(h.attr(25, 10), 0x4F);  // bright white on red
  ASSERT_EQ(h.tones().size(), 3u);  // the chime
  EXPECT_EQ(h.tones()[0].hz, 701);
  tap_text(h, "U");
  EXPECT_FALSE(h.exited());
  EXPECT_EQ(h.row(25), kNormalKeys);
}

TEST_F(TerminalKeys, CtrlOThenCtrlUExits) {
  tap_ctrl(h, 'o');
  tap_ctrl(h, 'u');
  EXPECT_TRUE(h.exited());
  EXPECT_EQ(h.exit_code(), 0);
}

TEST_F(TerminalKeys, ExitConfirmationKeepsTheClockAndReceptionGoing) {
  h.program().link.code = LineCode::Ascii;
  tap_ctrl(h, 'o');
  std::string before = h.cells(1, 71, 8);
  h.run_seconds(2);
  h.receive("HI");
  EXPECT_EQ(h.cells(15, 1, 2), "HI");
  EXPECT_NE(h.cells(1, 71, 8), before);
  tap(h, kEsc);
  EXPECT_FALSE(h.exited());
}

TEST_F(TerminalKeys, ShiftKeyLineFollowsTheHeldModifier) {
  struct Case {
    uint8_t bits;
    const std::string& line;
  } cases[] = {{kShiftLeft, kShiftKeys}, {kShiftRight, kShiftKeys}, {kShiftCtrl, kCtrlKeys},
               {kShiftAlt, kAltKeys}, {0, kNormalKeys}};
  for (const Case& c : cases) {
    h.program().pf.keyboard.set_held_modifiers(c.bits);
    h.run_ticks(1);
    EXPECT_EQ(h.row(25), c.line) << int(c.bits);
  }
  EXPECT_EQ(h.attr(25, 1), 0x70);
}

TEST_F(TerminalKeys, ShiftLineSettingOffLeavesRow25) {
  p().cfg.working.shift_line = 2;
  p().pf.keyboard.set_held_modifiers(kShiftLeft);
  h.run_ticks(1);
  EXPECT_EQ(h.row(25), kNormalKeys);
  p().pf.keyboard.set_held_modifiers(kShiftCtrl);
  h.run_ticks(1);
  EXPECT_EQ(h.row(25), kCtrlKeys);
}

TEST_F(TerminalKeys, ClearBuffersMenu) {
  p().link.code = LineCode::Ascii;
  h.receive("ABC\r\nDE");
  tap_ext(h, scan::kF6);
  EXPECT_EQ(h.row(25), "CLEAR BUFFERS - PRESS:  R FOR RECV    T FOR TYPE    P FOR PIX  **  <ESC> TO EXIT");
  EXPECT_EQ(h.attr(25, 1), 0x4F);
  ASSERT_FALSE(h.tones().empty());
  EXPECT_EQ(h.tones().back().hz, 2506);
  tap_ext(h, scan::kF1);  // extended keys and other characters are ignored
  tap_text(h, "X");
  EXPECT_EQ(h.row(25).substr(0, 13), "CLEAR BUFFERS");
  tap_text(h, "r");
  EXPECT_EQ(h.row(25), kNormalKeys);
  EXPECT_EQ(p().buf.recv.received, 0u);
  EXPECT_EQ(p().rx.column, 1);
  EXPECT_EQ(h.cells(16, 15, 6), "     0");
  for (int r = 2; r <= 15; ++r) EXPECT_EQ(h.row(r), std::string(80, ' ')) << r;

  int before = refusals(h);
  tap_ext(h, scan::kF6);
  tap_text(h, "P");  // no pix file loaded
  EXPECT_EQ(refusals(h), before + 1);
  tap_ext(h, scan::kF6);
  tap(h, kEsc);
  EXPECT_EQ(h.row(25), kNormalKeys);
}

// F6 T in break mode empties the text the type window shows, the break
// buffer; the type buffer and its window, kept aside, come back together.
TEST_F(TerminalKeys, ClearingTheTypeBufferInBreakModeEmptiesTheBreakText) {
  tap_text(h, "QRZ");
  tap_ext(h, scan::kShiftF1);
  tap_text(h, "HELLO");
  ASSERT_EQ(p().buf.brk.count, 5);
  tap_ext(h, scan::kF6);
  tap_text(h, "T");
  EXPECT_EQ(p().buf.brk.count, 0);
  EXPECT_EQ(h.row(24), std::string(80, ' '));
  EXPECT_EQ(h.row(18), "╞╡ TYPE BUFF:      0 ╞═════╡  TRANSMIT  BREAK MODE  ╞═════╡ ROW -  1 COL -  1 ╞╡");
  tap_ext(h, scan::kF2);
  tap_ext(h, scan::kF2);
  h.run_seconds(3);
  ASSERT_EQ(p().term.tx_state, kTxReceive);
  EXPECT_EQ(p().buf.type.count, 3);
  EXPECT_EQ(h.row(24), padded("QRZ"));
  EXPECT_EQ(h.row(18), "╞╡ TYPE BUFF:      3 ╞════════════════════════════════════╡ ROW -  1 COL -  4 ╞╡");
  std::vector<uint8_t> sent = h.serial().sent_codes();
  EXPECT_EQ(decode_baudot(sent).find("HELLO"), std::string::npos);
}

TEST_F(TerminalKeys, ClearingThePixBufferRedrawsTheTitle) {
  std::snprintf(p().pix.name, sizeof p().pix.name, "%s", "SHIP.PIX");
  std::snprintf(p().pix_file.path, sizeof p().pix_file.path, "%s", "C:\\PIX\\SHIP.PIX");
  p().buf.pix_length = 500;
  tap_ext(h, scan::kF6);
  tap_text(h, "p");
  EXPECT_EQ(p().pix.name[0], 0);
  EXPECT_EQ(p().pix_file.path[0], 0);
  EXPECT_EQ(p().buf.pix_length, 0);
  EXPECT_EQ(h.cells(1, 1, 70), cp437("═ DATE: 12/20/26 ════ ZEPHTRON PROGRAM VER 1.2A ══ BY QXQX ════ TIME: "));
}

TEST_F(TerminalKeys, PrinterEchoWithAPrinterOffLineGoesOffAgain) {
  p().pf.printers.set_parallel(0, "");  // no printer
  tap(h, 0x1910);                      // Ctrl-P reaches the program as 0x1C
  h.run_seconds(1);
  EXPECT_FALSE(p().term.printer_echo);
  ASSERT_EQ(h.tones().size(), 1u);
  EXPECT_EQ(h.tones()[0].hz, 703);  // the error tone of the printer test
  EXPECT_EQ(h.row(16), "╞╡ RECV BUFF:      0 ╞═════════╡  RECEIVE MODE  ╞═════════╡  75 BAUD - BAUDOT ╞╡");
}

TEST_F(TerminalKeys, BusyKeysAreRefusedInAFullScreenMode) {
  p().term.kbd_state = kKbdFull;
  for (uint8_t s : {scan::kF1, scan::kF5, scan::kF6, scan::kAltA}) tap_ext(h, s);
  EXPECT_EQ(refusals(h), 4);
  EXPECT_EQ(h.row(25), kNormalKeys);
}

TEST_F(TerminalKeys, PixSendingRefusesHelp) {
  as_type_mode(kTxPix);
  tap_ext(h, scan::kF1);
  EXPECT_EQ(refusals(h), 1);
  EXPECT_EQ(h.row(2).find("DESCRIPTION"), std::string::npos);
}

TEST_F(TerminalKeys, HelpOpensInTypeMode) {
  as_type_mode();
  tap_ext(h, scan::kF1);
  EXPECT_EQ(h.row(2), "        DESCRIPTION OF VARIOUS FUNCTION KEY MODES AND OTHER PROGRAM INFO        ");
  tap(h, kEsc);
  // Back with the type-mode variant of the receive status line.
  EXPECT_EQ(h.row(16), "╞╡ RECV BUFF:      0 ╞════════════════════════════════════╡  75 BAUD - BAUDOT ╞╡");
}

const std::string kReceiveTypeLine =
    "╞╡ TYPE BUFF:      0 ╞════════════════════════════════════╡ ROW -  1 COL -  1 ╞╡";

TEST_F(TerminalKeys, CtrlTRunsTypeModeUntilF2Twice) {
  tap_ctrl(h, 't');
  EXPECT_EQ(p().term.kbd_state, kKbdType);
  EXPECT_EQ(p().term.tx_state, kTxType);
  EXPECT_EQ(h.row(18), "╞╡ TYPE BUFF:      0 ╞═════╡  TRANSMIT  TYPE  MODE  ╞═════╡ ROW -  1 COL -  1 ╞╡");
  int before = refusals(h);
  tap_ctrl(h, 't');  // in type mode itself: refused
  EXPECT_EQ(refusals(h), before + 1);
  tap_ext(h, scan::kF2);
  tap_ext(h, scan::kF2);
  h.run_seconds(2);
  EXPECT_EQ(p().term.kbd_state, kKbdReceive);
  EXPECT_EQ(p().term.tx_state, kTxReceive);
  EXPECT_FALSE(p().term.return_request);
  EXPECT_EQ(h.row(18), kReceiveTypeLine);
  EXPECT_EQ(h.row(17), std::string(80, ' '));
  EXPECT_EQ(h.row(16), "╞╡ RECV BUFF:      0 ╞═════════╡  RECEIVE MODE  ╞═════════╡  75 BAUD - BAUDOT ╞╡");
}

TEST_F(TerminalKeys, BreakModeUsesTheBreakBufferAndCanTurnIntoTypeMode) {
  for (int r = 19; r <= 24; ++r) write_text(p(), r, 1, p().disp.type, "TYPED TEXT");
  tap_ext(h, scan::kShiftF1);
  EXPECT_EQ(p().term.tx_state, kTxBreak);
  EXPECT_EQ(p().buf.entry.text, &p().buf.brk);
  EXPECT_EQ(h.row(18), "╞╡ TYPE BUFF:      0 ╞═════╡  TRANSMIT  BREAK MODE  ╞═════╡ ROW -  1 COL -  1 ╞╡");
  EXPECT_EQ(h.row(20), std::string(80, ' '));
  tap_ctrl(h, 't');  // type mode follows break mode
  h.run_seconds(1);
  EXPECT_EQ(p().term.tx_state, kTxType);
  EXPECT_EQ(p().buf.entry.text, &p().buf.type);
  for (int r = 19; r <= 24; ++r) EXPECT_EQ(h.cells(r, 1, 10), "TYPED TEXT") << r;
  tap_ext(h, scan::kF2);
  tap_ext(h, scan::kF2);
  h.run_seconds(2);
  EXPECT_EQ(p().term.kbd_state, kKbdReceive);
  EXPECT_EQ(p().term.tx_state, kTxReceive);
  EXPECT_FALSE(p().term.type_follows);
  EXPECT_EQ(p().scr.swindow_nest, 0);
  EXPECT_EQ(h.row(18), kReceiveTypeLine);
}

// While break mode sends a port (transmit state 5), Ctrl-T still only marks
// that type mode follows, and Ctrl-F is still refused.
TEST_F(TerminalKeys, BreakModeSendingAPortStillTakesCtrlTAndRefusesCtrlF) {
  h.set_port(2, std::string(60, 'R') + "\r\n");
  tap_ext(h, scan::kShiftF1);
  tap_ext(h, scan::kAlt1 + 1);  // Alt-2: the port goes out at once
  h.run_ticks(20);
  ASSERT_EQ(p().term.tx_state, kTxPort);
  EXPECT_TRUE(break_mode_running(p()));
  int before = refusals(h);
  tap(h, 0x2106);  // Ctrl-F
  EXPECT_EQ(refusals(h), before + 1);
  tap_ctrl(h, 't');
  EXPECT_TRUE(p().term.type_follows);
  EXPECT_EQ(refusals(h), before + 1);
  tap_ext(h, scan::kF2);
  tap_ext(h, scan::kF2);
  h.run_seconds(20);
  EXPECT_EQ(p().term.tx_state, kTxType);
  EXPECT_EQ(p().buf.entry.text, &p().buf.type);
}

TEST_F(TerminalKeys, BreakModeEndsBackInReceive) {
  tap_ext(h, scan::kShiftF1);
  tap_ext(h, scan::kF2);
  tap_ext(h, scan::kF2);
  h.run_seconds(2);
  EXPECT_EQ(p().term.tx_state, kTxReceive);
  EXPECT_EQ(p().buf.entry.text, &p().buf.type);
  EXPECT_EQ(h.row(18), kReceiveTypeLine);
  // Ctrl-^ typed directly only sounds the tone.
  int before = refusals(h);
  tap(h, 0x071E);
  EXPECT_EQ(refusals(h), before + 1);
  EXPECT_EQ(p().term.tx_state, kTxReceive);
}

// Shift-F8 sends the marked block, only from type (or break) mode with an
// empty type buffer; clearing the receive buffer forgets the block.
TEST_F(TerminalKeys, ShiftF8SendsTheMarkedBlockAndTheReceiveClearForgetsIt) {
  constexpr uint8_t kShiftF8 = scan::kShiftF1 + 7;
  tap_ctrl(h, 'v');  // ASCII8: the codes on the line are the characters
  h.receive("HELLO");
  p().tx.block = BlockChoice{2, 0, 4};
  h.serial().clear_records();
  int before = refusals(h);
  tap_ext(h, kShiftF8);  // in receive: refused
  EXPECT_EQ(refusals(h), before + 1);
  EXPECT_TRUE(h.serial().sent_codes().empty());

  tap_ctrl(h, 't');
  h.run_seconds(2);
  h.serial().clear_records();
  tap_ext(h, kShiftF8);
  h.run_seconds(3);
  std::vector<uint8_t> codes = h.serial().sent_codes();
  EXPECT_EQ(std::string(codes.begin(), codes.end()), "HELLO");

  // A typed character waiting in the type buffer refuses it.
  h.serial().clear_records();
  p().buf.type.count = 1;
  before = refusals(h);
  tap_ext(h, kShiftF8);
  EXPECT_EQ(refusals(h), before + 1);
  EXPECT_TRUE(h.serial().sent_codes().empty());
  p().buf.type.count = 0;
  tap_ext(h, scan::kF2);
  tap_ext(h, scan::kF2);
  h.run_seconds(3);
  ASSERT_EQ(p().term.tx_state, kTxReceive);

  tap_ext(h, scan::kF6);
  tap_text(h, "R");
  EXPECT_EQ(p().tx.block.buffer, 0);
  EXPECT_EQ(p().tx.block.start, 0);
  EXPECT_EQ(p().tx.block.end, 0);
}

// A block going out is the block as Shift-F8 found it, whatever the keys
// typed meanwhile do to the chosen block: the receive buffer cleared, the
// block dropped or chosen again in block mode.
TEST(MarkedBlockSend, SendsTheBlockAsChosenWhateverTheKeysMeanwhile) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
  } cases[] = {
      {"receive buffer cleared", {0x4000, 0x1372}},                  // F6, R
      {"block dropped in a view", {0x4200, 0x1372, kEsc, kEsc}},     // F8, R, Esc, Esc
      {"another block chosen", {0x4200, 0x1372, 0x4D00, 0x3002, 0x4D00, 0x1205, 0x4200, kEsc}},
  };
  for (const Case& c : cases) {
    Harness h;
    tap_ctrl(h, 'v');  // ASCII8: the codes on the line are the characters
    h.receive("HELLO" + std::string(100, 'Z') + "\r\nNOT IN THE BLOCK\r\n");
    h.program().tx.block = BlockChoice{2, 0, 104};
    tap_ctrl(h, 't');
    h.run_seconds(2);
    h.serial().clear_records();
    tap_ext(h, scan::kShiftF1 + 7);
    h.run_seconds(2);
    for (uint16_t k : c.keys) tap(h, k);
    h.run_seconds(30);
    std::vector<uint8_t> codes = h.serial().sent_codes();
    std::string sent(codes.begin(), codes.end());
    EXPECT_EQ(sent, "HELLO" + std::string(74, 'Z') + "\r\n" + std::string(26, 'Z')) << c.what;  // broken at column 80
  }
}

// Every key word and a burst of each: nothing crashes, nothing is written
// beyond the screen page, and the program keeps running.
TEST(TerminalKeyBurst, AnyKeyLeavesTheScreenAndProgramWhole) {
  Harness h;
  h.program().link.code = LineCode::Ascii;
  auto check = [&h](const char* what) {
    const uint8_t* video = h.video().page(0);
    for (int i = VideoAdapter::kPageBytes; i < VideoAdapter::kPageBytes * VideoAdapter::kPages; ++i)
      ASSERT_EQ(video[i], 0) << what << ": byte " << i << " beyond the page";
    ASSERT_FALSE(h.exited()) << what;
  };
  for (int scan = 1; scan < 0x90; ++scan) {
    h.press(static_cast<uint16_t>(scan << 8));
    h.press(kEsc);
    h.press(kEsc);
    h.run_ticks(12);
  }
  check("extended keys");
  for (int ch = 1; ch < 256; ++ch) {
    if (ch == 0x0F) continue;  // Ctrl-O has its own test; U after it would exit
    h.press(static_cast<uint16_t>(ch));
    h.press(kEsc);
    h.run_ticks(12);
  }
  check("characters");
  // A burst: the keyboard buffer filled at once.
  for (int i = 0; i < 20; ++i) h.program().pf.keyboard.press(static_cast<uint16_t>(0x3B00 + (i % 10) * 0x100));
  h.run_seconds(5);
  for (int i = 0; i < 4; ++i) h.press(kEsc);
  check("burst");
  EXPECT_EQ(h.cells(18, 1, 13), cp437("╞╡ TYPE BUFF:"));
}

}  // namespace
}  // namespace zt
