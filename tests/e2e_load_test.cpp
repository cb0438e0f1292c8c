// The real program in tmux loads a file into the pix buffer with F3: its
// name as DOS shows it stands on row 1.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/tmux_session.h"

namespace zt {
namespace {

TEST(EndToEndLoad, F3LoadsAFileAndRow1ShowsItsName) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  std::ofstream(dir.path + "/ship.pix") << "~~~ SHIP ~~~\r\n";
  TmuxSession t;
  t.start("z", program_command(dir.path, "--call N0CALL --com2 air:load" + std::to_string(getpid())));
  ASSERT_TRUE(t.wait_for("z", "RECV BUFF"));
  t.keys("z", "F3");
  ASSERT_TRUE(t.wait_for("z", "LOAD X-BUFFER FROM DISK"));
  t.keys("z", "d");
  ASSERT_TRUE(t.wait_for("z", "INPUT COMPLETE FILESPEC:"));
  t.literal("z", "ship.pix");
  t.keys("z", "Enter");
  ASSERT_TRUE(t.wait_for("z", "TRANSMIT (PIX) BUFFER LOADED WITH SELECTED DATA"));
  t.keys("z", "x");
  ASSERT_TRUE(t.wait_for("z", "9:PRN 10:VPIX"));
  EXPECT_NE(t.row("z", 1).find(" PIX BUFF: SHIP.PIX "), std::string::npos) << t.row("z", 1);
}

}  // namespace
}  // namespace zt
