// The picture server against bad input and faults: damaged or odd set-up
// files, line noise, figures where letters belong, endless lines; each
// ends as the server's rules say, with the transmitter unkeyed, and the
// server goes on.
#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>

#include "tests/server_rig.h"

namespace zt {
namespace {

const std::string kNl = "\r\r\n";

std::string binary(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

TEST(ServerBadInput, OddSetUpFilesGiveTheirRepliesAndTheServerGoesOn) {
  ServerSetup s;
  std::string disk = "D\x01\x02\xFF\r\n" + std::string(60, 'Z');  // binary, longer than 40 bytes
  s.files["PIX/DISK.DAT"] = disk;
  s.files["PIX/DIR.PIX"] = "";
  std::string system = std::string(70000, 'S');  // longer than is sent
  s.files["VPSYSTEM.DAT"] = system;
  ServerRig r(s);
  r.enter();
  r.log_on();
  std::string reply = r.command("//DISK");
  // 40 bytes of it; bit 7 goes, control bytes other than line ends send nothing.
  EXPECT_NE(reply.find("DISK NR/S IN PIX XMIT DRIVE: D\x7F\r\n" + std::string(34, 'Z') + "\r\n\nDE N0ZEP"),
            std::string::npos)
      << reply;
  EXPECT_NE(r.command("//DIR").find("-VANT PIX MODE-"), std::string::npos);
  reply = r.command("//SYSTEM");
  EXPECT_NE(reply.find(std::string(65500, 'S') + kNl), std::string::npos);
  EXPECT_EQ(reply.find(std::string(65501, 'S')), std::string::npos);
  // A binary file stops at its first Ctrl-Z, bit 7 cleared (0x9A too).
  std::ofstream(r.h.dir() + "/VPSYSTEM.DAT", std::ios::binary) << "AB\x01\x9A" << binary(1000, 1);
  EXPECT_NE(r.command("//SYSTEM").find("\r\nAB" + kNl), std::string::npos);
  EXPECT_NE(r.command("//EXIT").find("LOGGED OFF"), std::string::npos);
  EXPECT_FALSE(r.keyed());
  EXPECT_EQ(r.unkeyed_codes, 0);
}

TEST(ServerBadInput, AShortDiskDatAndAMissingMessageFolder) {
  ServerSetup s;
  s.files["PIX/DISK.DAT"] = "7";
  ServerRig r(s);
  r.enter();
  EXPECT_STREQ(r.p.server.disk, "7");
  ServerRig q;
  std::filesystem::remove_all(q.h.dir() + "/MSG");
  q.enter();
  EXPECT_EQ(q.h.row(21).substr(1, 20), " EITHER: NO DISK IN ");
}

TEST(ServerBadInput, ADiskThatFillsUpTakesBackWhatItWrote) {
  ServerRig r;
  r.enter();
  r.log_on();
  // A message whose write stops part-way: no part of it stays.
  r.h.dos().add_fault(DosFault{.call = DosCall::kWrite, .err = ENOSPC, .partial = 10});
  EXPECT_NE(r.command("//WRITE A MESSAGE FOR A FULL DISK //END").find("WAS NOT SAVED TO DISK"), std::string::npos);
  EXPECT_FALSE(r.h.file_exists("MSG/AB1CD.A"));
  r.command("//EXIT");
  ASSERT_EQ(r.file("LOG/05-14-26").size(), 99u);
  // A log group whose write stops part-way: the day file keeps its whole
  // groups only and the group goes to the error folder.
  r.log_on("K9XYZ");
  r.h.dos().add_fault(DosFault{.call = DosCall::kWrite, .err = ENOSPC, .partial = 50});
  r.command("//EXIT");
  EXPECT_EQ(r.file("LOG/05-14-26").size(), 99u);
  EXPECT_EQ(r.file("ERR/05-14-26").substr(0, 7), "K9XYZ\r\n");
  EXPECT_EQ(r.h.row(25), "        DISK WRITE ERROR DURING LOGFILE --- FILE IN YOUR 'ON-ERROR' PATH        ");
}

TEST(ServerBadInput, LineNoiseAndEndlessLinesEndAsTheRulesSay) {
  ServerRig r;
  r.enter();
  // Noise while searching: no call-up in it, nothing sent.
  r.send(binary(3000, 2));
  r.drain();
  std::string noise_reply = r.heard();
  // (Noise that happens to hold the call-up text would get the welcome.)
  if (noise_reply.find("WELCOME") == std::string::npos) {
    EXPECT_EQ(noise_reply, "");
  }
  // 10,000 characters without a line end at each stage.
  r.send("MOXABC");
  r.drain();
  r.heard();
  r.send(std::string(10000, 'K'));
  r.drain();
  EXPECT_NE(r.heard().find("UNABLE TO VERIFY YOUR CALL"), std::string::npos);  // after 150 of them
  EXPECT_NE(r.log_on().find("LOGGED ON"), std::string::npos);
  r.send("\r\n//" + std::string(10000, 'Q'));  // (this takes 370 seconds)
  r.drain();
  std::string replies = r.heard();
  EXPECT_NE(replies.find("INVALID COMMAND"), std::string::npos);  // at 47 characters
  EXPECT_NE(replies.find("LOGGED OFF"), std::string::npos);       // no "//" in the rest: four minutes
  EXPECT_EQ(r.p.server.state, kServerSearching);
  EXPECT_NE(r.log_on().find("LOGGED ON"), std::string::npos);
  r.send("\r\n//WRITE " + binary(10000, 3));
  r.drain();
  EXPECT_LE(r.file("MSG/AB1CD.A").size(), 2042u);
  EXPECT_FALSE(r.keyed());
  EXPECT_EQ(r.unkeyed_codes, 0);
}

// Line noise (control characters included) in each phase of the log-on:
// after the welcome, after the line ends, in the call line. Each ends with
// the invalid-call text, the transmitter unkeyed, and the server searching.
TEST(ServerBadInput, NoiseInEachLogOnPhaseIsRefused) {
  std::mt19937 rng(9);
  for (const char* before : {"", "\r\n\r\n\r\n\r\n", "\r\n\r\n\r\n\r\nAB1CD "}) {
    ServerRig r;
    r.enter();
    r.send("MOXABC");
    r.drain();
    r.heard();
    std::string noise(400, '\0');
    for (char& c : noise) c = static_cast<char>(1 + rng() % 127);
    r.send(before + noise);
    r.drain();
    std::string reply = r.heard();
    EXPECT_NE(reply.find("UNABLE TO VERIFY YOUR CALL"), std::string::npos) << reply;
    EXPECT_EQ(reply.find("LOGGED ON"), std::string::npos);
    EXPECT_EQ(r.p.server.state, kServerSearching);
    EXPECT_FALSE(r.keyed());
    EXPECT_EQ(r.unkeyed_codes, 0);
  }
}

TEST(ServerBadInput, FiguresWhereLettersBelongAreNoCallUp) {
  ServerSetup s;
  s.baudot = true;
  s.speed = 45;
  ServerRig r(s);
  r.enter();
  // The call-up's letters sent in figures print as ".9/-?:".
  std::string figures = "\x1B" + encode_baudot("MOXABC").substr(1);
  r.h.receive_line(figures);
  r.drain();
  EXPECT_EQ(r.heard(), "");
  r.send("MOXABC");
  r.drain();
  EXPECT_NE(r.heard().find("WELCOME TO N0ZEP'\a"), std::string::npos);
}

TEST(ServerBadInput, ACallerWhoNeverLogsOffIsLoggedOffAfterFourMinutes) {
  ServerRig r;
  r.enter();
  r.log_on();
  r.command("//DISK");
  r.h.run_seconds(5 * 60);
  r.drain();
  EXPECT_NE(r.heard().find("LOGGED OFF"), std::string::npos);
  EXPECT_EQ(r.file("LOG/05-14-26").size(), 99u);
  EXPECT_FALSE(r.keyed());
}

}  // namespace
}  // namespace zt
