// The picture server's pix commands on a whole program: //READ and //LOAD
// of numbered files, //FILL with its votes, //FILE, //DIR and the mode
// disabling itself without DIR.PIX, the operator's abort, and requests
// that try to reach outside the pix folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/server_rig.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

const std::string kNl = "\r\r\n";
const std::string kHead = kNl + "\r\nAB1CD DE N0ZEP\r\n" + kNl;
const std::string kBlanks(50, '\0');
const std::string kClose = kNl + "\r\nNNNN\r\n-VANT PIX MODE-\r\n\nAB1CD DE N0ZEP\r\n\nNEXT?\r\n" + kNl;

// A pix of numbered lines L01 to L40.
std::string numbered_pix() {
  std::string pix;
  for (int i = 1; i <= 40; ++i) pix += "L" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
  return pix;
}

ServerSetup pix_folder() {
  ServerSetup s;
  s.files["PIX/12.PIX"] = numbered_pix();
  s.files["PIX/0012.PIX"] = "LEADING ZERO\r\n";
  s.files["PIX/DIR.PIX"] = "0012 12\r\n";
  s.files["SECRET.TXT"] = "NOT IN THE PIX FOLDER\r\n";
  s.files["PIX/SUB/7.PIX"] = "IN A FOLDER BELOW\r\n";
  return s;
}

class ServerPix : public ::testing::Test {
 protected:
  ServerPix() : r(pix_folder()) {
    r.enter();
    r.log_on();
  }
  bool not_found(const std::string& reply) { return reply.find("FILE NOT FOUND - TRY COMMAND AGAIN") != std::string::npos; }
  ServerRig r;
};

TEST_F(ServerPix, ReadSendsTheNumberedFileAsTypedBetweenHeaderAndClose) {
  EXPECT_EQ(r.command("//READ#12"), kHead + kBlanks + kNl + numbered_pix() + kBlanks + kNl + kClose);
  EXPECT_STREQ(r.p.pix.name, "12.PIX");
  EXPECT_EQ(r.command("//READ? 0012"), kHead + kBlanks + kNl + "LEADING ZERO\r\n" + kBlanks + kNl + kClose);
  fs::remove(r.h.dir() + "/PIX/12.PIX");
  EXPECT_TRUE(not_found(r.command("//READ#12")));  // 0012 does not begin with 12
  EXPECT_STREQ(r.p.pix.name, "0012.PIX");          // a failed load keeps the file loaded
  EXPECT_FALSE(r.keyed());
  EXPECT_EQ(r.unkeyed_codes, 0);
}

TEST_F(ServerPix, LoadKeepsTheFileForFillsWhichSendExactlyTheLinesAgreedOn) {
  std::string loaded = r.command("//LOAD#12");
  EXPECT_EQ(loaded, kNl + "\r\nAB1CD DE N0ZEP\r\n\nXMIT BUFFER LOADED WITH: #12\r\nDE N0ZEP\r\n\nNEXT?\r\n" + kNl);
  EXPECT_NE(r.command("//FILE").find("XMIT BUFFER LOADED WITH: #12\r\n"), std::string::npos);

  std::string fill = r.command("//FILL//0012 12 12//0020 20 20");
  std::string lines;
  for (int i = 12; i <= 20; ++i) lines += "L" + std::to_string(i) + "\r\n";
  std::string head = kNl + "\r\nAB1CD DE N0ZEP\r\n\nDISKFILE: #12\r\n\nFILL LINES 12 THRU 20\r\n\n" + kNl;
  EXPECT_EQ(fill, head + kBlanks + kNl + "\r\n\n\n\n\n" + lines + "\r\n\n\n\n\n" + kBlanks + kNl + kClose);
  EXPECT_FALSE(r.p.pix.fill);

  std::string refused = r.command("//FILL//12 12 13//20 21 22");
  EXPECT_NE(refused.find("RECEIVED '//FILL//12 12 13//20 21 22'\r\nUNABLE TO VERIFY FILL LINE NUMBERS"),
            std::string::npos);
  EXPECT_NE(r.command("//FILL//12 12 12//9 9 9").find("UNABLE TO VERIFY"), std::string::npos);     // end first
  EXPECT_NE(r.command("//FILL//90 90 90//95 95 95").find("UNABLE TO VERIFY"), std::string::npos);  // past the end
  EXPECT_NE(r.command("//FILL//1 1 X//2 2 2").find("FILL LINES 1 THRU 2"), std::string::npos);
  // No line numbers, or zeros alone (skipped like leading zeros): no fill.
  for (const char* none : {"//FILL//", "//FILL//0 0 0//0 0 0", "//FILL//0 0 0//3 3 3"})
    EXPECT_NE(r.command(none).find("UNABLE TO VERIFY FILL LINE NUMBERS"), std::string::npos) << none;

  // //SIZE empties the pix buffer's name: the file is no longer offered.
  r.command("//SIZE#12");
  EXPECT_EQ(r.p.pix.name[0], 0);
  EXPECT_NE(r.command("//FILE").find("XMIT BUFFER IS EMPTY"), std::string::npos);
  EXPECT_NE(r.command("//FILL//1 1 1//2 2 2").find("XMIT BUFFER IS EMPTY"), std::string::npos);
}

