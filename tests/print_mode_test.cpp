// Print mode on the whole program: the menus and their refusals, what
// reaches the printer for each source and option, the printer going off
// line, a printer that stalls while reception goes on, and one job per
// print on a printer command.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <functional>
#include <set>
#include <thread>

#include "console/screen.h"
#include "tests/child_processes.h"
#include "platform/keyboard.h"
#include "tests/harness.h"
#include "tests/screen_rows.h"
#include "tests/temp_dir.h"
#include "view/print_loop.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

constexpr uint16_t kEscKey = 0x011B;

void set_pix(Harness& h, const std::string& text, const char* name = "SHIP.PIX") {
  Program& p = h.program();
  std::memcpy(p.buf.pix.get(), text.data(), text.size());
  p.buf.pix_length = static_cast<uint16_t>(text.size());
  std::snprintf(p.pix.name, sizeof p.pix.name, "%s", name);
}

// Keys, each given the time its tones take.
void key(Harness& h, uint16_t word) {
  h.press(word);
  h.run_ticks(8);
}
void ext(Harness& h, uint8_t code) { key(h, static_cast<uint16_t>(code << 8)); }
void keys(Harness& h, const std::string& text) {
  for (char c : text) {
    h.type(std::string(1, c));
    h.run_ticks(8);
  }
}

// Opens print mode, picks the source and prints it whole.
void print_whole(Harness& h, const std::string& source_and_options) {
  ext(h, scan::kF9);
  keys(h, source_and_options + "A");
}

const std::string kFrame = "\r \r";  // after a print that reached its end

// A station on ASCII, so that test bytes are received as they are.
struct Station : Harness {
  Station() { program().link.code = LineCode::Ascii; }
};

TEST(PrintMode, MenuShowsAboveTheReceiveWindowAndEscGoesBack) {
  Station h;
  h.receive("BEFORE\r\n");
  ext(h, scan::kF9);
  EXPECT_EQ(h.row(2), "               ════  PRINT RX/TX BUFFER OR  'BLOCK'  MODE  ════                 ");
  EXPECT_EQ(h.row(3), at(17, "PRINT TRANSMIT BUFFER ---------------------- T"));
  EXPECT_EQ(h.row(4), at(17, "PRINT RECEIVE BUFFER ----------------------  R"));
  EXPECT_EQ(h.row(5), at(17, "PRINT 'SELECTED' BLOCK --------------------- B"));
  EXPECT_EQ(h.row(6), at(17, "HELP/INFORMATION -------------------------- F1"));
  EXPECT_EQ(h.row(7), std::string(80, ' '));
  EXPECT_EQ(h.row(8), at(17, "ABORT PRINTING MODE ---------------------- <ESC>"));
  EXPECT_EQ(h.row(9), "══════════════════════════════════ PRESS KEY ═══════════════════════════════════");
  EXPECT_EQ(h.row(25), std::string(80, ' '));
  EXPECT_EQ(h.attr(2, 1), h.program().disp.heading.byte());
  EXPECT_EQ(h.attr(3, 17), h.program().disp.frame.byte());
  EXPECT_EQ(h.tones_at(2507), 1);
  // Reception goes on below the menu.
  h.receive("DURING\r\n");
  EXPECT_EQ(h.row(14), window_line("DURING"));
  EXPECT_TRUE(h.program().term.printing);
  key(h, kEscKey);
  EXPECT_FALSE(h.program().term.printing);
  EXPECT_EQ(h.row(25), "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═");
  EXPECT_EQ(h.row(13), window_line("BEFORE"));
  EXPECT_EQ(h.row(14), window_line("DURING"));
  EXPECT_EQ(h.program().rx.top_row, 2);
  EXPECT_EQ(h.program().term.kbd_state, kKbdReceive);
  EXPECT_EQ(h.file("lpt1.out"), "");  // nothing printed
}

