// The real program in tmux: its COM port on one end of a pty pair, keys sent
// with send-keys, a clean way out; and two programs on one air channel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sys/wait.h>

#include "tests/process_cpu.h"
#include "tests/pty_run.h"
#include "tests/terminal_restored.h"
#include "tests/tmux_session.h"

namespace zt {
namespace {


std::string channel_name(const char* what) { return std::string(what) + std::to_string(getpid()); }


class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(EndToEnd, BaudotFromAPtyAppearsAndKeysChangeSpeedAndCode) {
  TempDir dir;
  int master = -1, slave = -1;
  char name[64];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  TmuxSession t;
  t.start("z", program_command(dir.path, std::string("--call N0CALL --com2 ") + name));
  ASSERT_TRUE(t.wait_for("z", "RECV BUFF"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // LTRS R Y R Y space D E space N 0 ... : "RYRY DE N0CALL" then CR LF.
  const unsigned char codes[] = {0x1F, 0x0A, 0x15, 0x0A, 0x15, 0x04, 0x09, 0x01, 0x04, 0x0C, 0x1B, 0x16,
                                 0x1F, 0x0E, 0x03, 0x12, 0x12, 0x08, 0x02};
  ASSERT_EQ(write(master, codes, sizeof codes), static_cast<ssize_t>(sizeof codes));
  EXPECT_TRUE(t.wait_for("z", "RYRY DE N0CALL"));
  // 14 printable characters plus CR and LF stored.
  EXPECT_TRUE(t.wait_for("z", "RECV BUFF:     16"));
  t.keys("z", "C-b");
  EXPECT_TRUE(t.wait_for("z", "110 BAUD - BAUDOT"));
  t.keys("z", "C-v");
  EXPECT_TRUE(t.wait_for("z", "110 BAUD - ASCII8"));
  t.stop();  // the program ends before its pty goes
  close(master);
  close(slave);
}

TEST_F(EndToEnd, CtrlOCtrlULeavesTheTerminalAsItWas) {
  TempDir dir;
  TmuxSession t;
  std::string before = dir.path + "/before", after = dir.path + "/after";
  t.start("z", "stty -g > " + before + "; echo BEFORE-MARK; " +
                   program_command(dir.path, "--call N0CALL --com2 air:" + channel_name("exit")) + "; echo EXIT=$?; stty -g > " +
                   after + "; sleep 60");
  ASSERT_TRUE(t.wait_for("z", "RECV BUFF"));
  EXPECT_EQ(t.run("display-message -p -t zt:z '#{alternate_on}'"), "1\n");
  t.keys("z", "C-o");
  ASSERT_TRUE(t.wait_for("z", "PRESS  <CTRL> U  KEYS TO ABORT"));
  t.keys("z", "C-u");
  ASSERT_TRUE(t.wait_for("z", "EXIT=0"));
  std::string s = t.screen("z");
  EXPECT_NE(s.find("BEFORE-MARK"), std::string::npos);
  EXPECT_NE(s.find("VY 73,"), std::string::npos);
  expect_terminal_restored(t, before, after);
}

// Alt-1 as tmux sends it (Esc 1) puts the mark of message port 1 into the
// type window: a digit in the marker colours, where the "1" typed after it
// is in the type window's own.
TEST_F(EndToEnd, AltOneInsertsThePortMark) {
  TempDir dir;
  TmuxSession t;
  t.start("z", program_command(dir.path, "--call N0CALL --com2 air:" + channel_name("alt")));
  ASSERT_TRUE(t.wait_for("z", "RECV BUFF"));
  t.literal("z", "-");
  t.keys("z", "M-1");
  t.literal("z", "1-");
  ASSERT_TRUE(t.wait_for("z", "-11-")) << t.screen("z");
  std::string coloured = t.run("capture-pane -p -e -t zt:z");
  const std::regex mark_then_typed("-(\x1b\\[[0-9;]*m)+1(\x1b\\[[0-9;]*m)+1-");
  EXPECT_TRUE(std::regex_search(coloured, mark_then_typed)) << coloured;
}

// The screen's clock in a time zone three hours east of UTC: local time,
// and UTC with --utc.
TEST_F(EndToEnd, TheClockIsLocalOrWithUtcUtc) {
  TempDir local_dir, utc_dir;
  TmuxSession t;
  t.start("local", "TZ=ZTT-3 " + program_command(local_dir.path, "--call N0CALL --com2 air:" + channel_name("tzl")));
  t.start("utc", "TZ=ZTT-3 " + program_command(utc_dir.path, "--call N0CALL --utc --com2 air:" + channel_name("tzu")));
  // Returns the seconds of the day the title line shows, less the
  // seconds of the day of UTC now plus `offset_s`, as -43200..43199.
  auto off_by = [&](const std::string& window, int offset_s) {
    std::smatch m;
    const std::string title = t.row(window, 1);
    if (!std::regex_search(title, m, std::regex("TIME: (\\d\\d):(\\d\\d):(\\d\\d)"))) {
      ADD_FAILURE() << window << ": " << title;
      return 99999;
    }
    const int shown = std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]);
    const int want = static_cast<int>((time(nullptr) + offset_s) % 86400);
    return ((shown - want) % 86400 + 86400 + 43200) % 86400 - 43200;
  };
  ASSERT_TRUE(t.wait_for("local", "RECV BUFF"));
  ASSERT_TRUE(t.wait_for("utc", "RECV BUFF"));
  EXPECT_LE(std::abs(off_by("local", 3 * 3600)), 3);
  EXPECT_LE(std::abs(off_by("utc", 0)), 3);
}

// A COM port that cannot be opened: one line on stderr naming the port,
// the device and the reason, exit status 2, nothing on the screen.
TEST(EndToEndStart, AnUnopenableComPortEndsWithStatus2) {
  TempDir dir;
  PtyRun r = run_on_pty({ZEPHTRON_BINARY, "--config", "/dev/null", "--dir", dir.path, "--call", "N0CALL", "--com2",
                         "/dev/zephtron-no-such-tty"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zephtron: COM2: /dev/zephtron-no-such-tty: no such device\n");
  EXPECT_EQ(r.screen, "");
}

// The COM port's device goes away while the program runs (an unplugged
// adapter) and comes back: row 17 says so, nothing spins, and what the
// returned device receives appears.
TEST_F(EndToEnd, ALostDeviceIsSaidOnRow17AndTakenAgain) {
  TempDir dir;
  int master = -1, slave = -1;
  char name[64];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  close(slave);
  // Not inherited by the tmux server: closing it here must hang the line up.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  std::string link = dir.path + "/ttyLINK";
  std::filesystem::create_symlink(name, link);
  std::string pid_file = dir.path + "/pid";
  TmuxSession t;
  t.start("z", "sh -c 'echo $$ > " + pid_file + "; exec " +
                   program_command(dir.path, "--call N0CALL --com2 " + link) + "'; sleep 60");
  ASSERT_TRUE(t.wait_for("z", "RECV BUFF"));
  pid_t pid = 0;
  std::ifstream(pid_file) >> pid;
  ASSERT_GT(pid, 0);
  // The link goes first: a pty number freed while the link still named it
  // could be taken by another test's new pty, which the retrying program
  // would then open.
  std::filesystem::remove(link);
  close(master);  // the far side vanishes with the device
  ASSERT_TRUE(t.wait_for("z", link + ": ")) << t.screen("z");
  double cpu_before = process_cpu_seconds(pid);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_LT(process_cpu_seconds(pid) - cpu_before, 0.2);  // retrying about once a second, not spinning

  int master2 = -1, slave2 = -1;
  ASSERT_EQ(openpty(&master2, &slave2, name, nullptr, nullptr), 0);
  std::filesystem::create_symlink(name, link);
  bool cleared = false;
  for (int i = 0; i < 50 && !cleared; ++i) {
    cleared = t.screen("z").find(link + ": ") == std::string::npos;
    if (!cleared) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(cleared) << t.screen("z");
  // LTRS O K CR LF, at the program's 75 baud Baudot.
  const unsigned char codes[] = {0x1F, 0x18, 0x0F, 0x08, 0x02};
  ASSERT_EQ(write(master2, codes, sizeof codes), static_cast<ssize_t>(sizeof codes));
  EXPECT_TRUE(t.wait_for("z", "RECV BUFF:      4"));
  std::filesystem::remove(link);
  close(master2);
  close(slave2);
}

// Killed in type mode (the transmitter keyed) by SIGTERM or SIGHUP: the
// signal path drops RTS and DTR and puts the COM port's settings back as
// they were before the program took it, and the terminal too. A pty has no
// modem lines to look at; its settings show that the serial release ran.
class EndToEndSignal : public EndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(EndToEndSignal, LeavesTheLineAndTheTerminalAsTheyWere) {
  const int sig = GetParam();
  TempDir dir;
  int master = -1, slave = -1;
  char name[64];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  termios line_before{};
  ASSERT_EQ(tcgetattr(slave, &line_before), 0);
  TmuxSession t;
  std::string before = dir.path + "/before", after = dir.path + "/after", pid_file = dir.path + "/pid";
  t.start("z", "stty -g > " + before + "; sh -c 'echo $$ > " + pid_file + "; exec " +
                   program_command(dir.path, std::string("--call N0CALL --com2 ") + name) + "'; echo EXIT=$?; stty -g > " +
                   after + "; sleep 60");
  ASSERT_TRUE(t.wait_for("z", "RECV BUFF"));
  termios line_during{};
  ASSERT_EQ(tcgetattr(slave, &line_during), 0);
  EXPECT_EQ(line_during.c_lflag & ICANON, 0u);  // the program's raw line
  t.keys("z", "C-t");
  ASSERT_TRUE(t.wait_for("z", "TRANSMIT  TYPE  MODE"));
  pid_t pid = 0;
  std::ifstream(pid_file) >> pid;
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, sig), 0);
  ASSERT_TRUE(t.wait_for("z", "EXIT=" + std::to_string(128 + sig)));
  termios line_after{};
  ASSERT_EQ(tcgetattr(slave, &line_after), 0);
  expect_line_restored(line_before, line_after);
  expect_terminal_restored(t, before, after);
  close(master);
  close(slave);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndToEndSignal, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return std::string(i.param == SIGTERM ? "Term" : "Hangup");
                         });

TEST_F(EndToEnd, TheCompanionStationsLineAppearsInTheReceiveWindow) {
  TempDir dir;
  TmuxSession t;
  std::string channel = channel_name("cq");
  t.start("z", program_command(dir.path, "--call N0CALL --com2 air:" + channel));
  ASSERT_TRUE(t.wait_for("z", "RECV BUFF"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::string air = std::string(ZEPHTRON_TOOLS_DIR) + "/airstation --channel " + channel + " --baud 75 --code baudot";
  EXPECT_EQ(std::system(("echo 'CQ CQ DE N0XYZ K' | " + air + " >/dev/null 2>&1").c_str()), 0);
  EXPECT_TRUE(t.wait_for("z", "CQ CQ DE N0XYZ K"));
}

}  // namespace
}  // namespace zt
