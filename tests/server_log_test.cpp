// The picture server's caller log: day file names in the log folder, the
// group of three records each logged-off caller appends to the file of
// the log-on date, and the fall-back to the error folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>

#include "server/log_name.h"
#include "tests/server_rig.h"

namespace zt {
namespace {

TEST(ServerLogName, DayFileIsMonthDayYearInTheLogFolder) {
  struct Case {
    const char* folder;
    int month, day, year;
    const char* path;
  };
  const Case cases[] = {
      {"C:\\VPIX\\LOG\\", 5, 14, 2026, "C:\\VPIX\\LOG\\05-14-26"},
      {"C:\\VPIX\\LOG", 12, 1, 1999, "C:\\VPIX\\LOG\\12-01-99"},  // the separator is added
      {"C:/LOG/", 1, 31, 2000, "C:/LOG/01-31-00"},
      {"", 7, 4, 94, "07-04-94"},  // an empty folder: the current directory
  };
  for (const Case& c : cases)
    EXPECT_EQ(in_folder(c.folder, log_file_name(c.month, c.day, c.year)), c.path) << c.folder;
}

// Returns the stamp that follows `before` in a reply.
std::string stamp_after(const std::string& reply, const std::string& before) {
  std::smatch m;
  std::regex form(before + " ( \\d\\d/\\d\\d/\\d\\d  \\d\\d:\\d\\d:\\d\\d E[SD]T - )");
  EXPECT_TRUE(std::regex_search(reply, m, form)) << reply;
  return m.size() > 1 ? m[1].str() : "";
}

// Returns a record as the file holds it: the text, NUL, blanks to the
// width, each LF written as CR LF.
std::string record(const std::string& text, size_t width) {
  std::string r = text + '\0';
  r.resize(width, ' ');
  std::string out;
  for (char c : r) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// One caller's session: the log group it should leave; the three lines
// the log printer makes of it are added to *printed.
std::string session(ServerRig& r, const std::string& call, int minutes_on = 0, std::string* printed = nullptr) {
  std::string on = stamp_after(r.log_on(call), "LOGGED ON");
  r.h.run_seconds(60.0 * minutes_on);
  std::string off = stamp_after(r.command("//EXIT"), "LOGGED OFF");
  const std::string indent(12, ' ');
  if (printed) *printed += indent + call + "\r\n" + indent + on + "LOG ON\r\n" + indent + off + "LOG OFF\r\n";
  return record(call + "\n", 15) + record(on + "LOG ON\n", 40) + record(off + "LOG OFF\n\n", 40);
}

TEST(ServerLog, ACallerIsLoggedUnderTheLogOnDateAcrossMidnight) {
  ServerSetup s;
  s.start_time = local_time_us(2026, 5, 14, 23, 58, 30);
  s.daylight = 1;
  ServerRig r(s);
  r.enter();
  std::string group = session(r, "AB1CD", 2);
  EXPECT_NE(group.find("05/15/26  00:0"), std::string::npos);  // the log-off came after midnight
  EXPECT_EQ(group.size(), 99u);
  EXPECT_EQ(r.file("LOG/05-14-26"), group);
  EXPECT_FALSE(r.h.file_exists("LOG/05-15-26"));
}

// With the clock on UTC every stamp says UTC: the logged-on and logged-off
// replies, the log's records and a written message's first line; the
// settings file keeps its own zone.
TEST(ServerLog, OnUtcEveryStampSaysUtc) {
  ServerSetup s;
  s.utc = true;
  s.daylight = 1;
  ServerRig r(s);
  r.enter();
  const std::string stamp = "( 05/14/26  13:0\\d:\\d\\d UTC - )";
  std::smatch on, off;
  const std::string on_reply = r.log_on();
  ASSERT_TRUE(std::regex_search(on_reply, on, std::regex("LOGGED ON " + stamp + "AB1CD DE N0ZEP"))) << on_reply;
  r.command("//WRITE QSL VIA BURO //END");
  EXPECT_TRUE(std::regex_match(r.file("MSG/AB1CD.A"), std::regex("\r\n" + stamp + "\r\n QSL VIA BURO //END\r\n")))
      << r.file("MSG/AB1CD.A");
  const std::string off_reply = r.command("//EXIT");
  ASSERT_TRUE(std::regex_search(off_reply, off, std::regex("LOGGED OFF " + stamp + "AB1CD DE N0ZEP"))) << off_reply;
  EXPECT_EQ(r.file("LOG/05-14-26"),
            record("AB1CD\n", 15) + record(on[1].str() + "LOG ON\n", 40) + record(off[1].str() + "LOG OFF\n\n", 40));
  const std::string settings = r.file("RTYCONFG.DAT");
  ASSERT_EQ(settings.size(), 781u);
  EXPECT_EQ(settings[6], 'E');  // the time-zone letter as it was
}

TEST(ServerLog, ThreeCallersGiveOneFileOfThreeGroupsInLogOffOrder) {
  ServerRig r;
  r.enter();
  std::string groups;
  for (const char* call : {"AB1CD", "W1AW/P", "K9XYZ"}) groups += session(r, call);
  EXPECT_EQ(r.file("LOG/05-14-26"), groups);
  EXPECT_NE(groups.find("W1AW/P\r\n"), std::string::npos);  // the call as received
}

TEST(ServerLog, AnUnusableLogFolderFallsBackToTheErrorFolderThenToANotice) {
  ServerRig r;
  r.enter();
  // The log folder is checked when the server starts; it goes afterwards.
  std::filesystem::remove_all(r.h.dir() + "/LOG");
  std::string group = session(r, "AB1CD");
  EXPECT_EQ(r.file("ERR/05-14-26"), group);
  EXPECT_EQ(r.h.row(25), "        DISK WRITE ERROR DURING LOGFILE --- FILE IN YOUR 'ON-ERROR' PATH        ");
  std::filesystem::remove_all(r.h.dir() + "/ERR");
  session(r, "K9XYZ");
  EXPECT_EQ(r.h.row(25), "              DISK WRITE ERROR DURING LOGFILE WRITE - NO FILE MADE              ");
  // The server goes on.
  EXPECT_NE(r.log_on("W1AW").find("LOGGED ON"), std::string::npos);
}

// A group is logged once it is on the disk: one whose flush fails is
// taken back and goes to the error folder.
TEST(ServerLog, AGroupWhoseFlushFailsGoesToTheErrorFolder) {
  ServerRig r;
  r.enter();
  r.h.dos().add_fault({.call = DosCall::kCommit, .err = EIO});
  std::string group = session(r, "AB1CD");
  EXPECT_EQ(r.file("LOG/05-14-26"), "");
  EXPECT_EQ(r.file("ERR/05-14-26"), group);
  EXPECT_EQ(r.h.row(25), "        DISK WRITE ERROR DURING LOGFILE --- FILE IN YOUR 'ON-ERROR' PATH        ");
}

// The log printer (Shift-F10) reads the day files the server writes: after
// two sessions and leaving the mode, the month prints both callers.
TEST(ServerLog, TheLogPrinterPrintsTheServersOwnDayFile) {
  ServerRig r;
  r.enter();
  std::string printed;
  session(r, "AB1CD", 0, &printed);
  session(r, "W1AW/P", 0, &printed);
  for (int i = 0; i < 3; ++i) {
    r.h.ext(scan::kF10);
    r.h.run_ticks(4);
  }
  r.h.run_seconds(1);
  ASSERT_FALSE(r.p.term.server_on);
  r.h.ext(scan::kShiftF1 + 9);
  r.h.run_ticks(8);
  for (char c : std::string("05-26\rY")) {
    r.h.type(std::string(1, c));
    r.h.run_ticks(8);
  }
  r.h.run_seconds(60);
  EXPECT_EQ(r.file("lpt1.out"), std::string(71, ' ') + "05-26\r\n" + printed + "\r\n\f");
}

}  // namespace
}  // namespace zt