TEST(PrintMode, F1ShowsTheInformationPage) {
  Station h;
  ext(h, scan::kF9);
  ext(h, scan::kF1);
  EXPECT_EQ(h.row(2), "                       INFORMATION FOR USING PRINTING MODE                      ");
  EXPECT_EQ(h.row(8), "THIS MODE WILL STOP KEYBOARD XMISSION -- IN RX MODE - NO CHARACTERS WILL BE LOST");
  EXPECT_EQ(h.row(9), " ════════════════ PRESS ANY KEY TO RETURN TO PRINTING MODE MENU ═══════════════ ");
  keys(h, "x");
  EXPECT_EQ(h.row(3), at(17, "PRINT TRANSMIT BUFFER ---------------------- T"));
}

TEST(PrintMode, RefusedWithEchoOnOrInAFullScreenMode) {
  Station h;
  key(h, 0x1910);
  h.run_seconds(1);
  ASSERT_TRUE(h.program().term.printer_echo);
  ext(h, scan::kF9);
  EXPECT_FALSE(h.program().term.printing);
  EXPECT_EQ(h.tones_at(802), 1);
}

TEST(PrintMode, ReceiveBufferPrintsAsReceived) {
  Station h;
  h.receive("RYRY DE W1AW\r\nQST\r\n");
  print_whole(h, "R");
  EXPECT_EQ(h.file("lpt1.out"), "RYRY DE W1AW\r\nQST\r\n" + kFrame);
  // Back in the main menu.
  EXPECT_EQ(h.row(3), at(17, "PRINT TRANSMIT BUFFER ---------------------- T"));
  EXPECT_EQ(h.row(9), "══════════════════════════════════ PRESS KEY ═══════════════════════════════════");
}

TEST(PrintMode, SubMenuAndItsLinefeedToggle) {
  Station h;
  set_pix(h, "X");
  ext(h, scan::kF9);
  keys(h, "t");
  EXPECT_EQ(h.row(3), at(31, "AUTO LINEFEED:  OFF"));
  EXPECT_EQ(h.row(5), at(17, "TOGGLE AUTO LINEFEED -------------------- <SPACE>"));
  EXPECT_EQ(h.row(6), at(17, "PRINT COMPLETE BUFFER OR BLOCK ------------- A"));
  EXPECT_EQ(h.row(7), at(17, "PRINT PARTIAL (FILL) OF BUFFER OR BLOCK ---- B"));
  EXPECT_EQ(h.row(8), at(17, "ABORT THIS MENU WITHOUT PRINTING --------- <ESC>"));
  keys(h, " ");
  EXPECT_EQ(h.row(3), at(31, "AUTO LINEFEED:  ON"));
  keys(h, " ");
  EXPECT_EQ(h.row(3), at(31, "AUTO LINEFEED:  OFF"));
  keys(h, " ");
  key(h, kEscKey);  // back to the main menu, which sets it off again
  keys(h, "T");
  EXPECT_EQ(h.row(3), at(31, "AUTO LINEFEED:  OFF"));
}

// What the print loop makes of the text: the column break, the auto
// linefeed, the tilde before and after Alt-W, bit 7.
TEST(PrintMode, WhatReachesThePrinter) {
  const std::string a100(100, 'A'), b100(100, 'B');
  struct Case {
    const char* name;
    std::string text;
    std::string options;  // keys in the sub-menu before A
    std::string printed;
  } cases[] = {
      {"79 then a break", a100, "", std::string(79, 'A') + "\r\n" + std::string(21, 'A')},
      {"78 after CR LF", "\r\n" + b100, "", "\r\n" + std::string(78, 'B') + "\r\n" + std::string(22, 'B')},
      {"auto linefeed", "A\r\nB\rC", " ", "A\r\n\nB\r\nC"},
      {"tilde off", "A~B", "", "A~B"},
      {"bit 7 cleared", "A\xC1", "", "AA"},
  };
  for (const Case& c : cases) {
    Station h;
    set_pix(h, c.text);
    print_whole(h, "T" + c.options);
    EXPECT_EQ(h.file("lpt1.out"), c.printed + kFrame) << c.name;
  }
  // Alt-W: the tilde is a page skip from then on, for the rest of the run.
  Station h;
  set_pix(h, "A~B");
  ext(h, scan::kF9);
  keys(h, "T");
  ext(h, scan::kAltW);
  keys(h, "A");
  const std::string skip = "\r" + std::string(10, '\n') + "\r";
  EXPECT_EQ(h.file("lpt1.out"), "A" + skip + "B" + kFrame);
  key(h, kEscKey);
  print_whole(h, "T");
  EXPECT_EQ(h.file("lpt1.out"), "A" + skip + "B" + kFrame + "A" + skip + "B" + kFrame);
  EXPECT_TRUE(h.program().print.tilde);
}

