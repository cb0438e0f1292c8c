// The real program in tmux marks a block of what it received in block
// mode's receive view and saves it with S: the file holds exactly the
// marked characters.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/tmux_session.h"

namespace zt {
namespace {

// "CQ DE ZT1ABC" and CR LF in Baudot, as the terminal unit sends them.
const unsigned char kCodes[] = {0x1F, 0x0E, 0x17, 0x04, 0x09, 0x01, 0x04, 0x11, 0x10,
                                0x1B, 0x17, 0x1F, 0x03, 0x19, 0x0E, 0x08, 0x02};

TEST(EndToEndBlock, ABlockSavedFromTheReceiveViewIsTheExactFile) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  int master = -1, slave = -1;
  char name[64];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  TmuxSession t;
  t.start("z", program_command(dir.path, "--call N0CALL --com2 " + std::string(name)));
  ASSERT_TRUE(t.wait_for("z", "RECV BUFF"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(write(master, kCodes, sizeof kCodes), static_cast<ssize_t>(sizeof kCodes));
  ASSERT_TRUE(t.wait_for("z", "RECV BUFF:     14")) << t.screen("z");

  t.keys("z", "F8");
  ASSERT_TRUE(t.wait_for("z", "BUFFER BLOCK MODE"));
  t.keys("z", "r");
  ASSERT_TRUE(t.wait_for("z", "RX BUFF BLOK MODE"));
  // "ZT1ABC": the 7th to the 12th cell of row 2. The view drops keys typed
  // ahead, so each arrow waits for the cursor to move.
  auto right_to = [&t](int col) {
    for (int c = std::stoi(t.run("display -p -t zt:z '#{cursor_x}'")) + 1; c < col; ++c) {
      t.keys("z", "Right");
      for (int i = 0; i < 50 && std::stoi(t.run("display -p -t zt:z '#{cursor_x}'")) + 1 != c + 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  };
  right_to(7);
  t.keys("z", "C-b");
  ASSERT_TRUE(t.wait_for("z", "START BLOCK -> SET"));
  right_to(12);
  t.keys("z", "C-e");
  ASSERT_TRUE(t.wait_for("z", "END BLOCK -> SET")) << t.screen("z");
  t.keys("z", "F8");
  ASSERT_TRUE(t.wait_for("z", "SELECTED:  RECEIVE"));
  t.keys("z", "s");
  ASSERT_TRUE(t.wait_for("z", "BUFFER TO DISK FILESPEC:"));
  t.literal("z", "ZT1.TXT");
  t.keys("z", "Enter");
  // The name's case on the host follows the keyboard's Caps Lock.
  std::string saved;
  for (int i = 0; i < 50 && saved.empty(); ++i) {
    saved = file_text(dir.path + "/ZT1.TXT") + file_text(dir.path + "/zt1.txt");
    if (saved.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(saved, "ZT1ABC") << t.screen("z");
  t.keys("z", "Escape");
  EXPECT_TRUE(t.wait_for("z", "9:PRN 10:VPIX"));
  t.stop();  // the program ends before its pty goes
  close(master);
  close(slave);
}

}  // namespace
}  // namespace zt
