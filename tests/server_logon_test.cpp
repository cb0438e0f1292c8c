// The picture server's call-up and log-on on a whole program: the call-up
// window, the welcome, the caller's verification and its limits, the user
// count, the operator's F10 and Alt-C, and the set-up check.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "server/logon.h"
#include "tests/server_rig.h"

namespace zt {
namespace {

const std::string kNewline = "\r\r\n";  // the newline sequence in ASCII

const std::string kWelcome =
    kNewline +
    "\r\nWELCOME TO N0ZEP'S VANT PIX SYSTEM\r\n\n"
    "TO LOG ON - ENTER 4 CR/LF'S (OR MORE)\r\n"
    "YOUR CALL THREE TIMES (SEPARATE EACH CALL WITH A SPACE) CR/LF\r\n"
    "NOTE:  QUICKLY BRING UP YOUR XMITTER, AFTER I TURN IT BACK.\r\n"
    "THE FORM: (4CR/LF'S)URCALL URCALL URCALL(CR/LF)\r\n\n"
    "DE N0ZEP\r\n" +
    kNewline;

bool logged_on(const std::string& reply) { return reply.find("\r\nLOGGED ON ") != std::string::npos; }
bool refused(const std::string& reply) { return reply.find("UNABLE TO VERIFY YOUR CALL") != std::string::npos; }

// A reply with its date-time stamps replaced by "<STAMP>".
std::string unstamped(const std::string& reply) {
  return std::regex_replace(reply, std::regex(" \\d\\d/\\d\\d/\\d\\d  \\d\\d:\\d\\d:\\d\\d E[SD]T - "), "<STAMP>");
}

// A row's attribute runs: the first column of each run and its attribute.
std::string attribute_runs(Harness& h, int row) {
  std::string runs;
  for (int c = 1; c <= 80; ++c) {
    if (c > 1 && h.attr(row, c) == h.attr(row, c - 1)) continue;
    char run[16];
    std::snprintf(run, sizeof run, "%s%d:%02X", runs.empty() ? "" : " ", c, h.attr(row, c));
    runs += run;
  }
  return runs;
}

TEST(ServerLogOn, TheServerScreenRows17To25) {
  ServerRig r;
  r.enter();
  const std::string blank(80, ' ');
  const std::string mode_line = std::string(6, ' ') +
                                " **** IN VANT_PIX MODE --- PRESS F10 --- THREE TIMES TO EXIT **** " +
                                std::string(8, ' ');
  auto expect_rows = [&](const std::map<int, std::pair<std::string, std::string>>& rows, const char* when) {
    for (const auto& [row, want] : rows) {
      EXPECT_EQ(r.h.row(row), want.first) << when << " row " << row;
      EXPECT_EQ(attribute_runs(r.h, row), want.second) << when << " row " << row;
    }
  };
  // Rows 19 to 25 in the server set (black on green), its texts black on
  // light grey; row 17 as the terminal leaves it.
  expect_rows({{17, {blank, "1:07"}}, {19, {blank, "1:20"}}, {20, {blank, "1:20"}}, {21, {mode_line, "1:20 7:70 73:20"}},
               {22, {blank, "1:20"}}, {23, {blank, "1:20"}}, {24, {blank, "1:20"}}, {25, {blank, "1:20"}}},
              "entered");
  // While a 27-character status is sent: at column 26; row 17 in the
  // server set while keyed.
  r.send("MOXABC");
  r.h.run_seconds(3);
  expect_rows({{17, {blank, "1:20"}},
               {23, {std::string(25, ' ') + "  SENDING WELCOME MESSAGE  " + std::string(28, ' '), "1:20 26:70 53:20"}}},
              "welcome");
  r.drain();
  r.heard();
  r.send("\r\n\r\n\r\n\r\nAB1CD AB1CD AB1CD\r\n");
  r.drain();
  std::string users = "NR USERS:  1" + std::string(12, ' ') + " CURRENT SYSTEM USER:  AB1CD" + std::string(28, ' ');
  expect_rows({{17, {blank, "1:07"}}, {23, {blank, "1:20"}}, {24, {users, "1:70 13:20 25:70 55:20"}}}, "logged on");
  // A 30-character status stands at column 25.
  r.send("\r\n//DISK\r\n");
  r.h.run_seconds(3);
  expect_rows({{23, {std::string(24, ' ') + " SENDING:  DISK IN DRIVE INFO " + std::string(26, ' '), "1:20 25:70 55:20"}}},
              "//DISK");
  r.drain();
  r.command("//EXIT");
  expect_rows({{23, {blank, "1:20"}}, {24, {"NR USERS:  1" + std::string(68, ' '), "1:70 13:20"}}}, "logged off");
}

// The welcome and log-off settings in their texts, a setting that starts
// with a blank left out; the invalid-call text for a refused caller.
TEST(ServerLogOn, TheSettingsFillTheWelcomeAndTheLoggedOffTextExactly) {
  struct Case {
    const char* welcome;
    const char* logoff;
    const char* welcome_line;  // as sent
    const char* logoff_line;
  };
  for (const Case& c : {Case{"QSL VIA BURO", "73 ES GUD DX", "QSL VIA BURO\r\n", "73 ES GUD DX\r\n"},
                        Case{" NOT SENT", " NOT SENT", "", ""}}) {
    ServerSetup s;
    s.welcome = c.welcome;
    s.logoff = c.logoff;
    ServerRig r(s);
    r.enter();
    r.send("MOXABC");
    r.drain();
    std::string welcome = kWelcome;
    welcome.insert(welcome.find("TO LOG ON"), c.welcome_line);
    EXPECT_EQ(r.heard(), welcome) << c.welcome;
    r.send("\r\n\r\n\r\n\r\nABC ABC ABC\r\n");
    r.drain();
    EXPECT_EQ(r.heard(), kNewline +
                             "\r\nUNABLE TO VERIFY YOUR CALL\r\n\nSEND CALL-UP CODE AGAIN\r\n\nDE N0ZEP\r\n" +
                             kNewline);
    r.log_on();
    EXPECT_EQ(unstamped(r.command("//EXIT")), kNewline + "\r\nLOGGED OFF <STAMP>AB1CD DE N0ZEP\r\n\n" +
                                                 c.logoff_line +
                                                 "BYE BYE\r\n\nRETURNING TO SEARCH (CALL-UP) MODE.\r\n\n"
                                                 "SYSTEM CALL-UP:  MOXABC\r\n\nDE N0ZEP\r\n" +
                                                 kNewline)
        << c.logoff;
  }
}

TEST(ServerLogOn, TheCallUpInsideOtherTextStartsTheWelcomeButNotSplitByALineEnd) {
  ServerRig r;
  r.enter();
  EXPECT_EQ(r.h.row(21), "      " " **** IN VANT_PIX MODE --- PRESS F10 --- THREE TIMES TO EXIT **** " "        ");
  r.send("QST MOXAB\r\nC DE AB1CD K\r\n");
  r.drain();
  EXPECT_EQ(r.heard(), "");
  r.send("CQ CQMOXABCDE AB1CD K");
  r.drain();
  EXPECT_EQ(r.heard(), kWelcome);
  EXPECT_FALSE(r.keyed());
  EXPECT_EQ(r.unkeyed_codes, 0);
}

TEST(ServerLogOn, TwoOfTheThreeCallsMustAgreeHoldADigitAndNotBeOurs) {
  struct Case {
    const char* line;
    const char* call;  // empty: refused
  };
  const Case cases[] = {
      {"\r\r\r\rAB1CD AB1CD XYZ\r", "AB1CD"},
      {"\r\n\r\nXY1Z AB1CD AB1CD\r\n", "AB1CD"},
      {"\r\n\r\n\r\n\r\n  W1AW/P W1AW/P W1AW/P\r\n", "W1AW/P"},
      {"\r\n\r\n\r\n\r\nABC ABC ABC\r\n", ""},        // no digit
      {"\r\n\r\n\r\n\r\nn0zep n0zep n0zep\r\n", ""},  // the station's own call
      {"\r\n\r\n\r\n\r\nAB1CD XY2Z KL3M\r\n", ""},     // no two agree
      {"\r\n\r\n\r\r\n\r\nAB1CD AB1CD AB1CD\r\n", "AB1CD"},
  };
  for (const Case& c : cases) {
    ServerRig r;
    r.enter();
    r.send("MOXABC");
    r.drain();
    r.heard();
    r.send(c.line);
    r.drain();
    std::string reply = r.heard();
    if (*c.call) {
      EXPECT_TRUE(logged_on(reply)) << c.line;
      EXPECT_STREQ(r.p.server.caller, c.call);
      EXPECT_EQ(r.p.server.state, kServerLoggedOn);
    } else {
      EXPECT_TRUE(refused(reply)) << c.line;
      EXPECT_EQ(r.p.server.state, kServerSearching);
    }
    EXPECT_FALSE(r.keyed());
  }
}

TEST(ServerLogOn, TheCallRulesOnTheirOwn) {
  EXPECT_EQ(call_from_line("AB1CD AB1CD XYZ"), "AB1CD");
  EXPECT_EQ(call_from_line("A1 B1 A1"), "A1");
  EXPECT_EQ(call_from_line("A1 B1 B1"), "B1");
  EXPECT_EQ(call_from_line("A1 A1 A1"), "A1");
  EXPECT_EQ(call_from_line("AB1CDEFGHIJ AB1CDEFGHXX AB1"), "AB1CDEFGH");  // words are cut to 9
  EXPECT_EQ(call_from_line("AB1CD"), "");  // two empty words agree on nothing
  ServerRig r;
  std::snprintf(r.p.server.callup, sizeof r.p.server.callup, "MOXA1");
  EXPECT_FALSE(call_acceptable(r.p, "moxa1"));
  EXPECT_FALSE(call_acceptable(r.p, "N0zep"));
  EXPECT_FALSE(call_acceptable(r.p, "ABCD"));
  EXPECT_TRUE(call_acceptable(r.p, "AB1CD"));
}

TEST(ServerLogOn, FourLineEndsMustComeWithin150Characters) {
  // 146 characters and four line ends are 150; one more is too many.
  for (int noise : {146, 147}) {
    ServerRig r;
    r.enter();
    r.send("MOXABC");
    r.drain();
    r.heard();
    r.send(std::string(noise, 'K') + "\r\r\r\rAB1CD AB1CD AB1CD\r");
    r.drain();
    std::string reply = r.heard();
    if (noise == 146) EXPECT_TRUE(logged_on(reply));
    else EXPECT_TRUE(refused(reply));
  }
}

TEST(ServerLogOn, ACallerWhoGoesSilentIsRefusedAfter540Ticks) {
  // Silent after the welcome, and silent after the line ends: each ends
  // with the same time-out from the start of the verification.
  for (const char* sent : {"", "\r\n\r\n\r\n\r\n", "\r\n\r\n\r\n\r\nAB1CD AB1CD"}) {
    ServerRig r;
    r.enter();
    r.send("MOXABC");
    r.drain();
    r.heard();
    int64_t welcome_end = r.h.serial().sent().back().at_us;
    r.send(sent);
    r.h.run_seconds(40);
    r.drain();
    std::string reply = r.heard();
    EXPECT_TRUE(refused(reply)) << sent;
    // From the welcome's last code: its two closing settle waits, the 540
    // ticks, then the refusal's key-up wait of 18 ticks and its two settle
    // waits.
    int64_t first = 0;
    for (const auto& s : r.h.serial().sent())
      if (s.at_us > welcome_end) {
        first = s.at_us;
        break;
      }
    double ticks = (first - welcome_end) * 1193182.0 / 65536 / 1e6;
    EXPECT_NEAR(ticks, 28 + 540 + 18 + 28, 4) << sent;
    EXPECT_FALSE(r.keyed());
  }
}

TEST(ServerLogOn, ALogOnGoesOnAcrossMidnight) {
  ServerSetup s;
  s.start_time = local_time_us(2026, 5, 14, 23, 59, 20);
  ServerRig r(s);
  r.enter();
  r.send("MOXABC");
  r.drain(1);
  r.h.run_seconds(20);  // the welcome
  r.heard();
  int64_t midnight = local_time_us(2026, 5, 15, 0, 0, 0);
  int64_t welcome_end = r.h.serial().sent().back().at_us;
  ASSERT_LT(welcome_end, midnight - 5000000);
  ASSERT_GT(welcome_end, midnight - 20000000);  // the call below comes within 30 seconds
  r.h.run_us(midnight + 2000000 - r.h.now());
  r.send("\r\n\r\n\r\n\r\nAB1CD AB1CD AB1CD\r\n");
  r.drain();
  EXPECT_TRUE(logged_on(r.heard()));
}

TEST(ServerLogOn, TheLoggedOnReplyStampsTheLogOnAndRow24CountsUsers) {
  ServerRig r;
  r.enter();
  std::string reply = r.log_on();
  std::regex form(kNewline +
                  "\r\nLOGGED ON  05/14/26  13:00:\\d\\d EST - AB1CD DE N0ZEP\r\n\n"
                  "TO RECEIVE COMMAND LIST - ENTER: \\(2CR/LF'S\\)//LIST\\(CR/LF\\)\r\n\n"
                  "PLEASE ID YOUR STATION BEFORE EACH COMMAND\r\n\n"
                  "DE N0ZEP\r\n\nNEXT\\?\r\n" +
                  kNewline);
  EXPECT_TRUE(std::regex_match(reply, form)) << reply;
  EXPECT_EQ(r.h.row(24).substr(0, 56), "NR USERS:  1             CURRENT SYSTEM USER:  AB1CD    ");
  EXPECT_EQ(r.h.row(23), std::string(80, ' '));  // the status is blanked again

  r.h.ext(scan::kAltC);
  EXPECT_EQ(r.h.row(24).substr(0, 14), std::string(14, ' '));
  r.command("//EXIT");
  r.log_on("K1ABC");
  EXPECT_EQ(r.h.row(24).substr(0, 56), "NR USERS:  1             CURRENT SYSTEM USER:  K1ABC    ");
  // A count of five digits is blanked whole.
  r.p.server.users = 12344;
  r.command("//EXIT");
  r.log_on("K2ABC");
  EXPECT_EQ(r.h.row(24).substr(0, 24), "NR USERS: 12345" + std::string(9, ' '));
  r.h.ext(scan::kAltC);
  EXPECT_EQ(r.h.row(24).substr(0, 24), std::string(24, ' '));
}

TEST(ServerLogOn, F10ThreeTimesInARowLeavesAndTheNextRunGoesOnLoggedOn) {
  ServerRig r;
  std::string before = r.h.row(21);
  r.enter();
  r.log_on();
  r.h.ext(scan::kF10);
  r.h.ext(scan::kF10);
  r.h.type("X");
  r.h.ext(scan::kF10);
  r.h.settle();
  EXPECT_TRUE(r.p.term.server_on);  // two, a letter, one: still serving
  r.h.ext(scan::kF10);
  r.h.ext(scan::kF10);
  r.h.run_seconds(1);
  EXPECT_FALSE(r.p.term.server_on);
  EXPECT_EQ(r.h.row(21), before);
  EXPECT_EQ(r.h.row(25), "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═");
  EXPECT_NE(r.h.row(16).find("RECEIVE MODE"), std::string::npos);
  EXPECT_EQ(r.p.server.state, kServerLoggedOn);
  r.enter();
  EXPECT_EQ(r.h.row(24).substr(24, 32), " CURRENT SYSTEM USER:  AB1CD    ");
  EXPECT_NE(r.command("//EXIT").find("LOGGED OFF"), std::string::npos);
}

TEST(ServerLogOn, FoldersRelativeToTheStartDirectoryAreFound) {
  ServerSetup s;
  s.pix = "PIX\\";
  s.log = "LOG";
  s.msg = "MSG\\";
  s.err = "ERR\\";
  ServerRig r(s);
  r.enter();
  EXPECT_EQ(r.h.row(21).substr(6, 20), " **** IN VANT_PIX MO");
  r.log_on();
  EXPECT_NE(r.command("//DISK").find("DISK NR 7"), std::string::npos);
  r.command("//EXIT");
  EXPECT_EQ(r.file("LOG/05-14-26").size(), 99u);
}

TEST(ServerLogOn, AMissingSetUpBeepsOnceASecondUntilAKey) {
  ServerSetup missing;
  missing.files.clear();  // no DISK.DAT
  ServerRig r(missing);
  r.enter();
  EXPECT_EQ(r.h.row(21).substr(1, 78), " EITHER: NO DISK IN ONE OR BOTH DRIVES - OR THEY DON'T CONTAIN EXPECTED SETUP ");
  EXPECT_EQ(r.h.row(24).substr(13, 51), " PRESS <ESCAPE> TO RETURN TO NORMAL RTTY OPERATION ");
  int tones = r.h.tones_at(802);
  r.h.run_seconds(10);
  EXPECT_NEAR(r.h.tones_at(802) - tones, 10, 1);
  // Another key checks again; with DISK.DAT in place the server starts.
  std::ofstream(r.h.dir() + "/PIX/DISK.DAT") << "DISK 1";
  r.h.type(" ");
  r.h.run_seconds(1);
  EXPECT_EQ(r.h.row(21).substr(6, 20), " **** IN VANT_PIX MO");
  EXPECT_STREQ(r.p.server.disk, "DISK 1");
  // Esc at the notice leaves the mode.
  ServerSetup no_code;
  no_code.callup = "";
  ServerRig q(no_code);
  q.enter();
  EXPECT_TRUE(q.p.term.server_on);
  q.h.press(0x011B);
  q.h.run_seconds(1);
  EXPECT_FALSE(q.p.term.server_on);
  EXPECT_EQ(q.h.row(25), "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═");
  // So does F10 three times, the way out everywhere else in the mode; two
  // check again and stay.
  ServerRig f10(no_code);
  f10.enter();
  for (int i = 0; i < 2; ++i) {
    f10.h.ext(scan::kF10);
    f10.h.run_ticks(4);
  }
  f10.h.run_seconds(1);
  EXPECT_TRUE(f10.p.term.server_on);
  EXPECT_EQ(f10.h.row(21).substr(1, 20), " EITHER: NO DISK IN ");
  f10.h.ext(scan::kF10);
  f10.h.run_seconds(1);
  EXPECT_FALSE(f10.p.term.server_on);
  EXPECT_EQ(f10.h.row(25), "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═");
}

}  // namespace
}  // namespace zt