TEST(PrintMode, SourcesThatCannotBePrinted) {
  const std::string key_line = at(16, "           PRESS ANY KEY TO CONTINUE           ");
  struct Case {
    const char* key;
    std::function<void(Station&)> set_up;
    std::string notice;
  } cases[] = {
      {"T", [](Station&) {}, " TRANSMIT BUFFER EMPTY ----- FUNCTION UNUSABLE "},
      {"R", [](Station& h) { h.receive("X"); }, " RECEIVE BUFFER EMPTY ------ FUNCTION UNUSABLE "},
      {"B", [](Station&) {}, " BLOCK HAS NOT BEEN MARKED - FUNCTION UNUSABLE "},
      {"B", [](Station& h) { h.program().tx.block = BlockChoice{1, 0, 3}; },
       " BLOCK PRINTING WORKS -ONLY- WITH RECEIVE BUFF "},
      // Marks left beyond the text that is kept (a cleared or shortened
      // buffer) address nothing.
      {"B", [](Station& h) {
         h.receive("ABC");
         h.program().tx.block = BlockChoice{2, 1, 5};
       },
       " BLOCK HAS NOT BEEN MARKED - FUNCTION UNUSABLE "},
  };
  for (const Case& c : cases) {
    Station h;
    c.set_up(h);
    ext(h, scan::kF9);
    int errors = h.tones_at(704);
    keys(h, c.key);
    // Written over the menu, whose other lines stay.
    EXPECT_EQ(h.row(3), at(17, "PRINT TRANSMIT BUFFER ---------------------- T")) << c.notice;
    EXPECT_EQ(h.row(4), at(16, c.notice)) << c.notice;
    EXPECT_EQ(h.row(5), at(17, "PRINT 'SELECTED' BLOCK --------------------- B")) << c.notice;
    EXPECT_EQ(h.row(6), key_line);
    EXPECT_EQ(h.row(7), std::string(80, ' '));
    EXPECT_EQ(h.row(8), at(17, "ABORT PRINTING MODE ---------------------- <ESC>")) << c.notice;
    EXPECT_EQ(h.tones_at(704), errors + 1);
    keys(h, "x");
    EXPECT_EQ(h.row(3), at(17, "PRINT TRANSMIT BUFFER ---------------------- T")) << c.notice;
    EXPECT_EQ(h.file("lpt1.out"), "");
  }
}

// After a wrap the receive buffer is refused as a whole, and a block in it
// still prints in ring order across position 65,500 (up to its end
// position); a block the wrap has written over is gone.
TEST(PrintMode, RolledOverBufferIsRefusedWhileABlockStillPrints) {
  Station h;
  std::string text;
  for (int i = 0; i < 65510; ++i) text.push_back(static_cast<char>('A' + i % 26));
  for (char c : text) store_received(h.program(), static_cast<uint8_t>(c));
  ASSERT_TRUE(h.program().buf.recv.wrapped);
  ext(h, scan::kF9);
  keys(h, "R");
  // On a cleared body.
  EXPECT_EQ(h.row(3), std::string(80, ' '));
  EXPECT_EQ(h.row(4), at(16, " RECEIVE BUFFER ROLLOVER --- FUNCTION UNUSABLE "));
  EXPECT_EQ(h.row(5), std::string(80, ' '));
  EXPECT_EQ(h.row(6), at(16, "           PRESS ANY KEY TO CONTINUE           "));
  EXPECT_EQ(h.row(8), std::string(80, ' '));
  keys(h, "x");
  // Positions 65,498 up to 3, the end position not printed: the
  // characters received 65,499th to 65,504th.
  h.program().tx.block = BlockChoice{2, 65498, 3};
  keys(h, "BA");
  EXPECT_EQ(h.file("lpt1.out"), text.substr(65498, 6) + kFrame);
  // Position 5 held the 6th character once; the wrap wrote over it, but it
  // is kept text again (the 65,507th). Position 9 lies after the write
  // position: nothing there is kept.
  h.program().tx.block = BlockChoice{2, 9, 20};
  keys(h, "B");
  EXPECT_EQ(h.row(4), at(16, " BLOCK HAS NOT BEEN MARKED - FUNCTION UNUSABLE "));
}