TEST_F(ServerPix, AFailedRequestDoesNotLookLikeALoadedFile) {
  EXPECT_TRUE(not_found(r.command("//LOAD#99")));
  EXPECT_NE(r.command("//FILE").find("XMIT BUFFER IS EMPTY"), std::string::npos);
}

TEST_F(ServerPix, DirSendsDirPixAndThenNoLongerOffersIt) {
  EXPECT_EQ(r.command("//DIR"), kHead + kBlanks + kNl + "0012 12\r\n" + kBlanks + kNl + kClose);
  EXPECT_EQ(r.p.pix.name[0], 0);
  EXPECT_EQ(r.h.row(19), std::string(80, ' '));  // the abort hint is gone again
}

TEST_F(ServerPix, WithoutDirPixTheCallerIsLoggedOffAndTheModeEnds) {
  fs::remove(r.h.dir() + "/PIX/DIR.PIX");
  std::string reply = r.command("//DIR");
  EXPECT_NE(reply.find("DIRECTORY FILE NOT ON THIS DISK\r\n"
                       "SYSTEM ERROR - WILL NOT OPERATE CORRECTLY IN VANT PIX MODE\r\n"
                       "THIS SYSTEM WILL BE DISABLED AFTER YOUR LOG OFF MESSAGE\r\n\n" + kNl + kNl +
                       "\r\nLOGGED OFF "),
            std::string::npos);
  EXPECT_FALSE(r.p.term.server_on);
  EXPECT_EQ(r.p.server.state, kServerSearching);
  EXPECT_EQ(r.file("LOG/05-14-26").substr(0, 7), "AB1CD\r\n");
  EXPECT_FALSE(r.keyed());
}

TEST_F(ServerPix, F2ThreeTimesStopsTheSendingAndTheCloseStillGoesOut) {
  std::string big;
  for (int i = 0; i < 200; ++i) big += "A LINE OF A LONG PICTURE THAT TAKES A WHILE\r\n";
  std::ofstream(r.h.dir() + "/PIX/77.PIX") << big;
  r.send("\r\n//READ#77\r\n");
  r.h.run_seconds(30);
  EXPECT_EQ(r.h.row(19).substr(10, 58), " PRESS:  F2 OR CTRL R THREE TIMES TO ABORT BUFFER SENDING ");
  for (int i = 0; i < 3; ++i) {
    r.h.ext(scan::kF2);
    r.h.run_ticks(4);
  }
  r.drain();
  std::string reply = r.heard();
  EXPECT_LT(reply.size(), big.size() / 2);
  // CR and two LFs end the text at once, then the newline: no trailing blanks.
  std::string tail = "\r\n\n" + kNl + kClose;
  EXPECT_EQ(reply.substr(reply.size() - tail.size()), tail);
  EXPECT_FALSE(r.p.term.return_request);
  EXPECT_NE(r.command("//DISK").find("DISK NR 7"), std::string::npos);
}

