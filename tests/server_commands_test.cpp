// The picture server's commands on a whole program: how a command line is
// read and matched, each reply decoded from the sent codes with its
// placeholders filled, the size estimate, the help texts and the command
// list, //SYSTEM and the four-minute time-out.
#include <gtest/gtest.h>

#include <string>

#include "server/replies.h"
#include "tests/screen_rows.h"
#include "tests/server_rig.h"

namespace zt {
namespace {

const std::string kNl = "\r\r\n";  // the newline sequence around each prepared text
const std::string kHead = kNl + "\r\nAB1CD DE N0ZEP\r\n";
const std::string kNext = "\r\n\nDE N0ZEP\r\n\nNEXT?\r\n" + kNl;

std::string not_found(const std::string& command) {
  return kHead + "\nRECEIVED '" + command +
         "'\r\nFILE NOT FOUND - TRY COMMAND AGAIN\r\n\n"
         "IF COMMAND AND PIX NUMBER ARE CORRECT - RUN  //DISK - THE SYSTEM\r\n"
         "MAY BE USING A DIFFERENT DISK THAN EXPECTED.\r\n\nAB1CD DE N0ZEP\r\n\nNEXT?\r\n" +
         kNl;
}

std::string invalid(const std::string& command) {
  return kHead + "\nRECEIVED '" + command + "'\r\nINVALID COMMAND - TRY AGAIN" + kNext;
}

ServerSetup with_pix() {
  ServerSetup s;
  s.files["PIX/12.PIX"] = std::string(5500, 'X');
  s.files["PIX/0012.PIX"] = std::string(999, 'Y');
  s.files["RTYCONFG.BAK"] = "NOT FOR CALLERS";
  s.files["PIX/DIR.PIX"] = "12 0012\r\n";
  return s;
}

class ServerCommands : public ::testing::Test {
 protected:
  explicit ServerCommands(ServerSetup s = with_pix()) : r(std::move(s)) {
    r.enter();
    r.log_on();
  }
  ServerRig r;
};

TEST_F(ServerCommands, RepliesWithTheirPlaceholdersFilled) {
  struct Case {
    const char* command;
    std::string reply;
  };
  const Case cases[] = {
      {"//DISK", kHead + "\nDISK NR/S IN PIX XMIT DRIVE: DISK NR 7\r\n" + kNext},
      {"//SIZE#12", kHead + "\nDISKFILE: #12  -::- SIZE:     5500 BYTE\r\n"
                            "APPROXIMATE RUN TIME AT 100 WPM BAUDOT:       11 MINUTES" + kNext},
      {"//SIZE# 0012 PLS", kHead + "\nDISKFILE: #0012 PLS  -::- SIZE:      999 BYTE\r\n"
                                   "APPROXIMATE RUN TIME AT 100 WPM BAUDOT:        4 MINUTES" + kNext},
      {"//SIZE#99", not_found("//SIZE#99")},
      {"//SIZE?12", invalid("//SIZE?12")},
      {"DE AB1CD //FILE K", kHead + "\nXMIT BUFFER IS EMPTY - YOU MUST USE EITHER //READ#NMBR -OR- //LOAD#NMBR\r\n"
                                    "COMMAND TO LOAD THE XMIT BUFFER, BEFORE USING //FILL OR //FILE MODE" + kNext},
      {"//END", kHead + "\nTHE //WRITE COMMAND WAS -NOT- DETECTED\r\n"
                        "SORRY - BUT YOUR MESSAGE WAS NOT SAVED TO DISK" + kNext},
      {"//QSL PSE", invalid("//QSL PSE")},
  };
  for (const Case& c : cases) {
    std::string command = c.command;
    // The command is read from its "//": text before it is not part of it.
    size_t at = command.find("//");
    EXPECT_EQ(r.command(command), c.reply) << c.command;
    EXPECT_STREQ(r.p.server.command, command.substr(at).c_str());
    EXPECT_FALSE(r.keyed());
  }
  EXPECT_EQ(r.unkeyed_codes, 0);
}

// A line holding two keywords is the command matched first in the order
// //END, //HELP//, //HELP, //DIR, //EXIT, //FILL//, //LIST, //READ, //LOAD,
// //SIZE#, //FILE, //DISK, //SYSTEM.
TEST_F(ServerCommands, TheFirstKeywordInTheMatchOrderWins) {
  struct Case {
    const char* command;
    const char* reply_holds;
  };
  const Case cases[] = {
      {"//END//HELP", "THE //WRITE COMMAND WAS -NOT- DETECTED"},
      {"//HELP//EXIT", "//EXIT - LOGS YOU OFF SYSTEM"},  // help, not a log-off
      {"//DISK //HELP", "//HELP - SENDS INFO FOR //HELP//COMMAND"},
      {"//SYSTEM//DIR", "12 0012\r\n"},
      {"//LOAD#12 //LIST", "'S VANT-PIX COMMAND LIST"},
      {"//SYSTEM //SIZE#12 //DISK", "SIZE:     5500 BYTE"},
      {"//SYSTEM //FILE", "XMIT BUFFER IS EMPTY"},
      {"//SIZE?12 //DISK", "DISK NR/S IN PIX XMIT DRIVE: DISK NR 7"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(r.command(c.command).find(c.reply_holds), std::string::npos) << c.command;
    EXPECT_EQ(r.p.server.state, kServerLoggedOn) << c.command;
  }
}

// Row 23 shows each reply's status text while it is sent.
TEST_F(ServerCommands, EachReplyShowsItsStatusOnRow23) {
  struct Case {
    const char* sent;
    const char* status;
  };
  const Case cases[] = {
      {"\r\n//END\r\n", "SENDING: //END - ERROR MESSAGE"},
      {"\r\n//QRM\r\n", " SENDING INVALID CMD  MESSAGE "},
      {"\r\n//FILE\r\n", "  SENDING:   XMIT BUFF EMPTY  "},
      {"\r\n//FILL//1 1 1//2 2 2\r\n", "  SENDING FILL ERROR MESSAGE  "},
      {"\r\n//LOAD#99\r\n", " SENDING ERROR - READ MESSAGE "},
      {"\r\n//LOAD#12\r\n", "SENDING: DISKFILE LOAD MESSAGE"},
      {"\r\n//FILE\r\n", " SENDING:  XMIT BUFF FILENAME "},
      {"\r\n//FILL//9 9 9//1 1 1\r\n", " SENDING: FILL LINE ERROR MSG "},
      {"\r\n//FILL//1 1 1//1 1 1\r\n", " SENDING BUFFER FILL  MESSAGE "},
      {"\r\n//READ#0012\r\n", "SENDING: DISKFILE READ MESSAGE"},
      {"\r\n//SIZE#12\r\n", "SENDING: DISKFILE SIZE MESSAGE"},
      {"\r\n//DIR\r\n", "SENDING DIRECTORY LIST MESSAGE"},
      {"\r\n//DISK\r\n", " SENDING:  DISK IN DRIVE INFO "},
      {"\r\n//LIST\r\n", " SENDING COMMAND LIST MESSAGE "},
      {"\r\n//HELP//READ\r\n", " SENDING: HELP -WITH- MESSAGE "},
      {"\r\n//HELP\r\n", "SENDING HELP -WITHOUT- MESSAGE"},
      {"\r\n//SYSTEM\r\n", "  SENDING SYSTEM INFORMATION  "},
      {"\r\n//WRITE", " PROGRAM IN WRITE BUFFER LOOP "},
      {"HELLO//END", " SENDING: WRITE MSG WAS SAVED "},
      {"\r\n//EXIT\r\n", " SENDING EXIT VANTPIX MESSAGE "},
  };
  for (const Case& c : cases) {
    r.send(c.sent);
    r.h.run_ticks(9);  // within the reply's first wait
    EXPECT_EQ(r.h.row(23), at(25, c.status)) << c.sent;
    if (std::string(c.sent) != "\r\n//WRITE") r.drain();
  }
  EXPECT_EQ(r.h.row(23), std::string(80, ' '));
  // A message that cannot be saved.
  r.log_on();
  for (char c = 'A'; c <= 'Z'; ++c) std::ofstream(r.h.dir() + "/MSG/AB1CD." + c) << c;
  r.send("\r\n//WRITE NO ROOM//END");
  r.h.run_ticks(9);
  EXPECT_EQ(r.h.row(23), at(25, " SENDING: WRITE ERROR MESSAGE "));
}

TEST(ServerSizeEstimate, TwoMinutesAThousandBytesAndTheRestRounded) {
  struct Case {
    unsigned long size;
    int minutes;
  };
  for (Case c : {Case{5500, 11}, Case{999, 4}, Case{0, 4}, Case{1000, 2}, Case{1300, 2}, Case{1301, 3},
                 Case{1700, 3}, Case{1701, 4}, Case{12345, 25}})
    EXPECT_EQ(sending_minutes(c.size), c.minutes) << c.size;
}

TEST_F(ServerCommands, ALongLineIsMatchedAsFarAsItWasRead) {
  std::string line = "//" + std::string(45, 'Q') + "//LIST";
  EXPECT_EQ(r.command(line), invalid(line.substr(0, 47)));
  // The rest of the line came while the reply went out and was dropped.
  EXPECT_EQ(r.command("//DISK").substr(0, kHead.size() + 30), kHead + "\nDISK NR/S IN PIX XMIT DRIVE: ");
}

TEST_F(ServerCommands, HelpForOneCommandAndForHelpItself) {
  std::string read = r.command("//HELP//READ");
  EXPECT_EQ(read, kHead + kNl + kNl +
                      "//READ?NMBR - OR\r\n//READ#NMBR - TRANSMITS THE DISK FILE OF THAT 'NUMBER'\r\n"
                      "(2CR/LF'S)//READ#123(CR/LF)" + kNl + kNl +
                      " YOU MUST INPUT A LEADING ZERO IF THE DIRECTORY INCLUDES A LEADING ZERO" + kNl + kNl +
                      "TO RECEIVE -ALL- OF THE VANT-PIX COMMANDS & NOTES.\r\nENTER: (2CR/LF'S)//LIST(CR/LF)" +
                      kNl + kNl + "\r\nAB1CD DE N0ZEP" + kNl);
  EXPECT_EQ(r.command("//HELP").find("//HELP//COMMAND - SENDS INFO REGARDING REQUESTED 'COMMAND' - ANY VALID"),
            kHead.size() + 2 * kNl.size());
  EXPECT_NE(r.command("//HELP//XYZ").find("//HELP - SENDS INFO FOR //HELP//COMMAND"), std::string::npos);
  // //HELP//WRITE is help, not a message.
  std::string write = r.command("//HELP//WRITE");
  EXPECT_NE(write.find("//WRITE(CR/LF)SHORT MESSAGE (2K MAX OR 4 MINUTES) //END - WRITES A SHORT"),
            std::string::npos);
  EXPECT_EQ(write.find("THE MESSAGE WAS SAVED"), std::string::npos);
  EXPECT_FALSE(r.h.file_exists("MSG/AB1CD.A"));
  EXPECT_NE(r.command("//DISK").find("DISK NR 7"), std::string::npos);
}

TEST_F(ServerCommands, TheCommandListHasEveryHelpTextInOrderWithoutPausesBetween) {
  std::string list = r.command("//LIST");
  std::string head = kHead + "\nN0ZEP'S VANT-PIX COMMAND LIST" + kNl + kNl;
  EXPECT_EQ(list.substr(0, head.size()), head);
  size_t at = 0;
  for (const char* first : {"//SYSTEM - ", "//LIST - ", "//HELP//COMMAND - ", "//DIR - ", "//READ?NMBR",
                            "//LOAD?NMBR", "//SIZE?NMBR", " YOU MUST INPUT A LEADING ZERO", "//FILE - ",
                            "//DISK - ", "//FILL//START", "//WRITE(CR/LF)", "//EXIT - ",
                            "IMPORTANT NOTE: AFTER A //READ# OR //LOAD# COMMAND - THAT FILE REMAINS"}) {
    size_t next = list.find(first, at);
    ASSERT_NE(next, std::string::npos) << first;
    at = next;
  }
  EXPECT_NE(list.find("4 MINUTES", at), std::string::npos);
  EXPECT_EQ(list.substr(list.size() - 60), "MOST IMPORTANT: HAVE FUN!!!!!!\r\n\nAB1CD DE N0ZEP\r\n\nNEXT?\r\n" + kNl);
  // No line of the list is wider than a teleprinter's 72 characters... and
  // one: the first lines quoted as they are.
  for (size_t a = 0, b; (b = list.find('\n', a)) != std::string::npos; a = b + 1) EXPECT_LE(b - a, 74u);
  // Without the sending pauses, the texts follow each other with no gap
  // longer than a couple of character times.
  auto sent = r.h.serial().sent();
  int64_t longest = 0;
  for (size_t i = sent.size() - list.size() + 1; i < sent.size(); ++i)
    longest = std::max(longest, sent[i].at_us - sent[i - 1].at_us);
  EXPECT_LT(longest, 200000);
}

TEST_F(ServerCommands, SystemSendsVpsystemDatWithBit7ClearedUpToCtrlZ) {
  std::ofstream(r.h.dir() + "/VPSYSTEM.DAT", std::ios::binary)
      << "RIG: TS-520\r\nHOURS 0000-2359\xC1\x1A" << "NOT SENT";
  std::string reply = r.command("//SYSTEM");
  EXPECT_EQ(reply, kHead + kNl + "\r\nRIG: TS-520\r\nHOURS 0000-2359A" + kNl +
                       "\r\nZEPHTRON RTTY TERMINAL VER 1.2A - VANT PIX SERVER\r\n\nAB1CD DE N0ZEP\r\n\nNEXT?\r\n" +
                       kNl);
  std::filesystem::remove(r.h.dir() + "/VPSYSTEM.DAT");
  EXPECT_EQ(r.command("//SYSTEM"), kHead + kNl + kNl +
                                       "\r\nZEPHTRON RTTY TERMINAL VER 1.2A - VANT PIX SERVER\r\n\nAB1CD DE N0ZEP"
                                       "\r\n\nNEXT?\r\n" + kNl);
}

TEST_F(ServerCommands, FourMinutesWithoutACompleteCommandLogTheCallerOff) {
  r.send("\r\n//LIS");  // and then silence
  r.h.run_seconds(4 * 60 - 5);
  EXPECT_EQ(r.heard(), "");
  r.h.run_seconds(10);
  r.drain();
  EXPECT_NE(r.heard().find("LOGGED OFF"), std::string::npos);
  EXPECT_EQ(r.p.server.state, kServerSearching);
  EXPECT_EQ(r.file("LOG/05-14-26").substr(0, 7), "AB1CD\r\n");
  EXPECT_FALSE(r.keyed());
}

TEST(ServerCommandsBaudot, ACommandInFiguresIsReadAndAnsweredInBaudot) {
  ServerSetup s;
  s.baudot = true;
  s.speed = 45;
  ServerRig r(s);
  r.enter();
  EXPECT_NE(r.log_on("AB1CD").find("LOGGED ON "), std::string::npos);
  EXPECT_EQ(r.command("//DISK"), kHead + "\nDISK NR/S IN PIX XMIT DRIVE: DISK NR 7\r\n" + kNext);
  // Baudot sends 0x05 (a bell in figures) after each apostrophe.
  EXPECT_EQ(r.command("//SIZE?12"), kHead + "\nRECEIVED '\a//SIZE?12'\a\r\nINVALID COMMAND - TRY AGAIN" + kNext);
}

// A whole session at 45 baud, the real speed of a Baudot station: a
// picture that takes longer than nine minutes gets the Morse
// identification between two of its lines (the transmitter kept keyed),
// and arrives whole; a fill, a message and the log-off follow, and the
// log holds the session.
TEST(ServerCommandsBaudot, AWholeSessionAt45BaudWithTheIdentificationInAPicture) {
  ServerSetup s;
  s.baudot = true;
  s.speed = 45;
  std::string pix;
  for (int i = 10; i < 80; ++i) pix += "LINE " + std::to_string(i) + " OF A PICTURE THAT TAKES MORE THAN NINE MINUTES\r\n";
  s.files["PIX/12.PIX"] = pix;
  ServerRig r(s);
  r.enter();
  EXPECT_NE(r.log_on("AB1CD").find("LOGGED ON "), std::string::npos);

  int64_t asked = r.h.now();
  r.send("\r\n//READ#12\r\n");
  // Until the line has been quiet for longer than the identification's
  // own silence (two five-second waits around the Morse).
  bool banner = false;
  for (int i = 0; i < 20 * 60 && (i < 60 || r.h.now() - r.h.serial().sent().back().at_us < 30000000); ++i) {
    r.h.run_seconds(1);
    banner = banner || r.h.row(25).find("SENDING  CW ID") != std::string::npos;
  }
  std::string reply = r.heard();
  EXPECT_NE(reply.find(kHead + kNl + kNl + pix + kNl + kNl + "\r\nNNNN\r\n-VANT PIX MODE-"), std::string::npos);
  EXPECT_TRUE(banner);
  EXPECT_EQ(r.h.row(25), std::string(80, ' '));
  // The identification: DTR keyed in Morse nine minutes after the reply
  // keyed the transmitter, at the end of the line then sent and five
  // seconds' wait, while RTS stays up.
  int64_t keyed_at = 0, first_dtr = 0;
  int dtr_changes = 0;
  for (const auto& m : r.h.serial().modem_changes()) {
    if (m.at_us < asked) continue;
    if (!keyed_at && (m.mcr & kMcrRts)) keyed_at = m.at_us;
    if (keyed_at && (m.mcr & kMcrDtr)) {
      if (!first_dtr) first_dtr = m.at_us;
      ++dtr_changes;
      EXPECT_TRUE(m.mcr & kMcrRts);
    }
  }
  EXPECT_GT(dtr_changes, 0);
  double minutes = (first_dtr - keyed_at) / 60e6;
  EXPECT_GE(minutes, 9.0);
  EXPECT_LE(minutes, 9.0 + (10 + 5 + 1) / 60.0);  // a line (10 s), the wait and a second

  std::string fill = r.command("//FILL//1 1 1//2 2 2");
  EXPECT_NE(fill.find("FILL LINES 1 THRU 2\r\n\n" + kNl + kNl + "\r\n\n\n\n\n" + pix.substr(0, pix.find("LINE 12")) +
                      "\r\n\n\n\n\n" + kNl),
            std::string::npos)
      << fill;
  EXPECT_NE(r.command("//WRITE\r\nHELLO AT 45 BAUD//END").find("THE MESSAGE WAS SAVED"), std::string::npos);
  EXPECT_EQ(r.file("MSG/AB1CD.A").substr(30), "HELLO AT 45 BAUD//END\r\n");
  EXPECT_NE(r.command("//EXIT").find("LOGGED OFF "), std::string::npos);
  EXPECT_EQ(r.file("LOG/05-14-26").size(), 99u);
  EXPECT_FALSE(r.keyed());
  EXPECT_EQ(r.unkeyed_codes, 0);
}

}  // namespace
}  // namespace zt