// Not ready when F9 is pressed: the page, one tone (the ready test's; the
// page sounds none of its own), the host's reason on row 17, and print
// mode closes with the next key, which takes the reason away.
TEST(PrintMode, NotReadyPrinterClosesPrintModeAndSaysWhy) {
  Station h;
  h.program().pf.printers.set_parallel(0, "/zt-no-such-folder/lpt1.out");
  ext(h, scan::kF9);
  EXPECT_EQ(h.row(4), at(12, "PRINTER IS EITHER OFF LINE -OR- IN SOME ERROR CONDITION"));
  EXPECT_EQ(h.row(6), at(16, "PRESS <ANY KEY> TO RETURN TO NORMAL RECEIVE MODE"));
  EXPECT_EQ(h.row(17), padded(" LPT1 NOT READY: /zt-no-such-folder/lpt1.out: no such folder"));
  EXPECT_EQ(h.tones_at(704), 1);
  // Received text meanwhile scrolls below the page, not over it.
  h.receive("QRZ\r\nQRZ?\r\n");
  h.run_ticks(2);
  EXPECT_EQ(h.row(4), at(12, "PRINTER IS EITHER OFF LINE -OR- IN SOME ERROR CONDITION"));
  EXPECT_EQ(h.row(6), at(16, "PRESS <ANY KEY> TO RETURN TO NORMAL RECEIVE MODE"));
  EXPECT_EQ(h.row(9), "══════════════════════════════════ PRESS KEY ═══════════════════════════════════");
  EXPECT_EQ(h.row(14), window_line("QRZ?"));
  keys(h, "x");
  EXPECT_FALSE(h.program().term.printing);
  EXPECT_EQ(h.row(25), "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═");
  EXPECT_EQ(h.row(17), std::string(80, ' '));
  EXPECT_EQ(h.tones_at(704), 1);
}

// A printer that takes nothing (a named pipe nobody reads, its buffer
// full): the print waits without stopping reception or the keys, and Esc
// ends it; what was printed is what the printer took.
TEST(PrintMode, AStalledPrinterLeavesReceptionGoingAndEscAborts) {
  TempDir dir("/tmp/zt-fifo-XXXXXX");
  std::string fifo = dir.path + "/printer";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  int size = fcntl(reader, F_SETPIPE_SZ, 4096);
  ASSERT_GT(size, 0);
  Station h;
  h.program().pf.printers.set_parallel(0, fifo);
  std::string text;
  for (int i = 0; i < 20000; ++i) text.push_back(static_cast<char>('A' + i % 26));
  set_pix(h, text);
  print_whole(h, "T");
  h.run_ticks(3);
  EXPECT_EQ(h.row(5), at(24, "*** PRINTING COMPLETE BUFFER ***"));
  EXPECT_EQ(h.row(7), at(21, "=== ABORT PRINTING - PRESS  <ESC> ==="));
  h.receive("STILL HERE\r\n");
  h.run_ticks(3);
  EXPECT_EQ(h.row(14), window_line("STILL HERE"));
  key(h, kEscKey);
  // Still taking nothing a second later: off line, and why.
  h.run_ticks(20);
  EXPECT_EQ(h.row(4), at(16, " PRINTER OFF LINE -- OR IN SOME ERROR CONDITION "));
  EXPECT_EQ(h.row(17), padded(" LPT1 NOT READY: " + fifo + ": takes no data"));
  std::string got(static_cast<size_t>(size) + 100, 0);
  ssize_t n = read(reader, got.data(), got.size());
  ASSERT_GT(n, 0);
  EXPECT_EQ(got.substr(0, static_cast<size_t>(n)), text.substr(0, static_cast<size_t>(n)));
  close(reader);
  keys(h, "x");
}

