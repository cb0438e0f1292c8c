// Printing a month of the server log (Shift-F10) over day files laid in a
// prepared folder: the month input and its checks, the day files in
// order with the page header, the 12-blank indent and the form feed after
// 60 lines, the one-second notice for a missing day, Esc between days, a
// disk error, and the received text held in the ring until the end.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "frame/program.h"
#include "platform/keyboard.h"
#include "tests/harness.h"
#include "tests/screen_rows.h"
#include "tests/temp_dir.h"

namespace zt {
namespace {

constexpr uint16_t kEscKey = 0x011B;
constexpr uint8_t kShiftF10 = scan::kShiftF1 + 9;

// A record as the server's log holds it: the text, NUL, blanks to the
// width, each LF written as CR LF.
std::string record(const std::string& text, size_t width) {
  std::string r = text + '\0';
  r.resize(width, ' ');
  std::string out;
  for (char c : r) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

struct Caller {
  std::string call, on, off;  // stamps
};

std::string group(const Caller& c) {
  return record(c.call + "\n", 15) + record(c.on + "LOG ON\n", 40) + record(c.off + "LOG OFF\n\n", 40);
}

// The three printed lines of a caller.
std::string printed(const Caller& c) {
  const std::string indent(12, ' ');
  return indent + c.call + "\r\n" + indent + c.on + "LOG ON\r\n" + indent + c.off + "LOG OFF\r\n";
}

Caller caller(int n) {
  char call[16], on[48], off[48];
  std::snprintf(call, sizeof call, "W%dAW", n);
  std::snprintf(on, sizeof on, " 07/03/94  10:%.2d:00 EST - ", n % 60);
  std::snprintf(off, sizeof off, " 07/03/94  10:%.2d:30 EST - ", n % 60);
  return {call, on, off};
}

std::string header(const char* month) { return std::string(71, ' ') + month + "\r\n"; }

// A station on ASCII whose server log path is C:\LOGS\.
void log_station(Harness& h) {
  Program& p = h.program();
  p.link.code = LineCode::Ascii;
  std::filesystem::create_directory(h.dir() + "/LOGS");
  std::snprintf(p.cfg.text.server_log_path, sizeof p.cfg.text.server_log_path, "%s", "C:\\LOGS\\");
}

class LogPrint : public ::testing::Test {
 protected:
  LogPrint() : p(h.program()) { log_station(h); }
  void key(uint16_t word) {
    h.press(word);
    h.run_ticks(8);
  }
  void keys(const std::string& text) {
    for (char c : text) {
      h.type(std::string(1, c));
      h.run_ticks(8);
    }
  }
  void lay(const std::string& name, const std::vector<Caller>& callers) {
    std::ofstream out(h.dir() + "/LOGS/" + name, std::ios::binary);
    for (const Caller& c : callers) out << group(c);
  }
  // Shift-F10, the month, Y; then the time 31 days take.
  void print_month(const std::string& month) {
    key(kShiftF10 << 8);
    keys(month + "\rY");
    h.run_seconds(60);
  }

  Harness h;
  Program& p;
};

TEST_F(LogPrint, TheMenuAndItsMonthField) {
  key(kShiftF10 << 8);
  EXPECT_EQ(h.row(2), "                    ════  PRINT VANT-PIX LOG FILE MODE  ════                    ");
  EXPECT_EQ(h.row(4), at(20, "ENTER MONTH AND YEAR OF LOG FILE TO PRINT"));
  EXPECT_EQ(h.row(5), at(31, "IN THE FORM:  MM-YY"));
  EXPECT_EQ(h.row(6), at(31, "      INPUT:"));
  EXPECT_EQ(h.row(8), at(17, "ABORT LOG-FILE PRINT --------------------- <ESC>"));
  EXPECT_EQ(h.row(9), " IMPORTANT:  PRINTER MUST BE ON LINE AND READY -- ROUTINE DOES NOT CHECK STATUS ");
  EXPECT_EQ(h.row(12), at(22, "════ RECEIVED TEXT BEING SAVED ════"));
  EXPECT_EQ(h.row(25), std::string(80, ' '));
  for (const char* bad : {"7-94", "07/94", "07-9"}) {
    keys(std::string(bad) + "\r");
    EXPECT_EQ(h.row(7), at(10, "════════ IMPROPER INPUT - MUST BE IN THE FORM:  MM-YY ════════")) << bad;
    for (size_t i = 0; i < std::strlen(bad); ++i) keys("\b");
  }
  keys("07-94\r");
  EXPECT_EQ(h.row(7), at(14, "══════ IS THE ABOVE INPUT CORRECT?  (Y/N) | | ══════"));
  keys("x");  // asked again
  EXPECT_EQ(h.row(7), at(14, "══════ IS THE ABOVE INPUT CORRECT?  (Y/N) | | ══════"));
  keys("n");
  EXPECT_EQ(h.row(7), std::string(80, ' '));
  EXPECT_EQ(h.row(6), at(31, "      INPUT:  07-94"));  // the text stays for editing
  keys("\r");
  key(kEscKey);  // at the question: the mode ends
  EXPECT_EQ(h.row(25), "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═");
  EXPECT_EQ(h.row(12), std::string(80, ' '));
  EXPECT_EQ(h.file("lpt1.out"), "");
}

TEST_F(LogPrint, RefusedOutsideReceiveOrWithEchoOn) {
  key(0x1910);  // Ctrl-P
  h.run_seconds(1);
  key(kShiftF10 << 8);
  EXPECT_EQ(h.row(2).find("PRINT VANT-PIX LOG FILE MODE"), std::string::npos);
  EXPECT_EQ(h.tones_at(802), 1);
}

TEST_F(LogPrint, PrinterNotReady) {
  p.pf.printers.set_parallel(0, "");
  key(kShiftF10 << 8);
  EXPECT_EQ(h.row(4), at(12, "PRINTER IS EITHER OFF LINE -OR- IN SOME ERROR CONDITION"));
  EXPECT_EQ(h.row(6), at(16, "PRESS <ANY KEY> TO RETURN TO NORMAL RECEIVE MODE"));
  EXPECT_EQ(h.tones_at(704), 1);  // the ready test's; the page sounds none of its own
  keys("x");
  EXPECT_EQ(h.row(25), "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═");
  EXPECT_EQ(h.tones_at(704), 1);
}

// The days that exist, in day order; each missing one said for a second.
TEST_F(LogPrint, AMonthPrintsItsDaysInOrder) {
  lay("07-15-94", {caller(3)});
  lay("07-03-94", {caller(1), caller(2)});
  lay("08-01-94", {caller(9)});  // another month
  key(kShiftF10 << 8);
  keys("07-94\rY");
  // Day 1 is missing: its path on row 8, the notice on row 7, both tones.
  EXPECT_EQ(h.row(8), at(17, "C:\\LOGS\\07-01-94"));
  EXPECT_EQ(h.row(7), at(17, " ******** FILE NOT FOUND - FOR THIS DATE *******"));
  h.run_ticks(18);
  EXPECT_EQ(h.row(7), std::string(80, ' '));
  h.run_seconds(60);
  EXPECT_EQ(h.file("lpt1.out"), header("07-94") + printed(caller(1)) + printed(caller(2)) + "\r\n" +
                                    printed(caller(3)) + "\r\n" + "\f");
  // 29 missing days, each with the refusal and the error tone.
  EXPECT_EQ(h.tones_at(802), 29);
  // The menu again, its month field emptied.
  EXPECT_EQ(h.row(6), at(31, "      INPUT:"));
  key(kEscKey);
}

// 21 callers make 63 lines: after the 20th (60 lines) a form feed and a new
// header.
TEST_F(LogPrint, AFormFeedAndANewHeaderAfter60Lines) {
  std::vector<Caller> callers;
  for (int i = 1; i <= 21; ++i) callers.push_back(caller(i));
  lay("07-03-94", callers);
  print_month("07-94");
  std::string want = header("07-94");
  for (int i = 0; i < 20; ++i) want += printed(callers[static_cast<size_t>(i)]);
  want += "\f" + header("07-94") + printed(callers[20]) + "\r\n\f";
  EXPECT_EQ(h.file("lpt1.out"), want);
}

// Esc while a month prints stops after the day file being printed; a
// form feed ends the page. Received text waits in the ring meanwhile and
// is stored, in order, when the mode ends.
TEST_F(LogPrint, EscBetweenDaysAndTheRingDrainedAtTheEnd) {
  lay("07-01-94", {caller(1)});
  lay("07-05-94", {caller(5)});
  key(kShiftF10 << 8);
  keys("07-94\rY");
  h.receive("HELD IN THE RING\r\n");
  h.run_ticks(40);  // day 1 printed, days 2 and 3 not found
  EXPECT_EQ(p.buf.recv.received, 0u);  // not taken while the month prints
  key(kEscKey);
  h.run_seconds(5);
  EXPECT_EQ(h.file("lpt1.out"), header("07-94") + printed(caller(1)) + "\r\n" + "\f");
  key(kEscKey);  // the mode ends
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.buf.recv.data.get()), p.buf.recv.write_pos),
            "HELD IN THE RING\r\n");
  EXPECT_EQ(h.row(14), window_line("HELD IN THE RING"));
}