// F10 three times while a picture goes out: the sending stops at once, as
// with F2, and the mode ends; the caller stays logged on for the next run.
TEST_F(ServerPix, F10ThreeTimesStopsTheSendingAndLeavesTheMode) {
  std::string big;
  for (int i = 0; i < 200; ++i) big += "A LINE OF A LONG PICTURE THAT TAKES A WHILE\r\n";
  std::ofstream(r.h.dir() + "/PIX/77.PIX") << big;
  r.send("\r\n//READ#77\r\n");
  r.h.run_seconds(30);
  ASSERT_TRUE(r.p.term.server_on);
  for (int i = 0; i < 3; ++i) {
    r.h.ext(scan::kF10);
    r.h.run_ticks(4);
  }
  r.drain();
  std::string reply = r.heard();
  EXPECT_LT(reply.size(), big.size() / 2);
  EXPECT_NE(reply.find("\r\n\n"), std::string::npos);  // the text ended with CR and two LFs
  EXPECT_FALSE(r.p.term.server_on);
  EXPECT_FALSE(r.p.term.return_request);
  EXPECT_FALSE(r.keyed());
  EXPECT_EQ(r.p.server.state, kServerLoggedOn);
  EXPECT_EQ(r.h.row(25), "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═");
}

// Requests that try to reach outside the pix folder, or a device: each
// finds nothing.
const char* const kOutsideRequests[] = {
    "//READ#../SECRET", "//READ#..\\SECRET", "//LOAD#C:\\SECRET", "//READ#C:SECRET", "//SIZE#/etc/passwd",
    "//READ#SUB/7",     "//LOAD#SUB\\7",     "//READ#..",          "//READ#SUB",      "//READ#CON",
    "//READ#NUL",       "//LOAD#AUX",        "//READ#PRN",         "//SIZE#COM1",     "//READ#LPT1",
    "//READ#/dev/zero", "//READ#66",         "//SIZE#67"};

// The pix folder holds a named pipe and a link to a device, which a load
// must not open (the pipe would never answer).
void lay_devices(ServerRig& r) {
  ASSERT_EQ(mkfifo((r.h.dir() + "/PIX/66.PIX").c_str(), 0666), 0);
  fs::create_symlink("/dev/zero", r.h.dir() + "/PIX/67.PIX");
}

void expect_nothing_reached(ServerRig& r, const std::string& request) {
  std::string reply = r.command(request);
  EXPECT_NE(reply.find("FILE NOT FOUND - TRY COMMAND AGAIN"), std::string::npos) << request;
  EXPECT_EQ(reply.find("NOT IN THE PIX FOLDER"), std::string::npos) << request;
  EXPECT_EQ(reply.find("IN A FOLDER BELOW"), std::string::npos) << request;
  EXPECT_EQ(r.p.pix.name[0], 0) << request;
  EXPECT_FALSE(r.keyed());
}

TEST_F(ServerPix, RequestsNameFilesOfThePixFolderOnly) {
  lay_devices(r);
  for (const char* request : kOutsideRequests) expect_nothing_reached(r, request);
  EXPECT_EQ(r.file("lpt1.out"), "");  // nothing went to the printer
  // Wild cards match inside the folder: the first file of the pattern.
  EXPECT_NE(r.command("//READ#*").find("LEADING ZERO"), std::string::npos);  // 0012.PIX comes first
  EXPECT_NE(r.command("//READ#1?").find("L40"), std::string::npos);
  // A link the operator placed in the folder is the operator's choice.
  fs::create_symlink(r.h.dir() + "/SECRET.TXT", r.h.dir() + "/PIX/55.PIX");
  EXPECT_NE(r.command("//READ#55").find("NOT IN THE PIX FOLDER"), std::string::npos);
}

// In Baudot "/", ":" and "." are figures: the same requests (in capitals)
// find nothing either.
TEST(ServerPixBaudot, RequestsInFiguresNameFilesOfThePixFolderOnly) {
  ServerSetup s = pix_folder();
  s.baudot = true;
  s.speed = 45;
  ServerRig r(s);
  r.enter();
  r.log_on();
  lay_devices(r);
  for (const char* request : {"//READ#../SECRET", "//LOAD#C:SECRET", "//READ#SUB/7", "//SIZE#/ETC/PASSWD",
                              "//READ#..", "//READ#66", "//READ#PRN"})
    expect_nothing_reached(r, request);
  EXPECT_NE(r.command("//SIZE#12").find("SIZE:      200 BYTE"), std::string::npos);
}

}  // namespace
}  // namespace zt