// A printer command that ends in the middle of a print (it takes ten
// bytes of the 72,000 that 6,000 page skips make): printing stops, the
// Keys typed while a print goes out are typed into the type buffer and
// shown in the type window as ever (print mode keeps it in view).
TEST(PrintMode, TypingWhilePrintingShowsInTheTypeWindow) {
  Station h;
  h.program().cfg.working.printer_port = 4;  // a serial printer on COM1: it prints on the virtual clock
  set_pix(h, std::string(5000, 'P'));
  print_whole(h, "T");
  ASSERT_EQ(h.row(5), at(24, "*** PRINTING COMPLETE BUFFER ***"));
  keys(h, "CQ");
  EXPECT_EQ(h.row(24), padded("CQ"));
  EXPECT_EQ(h.row(18), "╞╡ TYPE BUFF:      2 ╞════════════════════════════════════╡ ROW -  1 COL -  3 ╞╡");
  h.run_seconds(10);  // the print's end
  std::vector<uint8_t> printed = h.serial(1).sent_codes();
  EXPECT_EQ(std::count(printed.begin(), printed.end(), 'P'), 5000);
  EXPECT_EQ(h.row(24), padded("CQ"));
}

// off-line notice and the reason, and the program goes on (no SIGPIPE).
TEST(PrintMode, APrinterCommandThatDiesIsReportedNotReady) {
  Station h;
  h.program().pf.printers.set_parallel(0, "|head -c 10 >/dev/null");
  set_pix(h, std::string(6000, '~'));
  ext(h, scan::kF9);
  keys(h, "T");
  ext(h, scan::kAltW);
  keys(h, "A");
  wait_for_a_child_end();
  const std::string notice = at(16, " PRINTER OFF LINE -- OR IN SOME ERROR CONDITION ");
  for (int i = 0; i < 40 && h.row(4) != notice; ++i) h.run_ticks(1);
  // Written over the printing page.
  EXPECT_EQ(h.row(4), notice);
  EXPECT_EQ(h.row(5), at(24, "*** PRINTING COMPLETE BUFFER ***"));
  EXPECT_EQ(h.row(6), at(16, "           PRESS ANY KEY TO CONTINUE           "));
  EXPECT_EQ(h.row(7), at(21, "=== ABORT PRINTING - PRESS  <ESC> ==="));
  EXPECT_EQ(h.row(17).rfind(" LPT1 NOT READY: |head -c 10 >/dev/null: command ", 0), 0u) << h.row(17);
  // One tone: the print loop's failed test; the test after the print and
  // the notice sound none of their own.
  EXPECT_EQ(h.tones_at(704), 1);
  keys(h, "x");
  // The lost job leaves the printer off line: the main menu says so and
  // print mode ends; the next print mode starts the command afresh.
  EXPECT_EQ(h.row(4), at(12, "PRINTER IS EITHER OFF LINE -OR- IN SOME ERROR CONDITION"));
  keys(h, "x");
  EXPECT_FALSE(h.program().term.printing);
  ext(h, scan::kF9);
  EXPECT_EQ(h.row(4), at(17, "PRINT RECEIVE BUFFER ----------------------  R"));
  key(h, kEscKey);
  EXPECT_FALSE(h.program().term.printing);
  h.receive("OK\r\n");
  h.run_ticks(2);
  EXPECT_EQ(h.row(14), window_line("OK"));
}

// A printer command gets one job (one run) per print and per echo session.
TEST(PrintMode, OneJobPerPrintAndPerEchoSession) {
  Station h;
  std::string jobs = h.dir() + "/jobs";
  fs::create_directory(jobs);
  h.program().pf.printers.set_parallel(0, "|cat > " + jobs + "/job.$$");
  h.receive("FIRST\r\n");
  print_whole(h, "R");
  keys(h, "RA");
  key(h, kEscKey);
  key(h, 0x1910);
  h.run_seconds(1);
  h.receive("ECHO\r\n");
  key(h, 0x1910);
  h.run_seconds(1);
  wait_for_all_children();  // each job's command has written its file
  std::multiset<std::string> got;
  const std::multiset<std::string> want = {"FIRST\r\n" + kFrame, "FIRST\r\n" + kFrame, "\r\nECHO\r\n\r\n"};
  for (const auto& e : fs::directory_iterator(jobs)) got.insert(file_text(e.path()));
  EXPECT_EQ(got, want);
}

