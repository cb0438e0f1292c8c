// The real program in tmux edits a file: loaded with F3, edited with
// Ctrl-F3, saved with F4; while the editor is open, Baudot arrives on the
// COM port's pty and is in the receive buffer, in order, when it closes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/baudot_text.h"
#include "tests/serial_test_util.h"
#include "tests/tmux_session.h"

namespace zt {
namespace {

// Waits until a file holds exactly `want`; returns what it holds.
std::string wait_for_text(const std::string& path, const std::string& want, double seconds = 10) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  std::string text;
  while ((text = file_text(path)) != want && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return text;
}

TEST(EndToEndEditor, AFileEditedAndSavedKeepsItsBackupWhileReceptionGoesOn) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  testing_serial::Pty line;
  ASSERT_FALSE(line.path.empty());
  TempDir dir;
  std::ofstream(dir.path + "/CAT.TXT", std::ios::binary) << "ORIGINAL LINE\r\nSECOND LINE\r\n";
  TmuxSession t;
  t.start("z", program_command(dir.path, "--call N0CALL --com2 " + line.path));
  ASSERT_TRUE(t.wait_for("z", "RECV BUFF"));
  for (int i = 0; i < 3; ++i) t.keys("z", "C-b");  // 300 baud
  ASSERT_TRUE(t.wait_for("z", "300 BAUD - BAUDOT"));

  t.keys("z", "F3");
  ASSERT_TRUE(t.wait_for("z", "LOAD X-BUFFER FROM DISK"));
  t.keys("z", "d");
  ASSERT_TRUE(t.wait_for("z", "INPUT COMPLETE FILESPEC:"));
  t.literal("z", "cat.txt");  // Caps Lock is on: it arrives as CAT.TXT
  t.keys("z", "Enter");
  ASSERT_TRUE(t.wait_for("z", "TRANSMIT (PIX) BUFFER LOADED WITH SELECTED DATA"));
  t.keys("z", "x");
  ASSERT_TRUE(t.wait_for("z", "9:PRN 10:VPIX"));

  t.keys("z", "C-F3");
  ASSERT_TRUE(t.wait_for("z", "SCRIVLET")) << t.screen("z");
  ASSERT_TRUE(t.wait_for("z", "ORIGINAL LINE"));
  t.literal("z", "edited ");
  ASSERT_TRUE(t.wait_for("z", "EDITED ORIGINAL LINE")) << t.screen("z");
  std::string received = "RYRY DE N0CALL N0CALL\r\nQSL TNX\r\n";
  std::string codes = encode_baudot(received);
  ASSERT_EQ(write(line.master, codes.data(), codes.size()), static_cast<ssize_t>(codes.size()));
  // At 300 baud the 40 codes take 1.3 s: all of them arrive while the
  // editor is open, and none is drawn over it.
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  EXPECT_EQ(t.screen("z").find("RYRY"), std::string::npos);
  t.keys("z", "F4");
  EXPECT_EQ(wait_for_text(dir.path + "/CAT.TXT", "EDITED ORIGINAL LINE\r\nSECOND LINE\r\n"),
            "EDITED ORIGINAL LINE\r\nSECOND LINE\r\n");
  EXPECT_EQ(file_text(dir.path + "/CAT.BAK"), "ORIGINAL LINE\r\nSECOND LINE\r\n");
  t.keys("z", "Escape");
  ASSERT_TRUE(t.wait_for("z", "9:PRN 10:VPIX"));

  // The receive buffer, saved with F4, holds what came, in order.
  ASSERT_TRUE(t.wait_for("z", "QSL TNX"));
  t.keys("z", "F4");
  ASSERT_TRUE(t.wait_for("z", "BUFFER TO DISK FILESPEC:"));
  t.literal("z", "rx.txt");
  t.keys("z", "Enter");
  EXPECT_EQ(wait_for_text(dir.path + "/RX.TXT", received), received);
}

}  // namespace
}  // namespace zt
