/*
 * Shows fixed pages of key descriptions and turns them by key press while the program goes on
 * receiving. help_pages writes the heading and footer once and then loops; show_help_page looks a
 * page up in a table and draws the rows between them. The loop polls the keyboard instead of
 * waiting on it, so each pass also runs the clock and a receive step. On Esc the upper screen is
 * restored first and the receive window is redrawn last.
 */
#include "frame/help.h"

#include <iterator>

#include "console/screen.h"
#include "frame/program.h"
#include "frame/receive.h"
#include "frame/status.h"
#include "link/dosio.h"
#include "platform/keyboard.h"

namespace zt {

namespace {

const char* const kHeading =
    "        DESCRIPTION OF VARIOUS FUNCTION KEY MODES AND OTHER PROGRAM INFO        ";
const char* const kFooter =
    "= PRESS:  CTRL X/PAGEDN NEXT PAGE -- CTRL W/PAGEUP PREV. PAGE -- <ESC> TO EXIT =";

// A page has room for 12 lines: the first goes on row 3 and the twelfth on row 14, and a
// thirteenth would overwrite the footer on row 15.
const char* const kPage1[] = {
    "F1 KEY: THIS HELP/INFO SCREEN          |*| <SFT>F1: TRANSMIT 'BREAK'  TYPE MODE ",
    "                                       |*|",
    "<CTRL>F1 PROG START-UP/VARI CONFIGURE  |*| <ALT>F1: REDRAWS RECV WINDOW & STATUS",
    "                                       |*|",
    "F2/CTRL R: IN RX=LTRS / TX=RETRN TO RX |*| <SFT>F2/CTRL T: NORM XMIT TYPE MODE  ",
    "                                       |*|",
    "F3 KEY: FILESPEC OF FILE TO LOAD FOR TX|*| <SFT>F3: XMIT TX BUFF IN TYPE TX MODE",
    "        CAN BE USED IN DIR VIEW MODE   |*|",
    "                                       |*|",
    "<CTRL>F3: EDIT TRANSMIT (PIX) BUFFER   |*| <ALT>F3: NOTHING ASSIGNED            ",
    "                                       |*|",
    "F4 KEY: INPUT FILESPEC TO SAVE R-BUFFER|*| <SFT>F4/CTRL E: NORMAL END TYPE BUFF ",
};
const char* const kPage2[] = {
    "F5 KEY: BRINGS UP EDIT/VIEW MODE MENU  |*| <SFT>F5: & <ESC> WILL ABORT EDIT/VIEW",
    "                                       |*|",
    "F6 KEY: DISPLAY OF INFO ON LINE 25 TO  |*| <SFT>F6: NOTHING ASSIGNED            ",
    "        CLEAR TYPE/RX/TX BUFFERS       |*|",
    "                                       |*|",
    "<CTRL>F6: INPUT FILESPEC OF A DISKFILE |*| <ALT>F6: NOTHING ASSIGNED",
    "          TO 'DELETE', WILL BE PROMPTED|*|",
    "          BEFORE THE FILE IS DELETED.  |*|",
    "          CAN BE USED IN DIR VIEW MODE |*|",
    "                                       |*|",
    "F7 KEY: INPUT OF START/END 'FILL' LINES|*| <SFT>F7: XMIT FILL FRM TYPE XMIT MODE",
    "                                       |*|",
};
// The double backslashes in this page are one character each on the screen, so that line looks two
// columns wider here than it is drawn.
const char* const kPage3[] = {
    "F8 KEY: BRINGS UP 'BLOCK' MODE MENU    |*| <SFT>F8: XMIT BLOK FRM TYPE XMIT MODE",
    "        WORKS WITH BOTH RX/TX BUFFERS  |*|",
    "                                       |*|",
    "F9 KEY  BRINGS UP 'PRINT' MODE MENU    |*| <SFT>F9: NOTHING ASSIGNED",
    "        ALLOWS BLOCK, TX/RX BUFF PRINT.|*|",
    "        YOU WILL NOT LOSE RECVEIVE     |*|",
    "        CHARACTERS WHILE PRINTING.     |*|",
    "                                       |*|",
    "<CTRL>F9: AUTO-SAVE - PROMPTS FOR FILE-|*| <ALT>F9: CLOSES AUTO-SAVE DISKFILE",
    "          SPEC (DRIVE\\PATH\\FILENAME)   |*|",
    "          TO RECEIVE INCOMING DATA.    |*|",
    "                                       |*|",
};
const char* const kPage4[] = {
    "F10 KEY: ON/OFF TOGGLE 'VANT_PIX' MODE |*| <SFT>F10: PRINTS VANT_PIX LOGFILE",
    "         MUST PRESS THREE TIMES TO USE |*|",
    "                                       |*| <ALT>F10: SHELL TO [COMSPEC] 20 MINS.",
    "<CTRL>F10: NOTHING ASSIGNED            |*|          MAX, WITHOUT LOSING RX CHARS",
    "                                       |*|",
    "CTRL R - SEE F2 : CTRL T - SEE <SFT>F2 |*| INPUT OF: ^M = CR/LF -:- ^J = CR/LF",
    "INPUT OF: ^G=BELL - ^D=DATE/TIME XMIT  |*| CTRL E: TX TO RX - USE AT END OF TEXT",
    "CTRL Y: DELETES LINE IN INPUT BUFFERS. |*| CTRL I: SENDS CWID IN TYPE XMIT MODE ",
    "CTRL O: TERMINATE RTTY PROGRAM         |*| CTRL F: USE IN PAIRS - FILENAME INPUT",
    "CTRL B: TOGGLES BAUD RATE              |*| CTRL V: TOGGLES BETWEEN BAUDOT/ASCII",
    "CTRL A: TOGGLES BETWEEN ASCII8/ASCII7  |*|",
    "        WHEN IN ASCII MODE.            |*|",
};
const char* const kPage5[] = {
    "<ALT> 1-0: TO SELECT MSG PORT TO XMIT <---> USE NORMAL 1 - 0 KEYS IN PORT EDIT",
    "                                       |*|",
    "<ALT> C - CLEARS MESSAGE PORT #1       |*| <ALT> A - ADDS A CALL TO MSG PORT #1",
    "                                       |*|",
    "<ALT> R - REMOVES A CALL FROM MSG #1   |*|",
    "--------------------------------------------------------------------------------",
    "YOU CAN HAVE ANOTHER MESSAGE PORT CALL MESSAGE PORT #1  FOR 'ID' DURING YOUR QSO",
    "USING THE ABOVE CLEAR, ADD AND REMOVE COMMANDS - MAKES IT EASY TO CONSTRUCT, AND",
    "MODIFY THE MSG PORT THAT CONTAINS ALL OF THE CALLS IN YOUR 'ROUNDTABLE' TYPE QSO",
    "PUT  'YOUR'  STATION ID INFO IN 'AFTER' THE CALL TO MESSAGE PORT #1 AND WHEN YOU",
    "SELECT 'YOUR' MESSAGE PORT -- IT WILL SEND ALL THE CALLS IN PORT #1 THEN YOUR ID",
};

// The count goes with the pointer because the pages differ in length: the last has 11 lines, the
// others 12.
struct Page {
  const char* const* lines;
  int count;
};
// A page's number is its place in this table plus one. kHelpPages sets the size and has to grow
// with each added page; raised alone, it would leave an entry with no lines, shown as a blank
// page.
constexpr Page kPages[kHelpPages] = {
    {kPage1, std::size(kPage1)}, {kPage2, std::size(kPage2)}, {kPage3, std::size(kPage3)},
    {kPage4, std::size(kPage4)}, {kPage5, std::size(kPage5)},
};

constexpr uint8_t kCtrlW = 0x17, kCtrlX = 0x18, kEscape = 27;

}  // namespace

void show_help_page(Program& p, int page) {
  // The table has no entry for such a number (0 would give index -1), so the first page is shown
  // instead.
  if (page < 1 || page > kHelpPages) page = 1;
  // Some lines stop right after the divider and the last page is a row shorter, so text of the
  // page before would show through without this.
  clear_help_area(p);
  const Page& pg = kPages[page - 1];
  for (int i = 0; i < pg.count; ++i) write_text(p, 3 + i, 1, p.disp.frame, pg.lines[i]);
}

void help_pages(Program& p) {
  int saved_kbd = p.term.kbd_state;
  clear_help_area(p);
  write_text(p, 2, 1, p.disp.heading, kHeading);
  write_text(p, 15, 1, p.disp.heading, kFooter);
  int page = 1;
  show_help_page(p, page);
  // Row 26, column 82 lies outside the 25 by 80 screen, which keeps the cursor out of sight.
  set_cursor(p, 26, 82);

  for (;;) {
    clock_update(p);
    receive_path_step(p);
    show_received_count(p);
    if (!key_waiting(p)) continue;
    KeyPress k = read_key(p);
    // PgDn arrives as an extended key and Ctrl-X as a character, so each needs its own test.
    // Paging goes round: page 1 follows page 5, and going back from page 1 gives page 5.
    if (k.is_char(kCtrlX) || k.is_ext(scan::kPgDn)) {
      page = page == kHelpPages ? 1 : page + 1;
      show_help_page(p, page);
    } else if (k.is_char(kCtrlW) || k.is_ext(scan::kPgUp)) {
      page = page == 1 ? kHelpPages : page - 1;
      show_help_page(p, page);
    } else if (k.is_char(kEscape)) {
      break;
    }
  }

  clear_receive_window(p);
  restore_upper_screen(p, saved_kbd);
  // Characters that came in during help are in the receive buffer, and drawing the window from it
  // brings them to the screen.
  redraw_receive_window(p);
}

}  // namespace zt