// Ctrl-P to a printer that fails: the tone, echo goes off, and row 17
// says why. A printer command that is not found fails the ready test (the
// shell knows no such name); a device whose writes fail fails under the
// echo's first byte, after its ready test passed (as a printer command that
// dies between the two does).
TEST(PrinterEchoTrouble, EchoToAFailingPrinterSaysWhy) {
  struct Case {
    std::string target, why;
  } cases[] = {
      {"|zt-no-such-spooler", " LPT1 NOT READY: |zt-no-such-spooler: command not found"},
      {"/dev/full", " LPT1 NOT READY: /dev/full: disk or device full"},
  };
  for (const Case& c : cases) {
    Station h;
    h.program().pf.printers.set_parallel(0, c.target);
    key(h, 0x1910);  // the clock update starts the job with CR LF
    wait_for_a_child_end();
    for (int i = 0; i < 3 && h.program().term.printer_echo; ++i) {
      h.receive("X");
      h.run_ticks(8);  // the tone included
    }
    EXPECT_FALSE(h.program().term.printer_echo) << c.target;
    EXPECT_EQ(h.row(17), padded(c.why));
    EXPECT_EQ(h.tones_at(704), 1) << c.target;
  }
}

// The reason stays on row 17 in receive mode, over the received text's
// going on, until the operator presses a key; then the row is as before.
TEST(PrinterEchoTrouble, TheReasonStaysUntilTheNextKey) {
  Station h;
  h.program().pf.printers.set_parallel(0, h.dir() + "/no-such-folder/lpt1.out");
  key(h, 0x1910);
  h.run_seconds(1);
  const std::string why = padded(" LPT1 NOT READY: " + h.dir() + "/no-such-folder/lpt1.out: no such folder").substr(0, 80);
  EXPECT_FALSE(h.program().term.printer_echo);
  EXPECT_EQ(h.row(17), why);
  h.receive("CQ CQ\r\n");
  h.run_seconds(5);
  EXPECT_EQ(h.row(14), window_line("CQ CQ"));
  EXPECT_EQ(h.row(17), why);
  keys(h, "a");
  EXPECT_EQ(h.row(17), std::string(80, ' '));
  EXPECT_EQ(cell_attr(h.program(), 17, 40), 0x07);
  EXPECT_EQ(h.row(24), padded("a"));  // the key does its own work too
  // Said and sounded again by the next failure.
  key(h, 0x1910);
  h.run_seconds(1);
  EXPECT_EQ(h.row(17), why);
  EXPECT_EQ(h.tones_at(704), 2);
}

