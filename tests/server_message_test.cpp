// Written messages left with //WRITE ... //END: where the text ends, the
// files they go to (the call sign and the first free letter), the replies,
// the limits and time-outs, and call signs that are no file names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "server/messages.h"
#include "tests/server_rig.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

// The saved reply for a message of n bytes.
std::string saved_reply(int n) {
  char size[16];
  std::snprintf(size, sizeof size, "%8d", n);
  return "\r\r\n\r\nAB1CD DE N0ZEP\r\n\nTHE MESSAGE WAS SAVED UNDER YOUR CALL --- " + std::string(size) +
         " BYTE\r\n\nDE N0ZEP\r\n\nNEXT?\r\n\r\r\n";
}

const char* const kNotSavedLine = "THE PROGRAM ENCOUNTERED A HARDWARE ERROR TRYING TO SAVE WRITE BUFFER";

// A message file: CR LF, a stamp, CR LF, the text, CR LF.
void expect_message(const std::string& file, const std::string& text) {
  std::regex form("\r\n \\d\\d/\\d\\d/\\d\\d  \\d\\d:\\d\\d:\\d\\d EST - \r\n");
  ASSERT_GE(file.size(), 30u);
  EXPECT_TRUE(std::regex_match(file.substr(0, 30), form)) << file;
  EXPECT_EQ(file.substr(30), text + "\r\n");
}

class ServerMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    r.enter();
    r.log_on();
  }
  ServerRig r;
};

TEST_F(ServerMessages, AMessageEndsAtTheFirstEndMarkAndGoesToTheCallsFirstFreeLetter) {
  std::string reply = r.command("//WRITE HELLO OM\r\nTNX FER QSO //END AND THEN SOME");
  std::string file = r.file("MSG/AB1CD.A");
  expect_message(file, " HELLO OM\r\nTNX FER QSO //END");
  EXPECT_EQ(reply, saved_reply(static_cast<int>(file.size())));
  EXPECT_EQ(r.h.row(20), " <<<<<<<<<<<<<<<< CHECK  USER_MSG ----- MESSAGE HAS BEEN SAVED >>>>>>>>>>>>>>>> ");

  r.command("//WRITE\r\nSECOND ONE//END");
  expect_message(r.file("MSG/AB1CD.B"), "SECOND ONE//END");  // the line end before it is skipped
  EXPECT_FALSE(r.keyed());
  EXPECT_EQ(r.unkeyed_codes, 0);
}

TEST_F(ServerMessages, TheTwentySeventhMessageIsNotSaved) {
  for (char c = 'A'; c <= 'Z'; ++c) std::ofstream(r.h.dir() + "/MSG/AB1CD." + c) << c;
  std::string reply = r.command("//WRITE ONE TOO MANY //END");
  EXPECT_NE(reply.find(kNotSavedLine), std::string::npos);
  EXPECT_NE(reply.find("SORRY - BUT YOUR MESSAGE WAS NOT SAVED TO DISK"), std::string::npos);
  EXPECT_EQ(r.file("MSG/AB1CD.Z"), "Z");
  EXPECT_EQ(std::distance(fs::directory_iterator(r.h.dir() + "/MSG"), fs::directory_iterator{}), 26);
}

TEST_F(ServerMessages, AnUnwritableMessageFolderGetsTheErrorReplyAndTheServerGoesOn) {
  // The folder is checked when the server starts; afterwards it becomes
  // one where nothing can be created (even by root).
  fs::remove_all(r.h.dir() + "/MSG");
  fs::create_directory_symlink("/sys/kernel", r.h.dir() + "/MSG");
  EXPECT_NE(r.command("//WRITE LOST //END").find(kNotSavedLine), std::string::npos);
  EXPECT_NE(r.command("//EXIT").find("LOGGED OFF"), std::string::npos);
}

// A message counts as saved once it is on the disk: a medium that fails
// the flush gets the caller the error reply, and no part of it is left.
TEST_F(ServerMessages, AMessageWhoseFlushFailsIsNotSaved) {
  r.h.dos().add_fault({.call = DosCall::kCommit, .err = EIO, .times = -1});
  EXPECT_NE(r.command("//WRITE LOST //END").find(kNotSavedLine), std::string::npos);
  r.h.dos().clear_faults();
  EXPECT_FALSE(fs::exists(r.h.dir() + "/MSG/AB1CD.A"));
  EXPECT_NE(r.command("//EXIT").find("LOGGED OFF"), std::string::npos);
}

TEST_F(ServerMessages, AMessageIsCutAt2040CharactersAndSaved) {
  std::string text(2100, 'Q');
  r.command("//WRITE " + text);
  std::string file = r.file("MSG/AB1CD.A");
  EXPECT_EQ(file.size(), 2042u);
  expect_message(file, " " + text.substr(0, 2040 - 31));
}

TEST_F(ServerMessages, FourMinutesAfterItBeganAMessageIsSavedAsItIs) {
  r.send("\r\n//WRITE NO END MARK");
  r.h.run_seconds(4 * 60 - 10);
  EXPECT_FALSE(r.h.file_exists("MSG/AB1CD.A"));
  r.h.run_seconds(20);
  r.drain();
  expect_message(r.file("MSG/AB1CD.A"), " NO END MARK");
  EXPECT_EQ(r.p.server.state, kServerLoggedOn);
}

