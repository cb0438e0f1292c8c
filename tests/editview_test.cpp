// The Edit/View menu (F5): its frame in rows 2 to 9 with the receive window
// going on below, its keys, its help page, and the way back to the terminal
// screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frame/program.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "tests/menu_test.h"

namespace zt {
namespace {

// Opens the F5 menu in a running program with simulated keys and compares screen rows, colours,
// cursor, tones and keyboard state after the steps. A test sends a key, lets the program act on
// it, then reads the screen; expect_menu serves both the first drawing and the returns from the
// subpages. Screen rows count from 1 but the video adapter's cursor from 0, hence the + 1 on
// cursor positions. Esc goes back one level at a time, from a subpage to the menu and from the
// menu to the terminal.
constexpr uint16_t kEsc = 0x011B;
constexpr int kRefusalHz = 802, kHighHz = 2507;

// Entry r - 2 is screen row r, so the eight strings cover rows 2 to 9. They are compared as UTF-8,
// where a double-line character takes three bytes but one cell: a row is 80 cells wide, not 80
// bytes.
const char* kMenu[] = {
    "                       ════  SELECT EDIT/VIEW MODE  ════                        ",
    "                EDIT MESSAGE PORTS ------------------------- M                  ",
    "                VIEW RECEIVE/TRANSMIT BUFFERS ------------- R/T                 ",
    "                DISPLAY DRIVE DIRECTORY -------------------- D                  ",
    "                HELP/INFORMATION -------------------------- F1                  ",
    "                                                                                ",
    "                ABORT EDIT/VIEW MODE --------------------- <ESC>                ",
    "══════════════════════════════════ PRESS KEY ═══════════════════════════════════",
};

class EditView : public MenuTest {
 protected:
  void expect_menu() {
    for (int r = 2; r <= 9; ++r) EXPECT_EQ(h.row(r), kMenu[r - 2]) << "row " << r;
  }
};

TEST_F(EditView, F5ShowsTheMenuWhileTheReceiveWindowGoesOnBelow) {
  h.receive("BEFORE\r\n");
  h.run_ticks(4);
  ext(scan::kF5);
  expect_menu();
  EXPECT_EQ(h.attr(2, 1), p.disp.heading.byte());
  EXPECT_EQ(h.attr(3, 17), p.disp.frame.byte());
  EXPECT_EQ(h.row(25), std::string(80, ' '));
  EXPECT_EQ(h.attr(25, 1), 0x70);
  EXPECT_EQ(h.tones_at(kHighHz), 1);
  EXPECT_EQ(p.term.kbd_state, kKbdFull);
  EXPECT_EQ(p.rx.top_row, 10);
  // Row 26 lies below the 25 visible rows, which is how the cursor is put out of sight.
  EXPECT_EQ(h.video().cursor_row() + 1, 26);  // hidden
  // Received lines scroll in rows 10 to 15 only.
  h.receive("ONE\r\nTWO\r\nTHREE\r\n");
  h.run_ticks(6);
  expect_menu();
  EXPECT_EQ(h.row(12).substr(0, 3), "ONE");
  // THREE stands in row 14, not 15, because its own CR LF has already moved the window on to an
  // empty bottom line.
  EXPECT_EQ(h.row(14).substr(0, 5), "THREE");
  // Other keys are ignored.
  letter('X');
  ext(scan::kF2);
  expect_menu();
}

TEST_F(EditView, EscRestoresTheTerminalScreen) {
  h.receive("CQ CQ DE K2XYZ\r\n");
  h.run_ticks(4);
  ext(scan::kF5);
  h.receive("QRZ?\r\n");
  h.run_ticks(4);
  key(kEsc);
  EXPECT_EQ(p.term.kbd_state, kKbdReceive);
  EXPECT_EQ(p.rx.top_row, 2);
  EXPECT_EQ(h.row(25), "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═");
  // Raw CP437 bytes are compared here, one byte a cell, so substr(0, 8) is eight cells; in UTF-8
  // the leading double line alone would take three of the eight.
  EXPECT_EQ(h.row_bytes(1).substr(0, 8), cp437("═ DATE: "));
  for (int r = 2; r <= 9; ++r) EXPECT_EQ(h.row(r), std::string(80, ' ')) << "row " << r;
  // The receive window drawn again from the buffer, the newest at the bottom.
  EXPECT_EQ(h.row(13).substr(0, 14), "CQ CQ DE K2XYZ");
  // This line arrived while the menu was open, so its place here shows that reception went on
  // filling the buffer.
  EXPECT_EQ(h.row(14).substr(0, 4), "QRZ?");
  EXPECT_EQ(h.video().cursor_row() + 1, 24);
  EXPECT_EQ(h.video().cursor_col() + 1, 1);
  // Typing goes to the type buffer again.
  letter('A');
  EXPECT_EQ(p.buf.type.count, 1);
  EXPECT_EQ(h.row(24).substr(0, 1), "A");
}

TEST_F(EditView, DAsksForTheDirectoryPathPresetFromItsSetting) {
  std::snprintf(p.cfg.text.directory_path, sizeof p.cfg.text.directory_path, "%s", "C:\\PIX");
  ext(scan::kF5);
  letter('d');
  EXPECT_EQ(h.row(2), "                       ═════ DISPLAY DIRECTORY MODE ════                        ");
  // The label and its spaces take 26 cells and the path 6, so 48 blanks fill the row to 80.
  EXPECT_EQ(h.row(5), "   INPUT DIRECTORY PATH:  C:\\PIX" + std::string(48, ' '));
  EXPECT_EQ(h.row(7), "      TO USE OTHER THAN DEFAULT PATH - JUST BACKSPACE AND ENTER NEW PATH        ");
  EXPECT_EQ(h.row(9), "════════════════════════ PRESS <ESC> TO RETURN TO MENU ═════════════════════════");
  EXPECT_EQ(p.term.kbd_state, kKbdFull);
  key(kEsc);
  expect_menu();
}

TEST_F(EditView, F1ShowsTheHelpPageUntilAnyKey) {
  ext(scan::kF5);
  ext(scan::kF1);
  EXPECT_EQ(h.row(2), "                    KEY INFORMATION FOR USING EDIT/VIEW MODE                    ");
  EXPECT_EQ(h.row(3), std::string(80, ' '));
  EXPECT_EQ(h.row(4), "EDIT MSG PORTS: ENTERING ANOTHER MSG PORT IS NOT ALLOWED. <ESC> SAME AS 'N' INPT");
  EXPECT_EQ(h.row(5), "VIEW RX/TX BUFF: ^Q/Z START/END SCRN, ^W/X PREV/NEXT SCRN. <ESC> EXIT TO RX MODE");
  EXPECT_EQ(h.row(6), "  YOU CAN ALSO USE HOME/END AND PAGEUP/PAGEDN IN PLACE OF KEYS MENTIONED ABOVE  ");
  EXPECT_EQ(h.row(7), "DISPLAY DRIVE DIRECTORY: SHOWS DEFAULT - YOU CAN BACKUP AND ENTER ANY DRIVE/PATH");
  EXPECT_EQ(h.row(8), std::string(80, ' '));
  EXPECT_EQ(h.row(9), "=============== PRESS ANY KEY TO RETURN TO EDIT/VIEW BUFFER MENU ===============");
  EXPECT_EQ(h.attr(9, 1), p.disp.heading.byte());
  EXPECT_EQ(h.video().cursor_row() + 1, 26);
  // The clock goes on meanwhile.
  std::string time = h.row_bytes(1).substr(70, 8);
  h.run_seconds(2);
  EXPECT_NE(h.row_bytes(1).substr(70, 8), time);
  ext(scan::kDown);
  expect_menu();
  // The count runs over the whole test: F5 gave one such tone, and the visit to the help page adds
  // one more.
  EXPECT_EQ(h.tones_at(kHighHz), 2);
}

TEST_F(EditView, MThenEscGoesBackToTheMenu) {
  ext(scan::kF5);
  letter('m');
  // Columns 17 to 62 of the row where the menu has its VIEW line, so the expect_menu after Esc
  // also proves that the prompt is wiped.
  EXPECT_EQ(h.row(4).substr(16, 46), "       ENTER MESSAGE PORT NUMBER:   | |       ");
  key(kEsc);
  expect_menu();
  key(kEsc);
  EXPECT_EQ(p.term.kbd_state, kKbdReceive);
}

TEST_F(EditView, TheMenuOpensDuringBreakModeAndEditingKeepsTheBreakBuffer) {
  // As the terminal loop has it while break mode runs (nothing sending).
  p.term.kbd_state = kKbdType;
  // Break mode is set up by hand, without a transmission, so the state to be restored is known
  // exactly.
  p.term.tx_state = kTxBreak;
  p.buf.entry.text = &p.buf.brk;
  ext(scan::kF5);
  letter('M');
  letter('5');
  letter('Q');
  key(kEsc);
  letter('N');
  key(kEsc);
  EXPECT_EQ(p.buf.entry.text, &p.buf.brk);
  EXPECT_EQ(p.term.kbd_state, kKbdType);
  // The Q must land in port 5 and not in the break buffer: the editor borrows the entry pointer
  // while it runs and has to put it back on leaving.
  EXPECT_EQ(p.buf.ports[5].length(), 1);
  EXPECT_EQ(p.buf.brk.count, 0);
}

}  // namespace
}  // namespace zt