// Two hundred echo sessions to a printer command, each its own run of it:
// no descriptor is left open and no ended command is left unreaped.
TEST(PrinterEchoTrouble, ManyEchoSessionsLeaveNothingBehind) {
  Station h;
  h.program().pf.printers.set_parallel(0, "|cat >/dev/null");
  int before = open_descriptors();
  for (int i = 0; i < 200; ++i) {
    key(h, 0x1910);
    h.receive("QSL\r\n");
    h.run_ticks(2);
    key(h, 0x1910);
  }
  EXPECT_EQ(h.row(17), std::string(80, ' '));
  // A command ends a moment after its input is closed; the next clock
  // update reaps it, and lets go of what watched it.
  for (int i = 0; i < 200 && any_child(); ++i) {
    wait_for_a_child_end();
    h.run_seconds(1.1);
  }
  EXPECT_FALSE(any_child());
  EXPECT_EQ(open_descriptors(), before);
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

// Where a fill of pix lines starts and ends in a text.
TEST(FillRange, PixLinesFirstToLast) {
  struct Case {
    const char* name;
    std::string text;
    uint32_t first, last;
    bool tilde;
    const char* fill;  // null: no fill
  } cases[] = {
      {"no LF at all", "ONE LINE ONLY", 1, 1, false, nullptr},
      {"1 to 1: the first line with its end", "FIRST\r\nSECOND\r\n", 1, 1, false, "FIRST\r\n"},
      {"2 to 3", "A\r\nB\r\nC\r\nD\r\n", 2, 3, false, "B\r\nC\r\n"},
      {"0 is line 1", "A\r\nB\r\n", 0, 1, false, "A\r\n"},
      {"a blank first line does not count", "\r\nFIRST\r\nSECOND\r\n", 1, 1, false, "FIRST\r\n"},
      {"overlines belong to their line", "A\rA_\r\nB\r\n", 1, 1, false, "A\rA_\r\n"},
      {"last line beyond the end", "A\r\nB\r\nC", 2, 9, false, "B\r\nC"},
      {"start beyond the end", "A\r\nB\r\n", 5, 6, false, nullptr},
      {"start after last", "A\r\nB\r\nC\r\n", 3, 2, false, nullptr},
      {"tilde off: an ordinary character", "A\r\n~B\r\nC\r\n", 2, 2, false, "~B\r\n"},
      // Line 2 begins with "~": the text after it is line 12.
      {"tilde on: ten lines", "A\r\n~B\r\nC\r\nD\r\n", 12, 13, true, "B\r\nC\r\n"},
  };
  for (const Case& c : cases) {
    TextRange r{reinterpret_cast<const uint8_t*>(c.text.data()), 0, static_cast<uint32_t>(c.text.size()), 0};
    uint32_t from = 0, to = 0;
    bool found = fill_range(r, c.first, c.last, c.tilde, &from, &to);
    ASSERT_EQ(found, c.fill != nullptr) << c.name;
    if (found) {
      EXPECT_EQ(c.text.substr(from, to - from), c.fill) << c.name;
    }
  }
}

TEST(PrintMode, FillPrintsTheChosenLinesInTheirFrame) {
  Station h;
  set_pix(h, "FIRST\r\nSECOND\r\nTHIRD\r\n");
  ext(h, scan::kF9);
  keys(h, "TB");
  EXPECT_EQ(h.row(5), at(20, "ENTER START LINE OF 'FILL' TO PRINT:"));
  EXPECT_EQ(h.row(9), "════════════════════════════════════════════════════════════════════════════════");
  keys(h, "2\r");
  EXPECT_EQ(h.row(7), at(20, " ENTER LAST LINE OF 'FILL' TO PRINT:"));
  keys(h, "3\r");
  EXPECT_EQ(h.file("lpt1.out"), "\r\n\n\n\r\r" "SECOND\r\nTHIRD\r\n" + kFrame + "\r\n\n\n\r \r");
  EXPECT_EQ(h.row(3), at(17, "PRINT TRANSMIT BUFFER ---------------------- T"));
}

TEST(PrintMode, FillRefusals) {
  const std::string key_line = at(20, "       PRESS ANY KEY TO CONTINUE");
  struct Case {
    std::string text, keys, notice;
    int col;
  } cases[] = {
      {"A\r\nB\r\n", "\x1b", "FILL PRINT MODE CANCELLED -- EMPTY INPUT STRING RETURNED", 12},
      {"A\r\nB\r\n", "1\r\r", "FILL PRINT MODE CANCELLED -- EMPTY INPUT STRING RETURNED", 12},
      {"NO LINE END", "1\r1\r", "FILL PRINT MODE CANCELLED -- MAY BE CAUSED BY START LINE > BUFFER", 7},
  };
  for (const Case& c : cases) {
    Station h;
    set_pix(h, c.text);
    ext(h, scan::kF9);
    keys(h, "TB" + c.keys);
    EXPECT_EQ(h.row(5), at(c.col, c.notice)) << c.keys;
    EXPECT_EQ(h.row(7), key_line) << c.keys;
    keys(h, "x");
    EXPECT_EQ(h.row(3), at(17, "PRINT TRANSMIT BUFFER ---------------------- T"));
    EXPECT_EQ(h.file("lpt1.out"), "");
  }
}

}  // namespace
}  // namespace zt
