// Disk files and pictures end to end: the real program in tmux with its
// COM port on a pty; Baudot received on the pty saved with F4 and
// auto-saved (also through a kill -9, a SIGTERM and a closed window), a pix file loaded from the
// directory listing and sent with Shift-F3, a fill sent with Shift-F7.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/baudot_text.h"
#include "tests/tmux_session.h"

namespace zt {
namespace {

using Codes = std::vector<uint8_t>;

// The terminal unit's end of the COM port: a pty pair whose far side the
// program opens.
struct Line {
  int master = -1, slave = -1;
  char name[64] = {};
  Line() {
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) master = slave = -1;
    if (master >= 0) fcntl(master, F_SETFD, FD_CLOEXEC);
  }
  ~Line() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  // Sends text as a terminal unit sends it: Baudot codes.
  void send(const std::string& text) {
    std::string codes = encode_baudot(text);
    for (size_t at = 0; at < codes.size();) {
      ssize_t n = write(master, codes.data() + at, codes.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
  }
  // Returns the codes the program sends, until `count` have come or the
  // line has been quiet for `quiet_s` seconds.
  Codes read_codes(size_t count, double quiet_s = 3) {
    Codes out;
    auto quiet_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(quiet_s * 1000));
    while (out.size() < count && std::chrono::steady_clock::now() < quiet_until) {
      pollfd pfd{master, POLLIN, 0};
      if (poll(&pfd, 1, 100) <= 0) continue;
      uint8_t buf[256];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.insert(out.end(), buf, buf + n);
      quiet_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(quiet_s * 1000));
    }
    return out;
  }
};

// Waits until a file holds at least `size` bytes; returns its text.
std::string wait_for_file(const std::string& path, size_t size, double seconds = 20) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
  std::string text;
  while ((text = file_text(path)).size() < size && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return text;
}

class FilesEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_GE(line.master, 0);
  }
  // Starts the program on the pty at 300 baud (three Ctrl-B from 75).
  void start(const std::string& extra = "") {
    t.start("z", "sh -c 'echo $$ > " + dir.path + "/pid; exec " +
                     program_command(dir.path, std::string("--call N0CALL --com2 ") + line.name) + extra + "'");
    ASSERT_TRUE(t.wait_for("z", "RECV BUFF"));
    for (int i = 0; i < 3; ++i) t.keys("z", "C-b");
    ASSERT_TRUE(t.wait_for("z", "300 BAUD - BAUDOT"));
  }
  // Answers a prompt. The program starts with Caps Lock on, so what is
  // typed in lower case arrives in upper case.
  void answer(const std::string& prompt, const std::string& text) {
    ASSERT_TRUE(t.wait_for("z", prompt)) << t.screen("z");
    t.literal("z", text);
    t.keys("z", "Enter");
  }
  std::string path(const std::string& name) const { return dir.path + "/" + name; }
  // The program's process (0 before start() has run it).
  pid_t program_pid() const {
    pid_t pid = 0;
    std::ifstream(path("pid")) >> pid;
    return pid;
  }
  // Waits until the screen no longer shows a text.
  bool wait_gone(const std::string& text, double seconds = 10) {
    for (int i = 0; i < seconds * 10; ++i) {
      if (t.screen("z").find(text) == std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // Opens an auto-save file and waits until it is open (the prompt gone).
  void auto_save(const std::string& name) {
    t.keys("z", "C-F9");
    answer("AUTO_SAVE DISK FILESPEC:", name);
    ASSERT_TRUE(wait_gone("AUTO_SAVE DISK FILESPEC:"));
  }

  TempDir dir;
  Line line;
  TmuxSession t;
};

// Lines of received text: "LINE nn THE QUICK BROWN FOX ..." with CR LF.
std::string received_lines(int first, int count) {
  std::string s;
  for (int i = first; i < first + count; ++i)
    s += "LINE " + std::to_string(100 + i) + " THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\r\n";
  return s;
}

TEST_F(FilesEndToEnd, ReceivedTextIsSavedAndAutoSavedExactly) {
  start();
  std::string first = "RYRY DE N0CALL\r\n";
  line.send(first);
  ASSERT_TRUE(t.wait_for("z", "RECV BUFF:     16"));
  t.keys("z", "F4");
  answer("BUFFER TO DISK FILESPEC:", "saved.txt");
  EXPECT_EQ(wait_for_file(path("SAVED.TXT"), first.size()), first);

  // The auto-save file grows in blocks of 512 while text arrives, and holds
  // it all after Alt-F9.
  auto_save("auto.txt");
  std::string text = received_lines(0, 12);  // 12 x 52 characters
  line.send(text);
  EXPECT_EQ(wait_for_file(path("AUTO.TXT"), 512), text.substr(0, 512));
  t.keys("z", "M-F9");
  EXPECT_EQ(wait_for_file(path("AUTO.TXT"), text.size()), text);

  // Killed while auto-saving: the file is exactly the start of what came,
  // short of at most 511 characters.
  auto_save("killed.txt");
  std::string more = received_lines(20, 25);  // 1,300 characters
  line.send(more);
  ASSERT_EQ(wait_for_file(path("KILLED.TXT"), 1024).size(), 1024u);
  ASSERT_TRUE(t.wait_for("z", "LINE 144"));
  const pid_t pid = program_pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  std::string kept = file_text(path("KILLED.TXT"));
  EXPECT_EQ(kept, more.substr(0, 1024));
  EXPECT_LE(more.size() - kept.size(), 511u);
}

// Ended by SIGTERM (a kill, a shutdown) or by SIGHUP (its terminal window
// closed): the program leaves as at Ctrl-O Y, so the auto-save file holds
// everything that came, the part-filled last block included.
class FilesEndToEndSignal : public FilesEndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(FilesEndToEndSignal, TheAutoSaveFileKeepsItsLastBlock) {
  start();
  auto_save("signal.txt");
  std::string text = received_lines(0, 14);  // 728 characters: a block and 216 more
  line.send(text);
  ASSERT_EQ(wait_for_file(path("SIGNAL.TXT"), 512).size(), 512u);
  ASSERT_TRUE(t.wait_for("z", "LINE 113"));
  const pid_t pid = program_pid();
  ASSERT_GT(pid, 0);
  if (GetParam() == SIGHUP) t.run("kill-window -t zt:z");  // the terminal goes away
  else ASSERT_EQ(kill(pid, SIGTERM), 0);
  // Ended: gone, or a zombie that tmux has not reaped yet.
  auto ended = [pid] {
    std::string stat = file_text("/proc/" + std::to_string(pid) + "/stat");
    size_t paren = stat.rfind(')');
    return paren == std::string::npos || stat.compare(paren, 3, ") Z") == 0;
  };
  for (int i = 0; i < 100 && !ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(ended());
  EXPECT_EQ(file_text(path("SIGNAL.TXT")), text);
}

INSTANTIATE_TEST_SUITE_P(Signals, FilesEndToEndSignal, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return std::string(i.param == SIGTERM ? "Term" : "WindowClosed");
                         });

TEST_F(FilesEndToEnd, APixFromTheListingAndAFillGoOutFramedOnTheLine) {
  std::ofstream(path("SHIP.PIX"), std::ios::binary) << "SHIP\r\nAA\r\nBB\r\nCC\r\n";
  start();
  // Loaded with F3 from the directory listing of the start folder.
  t.keys("z", "F5");
  ASSERT_TRUE(t.wait_for("z", "SELECT EDIT/VIEW MODE"));
  t.keys("z", "d");
  answer("INPUT DIRECTORY PATH:", ".");
  ASSERT_TRUE(t.wait_for("z", "SHIP     PIX      18")) << t.screen("z");
  t.keys("z", "F3");
  answer("LOAD XBUFF-PIX-FILESPEC:", "ship.pix");
  ASSERT_TRUE(t.wait_for("z", "PIX BUFF: SHIP.PIX"));
  t.keys("z", "Escape");
  ASSERT_TRUE(t.wait_for("z", "SELECT EDIT/VIEW MODE"));
  t.keys("z", "Escape");
  ASSERT_TRUE(t.wait_for("z", "1:INFO 2:RX"));

  // The fill's lines 3 and 4 (BB, CC).
  t.keys("z", "F7");
  answer("INPUT FILL START LINE:", "3");
  answer("INPUT FILL END LINE:", "4");
  ASSERT_TRUE(t.wait_for("z", "IS THIS INPUT CORRECT?"));
  t.keys("z", "y");
  ASSERT_TRUE(t.wait_for("z", "* FILL S:   3 E:   4"));

  t.keys("z", "C-t");
  ASSERT_TRUE(t.wait_for("z", "TRANSMIT  TYPE  MODE"));
  const Codes newline = {0x08, 0x08, 0x02, 0x1F};
  ASSERT_EQ(line.read_codes(4), newline);
  t.keys("z", "S-F3");
  Codes blanks(50, 0x00);
  Codes picture = {0x05, 0x14, 0x06, 0x16, 0x08, 0x02,        // SHIP CR LF
                   0x1F, 0x03, 0x03, 0x08, 0x02,              // LTRS AA CR LF
                   0x1F, 0x19, 0x19, 0x08, 0x02,              // LTRS BB CR LF
                   0x1F, 0x0E, 0x0E, 0x08, 0x02};             // LTRS CC CR LF
  Codes whole;
  for (const Codes& c : {blanks, newline, picture, blanks, newline}) whole.insert(whole.end(), c.begin(), c.end());
  EXPECT_EQ(line.read_codes(whole.size()), whole);

  t.keys("z", "S-F7");
  EXPECT_EQ(decode_baudot(line.read_codes(30)),  // 30 codes with the shifts
            "\r\r\n" "\r\n\n\n\n\n" "BB\r\nCC\r\n" "\r\n\n\n\n\n" "\r\r\n");
  t.keys("z", "F2");
  t.keys("z", "F2");
  EXPECT_TRUE(t.wait_for("z", "RECEIVE MODE"));
}

}  // namespace
}  // namespace zt