TEST_F(ServerMessages, ACallerSilentAfterWriteIsLoggedOffAfterFourMinutes) {
  r.send("\r\n//WRITE");
  r.h.run_seconds(4 * 60 + 10);
  r.drain();
  EXPECT_NE(r.heard().find("LOGGED OFF"), std::string::npos);
  EXPECT_EQ(r.p.server.state, kServerSearching);
  EXPECT_FALSE(r.h.file_exists("MSG/AB1CD.A"));
  EXPECT_FALSE(r.keyed());
}

TEST_F(ServerMessages, FilesAndLinksUnderTheCallsNamesAreLeftAsTheyAre) {
  // An older file, a link to a file outside the folder, a link to nothing
  // (a file it names would be made outside) and a folder, under the
  // caller's first four letters.
  std::ofstream(r.h.dir() + "/MSG/AB1CD.A") << "OLD";
  std::ofstream(r.h.dir() + "/OUTSIDE.TXT") << "OUTSIDE";
  fs::create_symlink(r.h.dir() + "/OUTSIDE.TXT", r.h.dir() + "/MSG/AB1CD.B");
  fs::create_symlink(r.h.dir() + "/NOWHERE", r.h.dir() + "/MSG/ab1cd.c");
  fs::create_directory(r.h.dir() + "/MSG/AB1CD.D");
  r.command("//WRITE AFTER FOUR //END");
  expect_message(r.file("MSG/AB1CD.E"), " AFTER FOUR //END");
  EXPECT_EQ(r.file("MSG/AB1CD.A"), "OLD");
  EXPECT_EQ(r.file("OUTSIDE.TXT"), "OUTSIDE");
  EXPECT_FALSE(fs::exists(r.h.dir() + "/NOWHERE"));
  EXPECT_TRUE(fs::is_empty(r.h.dir() + "/MSG/AB1CD.D"));
}

// Returns every path below a folder.
std::set<std::string> tree(const std::string& dir) {
  std::set<std::string> paths;
  for (const auto& e : fs::recursive_directory_iterator(dir)) paths.insert(fs::relative(e.path(), dir).string());
  return paths;
}

TEST(ServerMessageFiles, OddCallSignsEachGiveOneFileInTheMessageFolder) {
  struct Case {
    const char* call;
    const char* file;
  };
  const Case cases[] = {
      {"W1AW/P", "W1AW_P.A"}, {"..\\X1", "___X1.A"},      {"../1", "___1.A"},    {"A1:B", "A1_B.A"},
      {"*1?", "_1_.A"},       {"1.", "1_.A"},             {"1\x7F", "1_.A"},     {"COM1", "COM1.A"},
      {"LPT1", "LPT1.A"},     {"k1abc-7", "K1ABC-7.A"},   {"AB1CDEFGH", "AB1CDEFGH.A"},
  };
  for (const Case& c : cases) {
    ServerRig r;
    r.enter();
    ASSERT_NE(r.log_on(c.call).find("LOGGED ON"), std::string::npos) << c.call;
    std::set<std::string> before = tree(r.h.dir());
    r.command("//WRITE ODD CALL //END");
    std::set<std::string> after = tree(r.h.dir());
    std::set<std::string> made;
    for (const std::string& path : after)
      if (!before.count(path)) made.insert(path);
    EXPECT_EQ(made, std::set<std::string>{std::string("MSG/") + c.file}) << c.call;
    expect_message(r.file(std::string("MSG/") + c.file), " ODD CALL //END");
    EXPECT_EQ(r.file("lpt1.out"), "") << c.call;
    r.command("//EXIT");
    EXPECT_EQ(r.file("LOG/05-14-26").substr(0, std::strlen(c.call) + 2), std::string(c.call) + "\r\n") << c.call;
  }
}

TEST(ServerMessageFiles, AMessageFolderThatIsALinkIsFollowed) {
  ServerRig r;
  fs::remove_all(r.h.dir() + "/MSG");
  fs::create_directory(r.h.dir() + "/ELSEWHERE");
  fs::create_directory_symlink(r.h.dir() + "/ELSEWHERE", r.h.dir() + "/MSG");
  r.enter();
  r.log_on();
  r.command("//WRITE THROUGH THE LINK //END");
  expect_message(r.file("ELSEWHERE/AB1CD.A"), " THROUGH THE LINK //END");
}

TEST(ServerMessageFiles, ACallSignIsOneFileNameInTheMessageFolder) {
  EXPECT_EQ(message_file_stem("W1AW/P"), "W1AW_P");
  EXPECT_EQ(message_file_stem("k1abc-7"), "K1ABC-7");
  EXPECT_EQ(message_file_stem("..\\..\\X1"), "______X1");
  EXPECT_EQ(message_file_stem("A1:*?<>|\""), "A1_______");

  ServerRig r;
  r.enter();
  r.log_on("W1AW/P");
  r.command("//WRITE PORTABLE //END");
  expect_message(r.file("MSG/W1AW_P.A"), " PORTABLE //END");
  EXPECT_FALSE(fs::exists(r.h.dir() + "/MSG/W1AW"));
  EXPECT_NE(r.command("//EXIT").find("LOGGED OFF"), std::string::npos);
  EXPECT_NE(r.file("LOG/05-14-26").find("W1AW/P\r\n"), std::string::npos);  // logged as received
}

}  // namespace
}  // namespace zt
