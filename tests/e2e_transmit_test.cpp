// Keyboard transmission end to end: two programs on one air channel, one
// operator typing in type mode; the companion station hearing a message port.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "tests/tmux_session.h"

namespace zt {
namespace {


class TransmitEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(TransmitEndToEnd, TypedMessageReachesTheOtherStationExactly) {
  TempDir a, b;
  TmuxSession t;
  std::string channel = "air:qso" + std::to_string(getpid());
  t.start("a", program_command(a.path, "--call N0AAA --com2 " + channel));
  t.start("b", program_command(b.path, "--call N0BBB --com2 " + channel));
  ASSERT_TRUE(t.wait_for("a", "RECV BUFF"));
  ASSERT_TRUE(t.wait_for("b", "RECV BUFF"));
  t.keys("a", "C-t");
  ASSERT_TRUE(t.wait_for("a", "TRANSMIT  TYPE  MODE"));
  t.literal("a", "n0bbb de n0aaa hello 599 ok? ");
  t.keys("a", "Enter");
  t.keys("a", "C-e");
  // Type mode ends after the end mark; the text went out in capitals.
  ASSERT_TRUE(t.wait_for("a", "RECEIVE MODE", 30)) << t.screen("a");
  // The receive buffer holds the opening CR LF (the second CR of the
  // newline is dropped as a repeated CR), the 29 characters, their CR LF
  // and the closing newline's LF (its CRs follow a CR with no character
  // between): 34 characters. The last of them reach station b a little
  // after a is back in receive: b's screen is read once its count says so.
  EXPECT_TRUE(t.wait_for("b", "RECV BUFF:     34", 10)) << t.screen("b");
  // The receive window holds the line exactly, ended by CR LF ("<").
  const std::string line = "N0BBB DE N0AAA HELLO 599 OK? ";
  const std::string whole_row = line + std::string(79 - line.size(), ' ') + "<";
  bool row_found = false;
  for (int r = 2; r <= 15 && !row_found; ++r) row_found = t.row("b", r) == whole_row;
  EXPECT_TRUE(row_found) << t.screen("b");
}

TEST_F(TransmitEndToEnd, CompanionStationHearsAMessagePort) {
  TempDir a;
  // MSG-PORT.DAT with port 3 holding a canned line.
  std::string ports(10260, ' ');
  for (int i = 0; i < 10; ++i) ports[i * 1026] = ports[i * 1026 + 1] = 0;
  std::string text = "QRZ? DE N0AAA K\r\n";
  ports[3 * 1026] = static_cast<char>(text.size());
  ports.replace(3 * 1026 + 2, text.size(), text);
  std::ofstream(a.path + "/MSG-PORT.DAT", std::ios::binary) << ports;

  TmuxSession t;
  std::string channel = "port" + std::to_string(getpid());
  std::string heard = a.path + "/heard.txt";
  std::string air = std::string(ZEPHTRON_TOOLS_DIR) + "/airstation --channel " + channel +
                    " --baud 75 --code baudot --listen-only --timeout 40 > " + heard;
  t.start("air", air);
  t.start("a", program_command(a.path, "--call N0AAA --com2 air:" + channel));
  ASSERT_TRUE(t.wait_for("a", "RECV BUFF"));
  t.keys("a", "C-t");
  ASSERT_TRUE(t.wait_for("a", "TRANSMIT  TYPE  MODE"));
  t.keys("a", "M-3");
  t.keys("a", "C-e");
  ASSERT_TRUE(t.wait_for("a", "RECEIVE MODE", 30));
  bool found = false;
  for (int i = 0; i < 50 && !found; ++i) {
    std::ifstream in(heard);
    std::string s((std::istreambuf_iterator<char>(in)), {});
    found = s.find("QRZ? DE N0AAA K") != std::string::npos;
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace zt