// A printer command gets each printed month as one job.
TEST_F(LogPrint, EachMonthIsOnePrintJob) {
  std::filesystem::create_directory(h.dir() + "/jobs");
  p.pf.printers.set_parallel(0, "|cat > " + h.dir() + "/jobs/job.$$");
  lay("07-03-94", {caller(1)});
  print_month("07-94");
  keys("07-94\rY");
  h.run_seconds(60);
  key(kEscKey);
  p.pf.printers.close_all();
  int jobs = 0;
  for (const auto& e : std::filesystem::directory_iterator(h.dir() + "/jobs")) {
    EXPECT_EQ(file_text(e.path()), header("07-94") + printed(caller(1)) + "\r\n\f");
    ++jobs;
  }
  EXPECT_EQ(jobs, 2);
}

// With an empty server log path the day files are looked for in the
// current directory.
TEST_F(LogPrint, AnEmptyLogPathIsTheCurrentDirectory) {
  p.cfg.text.server_log_path[0] = 0;
  std::ofstream(h.dir() + "/12-24-99", std::ios::binary) << group(caller(7));
  print_month("12-99");
  EXPECT_EQ(h.file("lpt1.out"), header("12-99") + printed(caller(7)) + "\r\n\f");
}

// A critical error at an open: the alarm on row 8, a key, the same day
// again (the try counts); after the month no form feed.
TEST_F(LogPrint, ACriticalErrorAtAnOpenTriesTheDayAgain) {
  lay("07-01-94", {caller(1)});
  h.run_ticks(1);
  h.dos().add_fault({.call = DosCall::kOpen, .err = EIO, .completes = true});
  key(kShiftF10 << 8);
  keys("07-94\rY");
  EXPECT_EQ(h.row(8), "████████ ERROR #1 TRYING TO ACCESS DISK --- PRESS ANY KEY TO CONTINUE ██████████");
  EXPECT_EQ(h.attr(8, 1), 0x84);   // blinking red blocks
  EXPECT_EQ(h.attr(8, 9), 0x4F);   // bright white on red
  keys("x");
  h.run_seconds(60);
  EXPECT_EQ(h.file("lpt1.out"), header("07-94") + printed(caller(1)) + "\r\n");
}

