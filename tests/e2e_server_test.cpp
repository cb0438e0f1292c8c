// The picture server end to end: two programs on one air channel, one left
// in VANT PIX mode with its folders and RTYCONFG.DAT prepared, the other
// operated in type mode as a distant caller: call-up, log-on, //LIST, a
// picture by //READ#, a written message, //EXIT, and the files on disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "tests/server_rig.h"
#include "tests/tmux_session.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

const std::string kPix =
    "      ZEPHTRON TEST PIX NR 12\r\n"
    "    (-----)        (-----)\r\n"
    "    ( O O )   ::   ( 0 0 )\r\n"
    "     ( - )  //..//  ( - )\r\n"
    "   ...... 73 - BEST ......\r\n";

// (Baudot's characters only: capitals, figures, blanks, line ends.)

// Baudot at 9,600 baud, a speed the settings file holds though the speed
// key never reaches it: the replies' texts (the command list alone is some
// 3,600 codes) then go out in seconds rather than minutes, and the run is
// the server's own waits; the harness tests time the server at the real
// speeds. The server's folders are relative to its start directory.
ServerSetup station(bool server) {
  ServerSetup s;
  s.baudot = true;
  s.speed = 9600;
  s.pix = s.log = s.msg = s.err = "";
  s.files.clear();
  if (server) {
    s.pix = "PIX\\";
    s.log = "LOG\\";
    s.msg = "MSG\\";
    s.err = "ERR\\";
    s.callup = "E2E";
    s.logoff = "73 ES GUD DX";
    s.files = {{"PIX/DISK.DAT", "DISK 1 OF 1"}, {"PIX/12.PIX", kPix}, {"PIX/DIR.PIX", "12 TEST PIX\r\n"}};
  }
  return s;
}

class ServerEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
  // Waits until the server has answered: its status row (23) is blank again
  // after showing a status.
  bool server_done(TmuxSession& t, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    bool busy = false;
    while (std::chrono::steady_clock::now() < until) {
      bool blank = t.row("a", 23).find_first_not_of(' ') == std::string::npos;
      if (busy && blank) return true;
      busy = busy || !blank;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // The caller types a line in type mode and goes back to receive.
  void caller_sends(TmuxSession& t, const std::string& keys_before, const std::string& text) {
    t.keys("b", "C-t");
    ASSERT_TRUE(t.wait_for("b", "TRANSMIT  TYPE  MODE"));
    if (!keys_before.empty()) t.keys("b", keys_before);
    t.literal("b", text);
    t.keys("b", "Enter C-e");
    ASSERT_TRUE(t.wait_for("b", "RECEIVE MODE", 30));
  }
};

TEST_F(ServerEndToEnd, ACallerLogsOnListsReadsWritesAndLogsOff) {
  TempDir a, b;
  lay_out_server(a.path, station(true));
  lay_out_server(b.path, station(false));
  TmuxSession t;
  std::string channel = "air:vpix" + std::to_string(getpid());
  t.start("a", program_command(a.path, "--call N0AAA --com2 " + channel));
  t.start("b", program_command(b.path, "--call B0BBB --com2 " + channel));
  ASSERT_TRUE(t.wait_for("a", "RECV BUFF"));
  ASSERT_TRUE(t.wait_for("b", "RECV BUFF"));
  t.keys("a", "F10 F10 F10");
  ASSERT_TRUE(t.wait_for("a", "IN VANT_PIX MODE")) << t.screen("a");

  caller_sends(t, "", "QRZ MOXE2E DE B0BBB");
  ASSERT_TRUE(server_done(t, 60)) << t.screen("a");
  ASSERT_TRUE(t.wait_for("b", "THE FORM: (4CR/LF'S)URCALL")) << t.screen("b");
  caller_sends(t, "Enter Enter Enter Enter", "B0BBB B0BBB B0BBB");
  ASSERT_TRUE(server_done(t, 60)) << t.screen("a");
  ASSERT_TRUE(t.wait_for("a", "CURRENT SYSTEM USER:  B0BBB")) << t.screen("a");

  caller_sends(t, "Enter", "//LIST");
  ASSERT_TRUE(server_done(t, 240)) << t.screen("a");
  caller_sends(t, "Enter", "//READ#12");
  ASSERT_TRUE(server_done(t, 60)) << t.screen("a");
  caller_sends(t, "Enter", "//WRITE HELLO FROM B0BBB //END");
  ASSERT_TRUE(server_done(t, 60)) << t.screen("a");
  ASSERT_TRUE(t.wait_for("a", "MESSAGE HAS BEEN SAVED"));
  caller_sends(t, "Enter", "//EXIT");
  ASSERT_TRUE(server_done(t, 60)) << t.screen("a");
  ASSERT_TRUE(t.wait_for("b", "SYSTEM CALL-UP:  MOXE2E", 10)) << t.screen("b");

  // The caller saves what it received.
  t.keys("b", "F4");
  ASSERT_TRUE(t.wait_for("b", "BUFFER TO DISK FILESPEC:"));
  t.literal("b", "recv.txt");  // Caps Lock is on: it arrives in capitals
  t.keys("b", "Enter");
  for (int i = 0; i < 50 && !fs::exists(b.path + "/RECV.TXT"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::string heard = file_text(b.path + "/RECV.TXT");

  EXPECT_NE(heard.find("N0AAA'S VANT-PIX COMMAND LIST"), std::string::npos) << heard;
  EXPECT_NE(heard.find("MOST IMPORTANT: HAVE FUN!!!!!!"), std::string::npos);
  // The picture, exactly, between the line ends around it (the receive
  // path keeps one CR in a row of line ends) and before the closing text.
  EXPECT_NE(heard.find("\n" + kPix + "\n\n\nNNNN\r\n-VANT PIX MODE-"), std::string::npos) << heard;

  std::smatch on, off;
  const std::string stamp = "( \\d\\d/\\d\\d/\\d\\d  \\d\\d:\\d\\d:\\d\\d EST - )";
  ASSERT_TRUE(std::regex_search(heard, on, std::regex("LOGGED ON " + stamp + "B0BBB DE N0AAA")));
  ASSERT_TRUE(std::regex_search(heard, off, std::regex("LOGGED OFF " + stamp + "B0BBB DE N0AAA")));
  EXPECT_NE(heard.find("73 ES GUD DX\r\nBYE BYE"), std::string::npos);

  // The message file and the day's log, byte for byte.
  std::string message = file_text(a.path + "/MSG/B0BBB.A");
  EXPECT_TRUE(std::regex_match(message, std::regex("\r\n" + stamp + "\r\n HELLO FROM B0BBB //END\r\n"))) << message;
  auto record = [](const std::string& text, size_t width) {
    std::string r = text + '\0';
    r.resize(width, ' ');
    return std::regex_replace(r, std::regex("\n"), "\r\n");
  };
  std::string on_stamp = on[1].str();
  std::string day = on_stamp.substr(1, 2) + "-" + on_stamp.substr(4, 2) + "-" + on_stamp.substr(7, 2);
  EXPECT_EQ(file_text(a.path + "/LOG/" + day),
            record("B0BBB\n", 15) + record(on_stamp + "LOG ON\n", 40) + record(off[1].str() + "LOG OFF\n\n", 40));
  EXPECT_EQ(std::distance(fs::directory_iterator(a.path + "/LOG"), fs::directory_iterator{}), 1);
}

}  // namespace
}  // namespace zt