// Other disk errors: an open that fails with one (the day counts as not
// found), a read of the first field with one (ERROR #2, the rest of the
// file is not read). Either keeps the form feed from the month's end.
TEST(LogPrintDiskErrors, EndTheMonthWithoutAFormFeed) {
  struct Case {
    DosFault fault;
    const char* notice;  // on row 8, or null
    std::string printed;
  } cases[] = {
      {{.call = DosCall::kOpen, .err = EIO}, nullptr, header("07-94")},
      {{.call = DosCall::kRead, .err = EIO}, " ERROR #2 TRYING TO ACCESS DISK --- PRESS ANY KEY TO CONTINUE ",
       header("07-94") + "\r\n"},
  };
  for (const Case& c : cases) {
    Harness h;
    log_station(h);
    std::ofstream(h.dir() + "/LOGS/07-01-94", std::ios::binary) << group(caller(1));
    h.run_ticks(1);
    h.dos().add_fault(c.fault);
    h.press(kShiftF10 << 8);
    for (char ch : std::string("07-94\rY")) {
      h.run_ticks(8);
      h.type(std::string(1, ch));
    }
    h.run_ticks(8);
    if (c.notice) {
      EXPECT_EQ(h.row(8), "████████" + std::string(c.notice) + "██████████");
      h.type("x");
    }
    h.run_seconds(60);
    EXPECT_EQ(h.file("lpt1.out"), c.printed) << c.notice;
  }
}

}  // namespace
}  // namespace zt
