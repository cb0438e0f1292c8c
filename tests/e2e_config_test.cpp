// The configuration screens in the real program under tmux, its COM ports
// on pseudo-terminals: a new speed saved and used at once, and the terminal
// unit moved to the other COM port.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <vector>

#include "platform/linux/termios2.h"
#include "tests/serial_test_util.h"
#include "tests/tmux_colours.h"
#include "tests/tmux_session.h"

namespace zt {
namespace {

using testing_serial::Pty;

class ConfigEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
  // Opens the screens, steps the choice the keys reach, leaves with Enter
  // and answers Y.
  void change_and_use(const std::string& keys_to_row) {
    t.keys("z", "C-F1");
    ASSERT_TRUE(t.wait_for("z", "SCREEN # 1")) << t.screen("z");
    if (!keys_to_row.empty()) {
      t.keys("z", keys_to_row);
      ASSERT_TRUE(t.wait_for("z", "SCREEN # 2")) << t.screen("z");
    }
    t.keys("z", "Space");
    t.keys("z", "Enter");
    ASSERT_TRUE(t.wait_for("z", "DO YOU WANT THESE CHANGES USED IN THIS SESSION?")) << t.screen("z");
    t.literal("z", "y");
  }
  TempDir dir;
  // Declared before the tmux session, so that the program is ended before
  // its ptys go (a freed pty number could be another test's next pty).
  Pty com1, com2;
  TmuxSession t;
};

struct Arrival {
  std::chrono::steady_clock::time_point at;
  uint8_t code;
};

// Reads what the program sends on a pty until the line has been quiet for
// a second.
std::vector<Arrival> read_codes(int master) {
  std::vector<Arrival> out;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) return out;
    uint8_t buf[64];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return out;
    auto now = std::chrono::steady_clock::now();
    for (ssize_t i = 0; i < n; ++i) out.push_back({now, buf[i]});
  }
}

TEST_F(ConfigEndToEnd, SpeedChangedTo110IsSavedShownAndUsedOnTheLine) {
  Pty& pty = com2;
  ASSERT_FALSE(pty.path.empty());
  t.start("z", program_command(dir.path, "--call N0CALL --com2 " + pty.path));
  ASSERT_TRUE(t.wait_for("z", "75 BAUD - BAUDOT"));
  change_and_use("");
  ASSERT_TRUE(t.wait_for("z", "110 BAUD - BAUDOT")) << t.screen("z");
  std::string f = file_text(dir.path + "/RTYCONFG.DAT");
  ASSERT_EQ(f.size(), 781u);
  EXPECT_EQ(static_cast<uint8_t>(f[2]) | static_cast<uint8_t>(f[3]) << 8, 110);
  TtyLine line;
  ASSERT_EQ(tty_get_line(pty.slave, line), 0);
  EXPECT_EQ(line.baud, 110u);
  EXPECT_TRUE(line.two_stop);

  // Sent codes leave at 110 baud: 7.5 bits, 68 ms each at the least.
  t.keys("z", "C-t");
  ASSERT_TRUE(t.wait_for("z", "TRANSMIT  TYPE  MODE"));
  t.literal("z", "ryryry");
  t.keys("z", "C-e");
  std::vector<Arrival> codes = read_codes(pty.master);
  std::string letters;
  for (const Arrival& a : codes)
    if (a.code == 0x0A || a.code == 0x15) letters += a.code == 0x0A ? 'R' : 'Y';
  EXPECT_EQ(letters, "RYRYRY");
  ASSERT_GE(codes.size(), 6u);
  double ms = std::chrono::duration<double, std::milli>(codes.back().at - codes.front().at).count();
  EXPECT_GE(ms, (codes.size() - 1) * 68.2 * 0.9) << codes.size() << " codes";
  ASSERT_EQ(tty_get_line(pty.slave, line), 0);
  EXPECT_EQ(line.baud, 110u);
}

TEST_F(ConfigEndToEnd, TheTerminalUnitMovesToTheOtherComPort) {
  ASSERT_FALSE(com1.path.empty());
  ASSERT_FALSE(com2.path.empty());
  termios com2_before{};
  ASSERT_EQ(tcgetattr(com2.slave, &com2_before), 0);
  t.start("z", program_command(dir.path, "--call N0CALL --com1 " + com1.path + " --com2 " + com2.path));
  ASSERT_TRUE(t.wait_for("z", "RECV BUFF"));
  change_and_use("NPage");

  // COM2 let go once the new port is set up (after its settle wait): free
  // for another program, its settings back.
  int fd = open(com2.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  bool free = false;
  for (int i = 0; i < 100 && !free; ++i) {
    free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!free) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  close(fd);
  EXPECT_TRUE(free) << t.screen("z");
  termios after{};
  ASSERT_EQ(tcgetattr(com2.slave, &after), 0);
  EXPECT_EQ(after.c_iflag, com2_before.c_iflag);
  EXPECT_EQ(after.c_cflag, com2_before.c_cflag);
  EXPECT_EQ(after.c_lflag, com2_before.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&com2_before));

  // What comes in on COM1 appears; COM2 is no longer heard.
  const unsigned char old_line[] = {0x1F, 0x1C, 0x1C, 0x1C, 0x08, 0x02};  // LTRS "MMM" CR LF
  ASSERT_EQ(write(com2.master, old_line, sizeof old_line), static_cast<ssize_t>(sizeof old_line));
  // LTRS "RYRY DE N0XYZ" CR LF.
  const unsigned char new_line[] = {0x1F, 0x0A, 0x15, 0x0A, 0x15, 0x04, 0x09, 0x01, 0x04, 0x0C, 0x1B, 0x16,
                                    0x1F, 0x1D, 0x15, 0x11, 0x08, 0x02};
  ASSERT_EQ(write(com1.master, new_line, sizeof new_line), static_cast<ssize_t>(sizeof new_line));
  EXPECT_TRUE(t.wait_for("z", "RYRY DE N0XYZ")) << t.screen("z");
  EXPECT_EQ(t.screen("z").find("MMM"), std::string::npos);
  std::string f = file_text(dir.path + "/RTYCONFG.DAT");
  ASSERT_EQ(f.size(), 781u);
  EXPECT_EQ(f[9], 1);  // COM1 for the next start
}

// Screen 1's speed row in the PC's own colours, as a terminal with true
// colour (and one with 256) shows it: the row bright white on brown, the
// chosen speed yellow on light grey (where the sixteen ANSI colours gave a
// terminal's yellow on its near-white).
TEST_F(ConfigEndToEnd, ChoiceRowInThePcColours) {
  struct Case {
    TmuxSession::Colours colours;
    const char *white, *brown, *yellow, *grey;
  };
  const Case cases[] = {
      {TmuxSession::Colours::TrueColour, "255;255;255", "170;85;0", "255;255;85", "170;170;170"},
      {TmuxSession::Colours::Cube256, "5;231", "5;130", "5;227", "5;248"},
  };
  for (const Case& c : cases) {
    const std::string name = c.colours == TmuxSession::Colours::TrueColour ? "rgb" : "cube";
    t.start(name, program_command(dir.path, "--call N0CALL --com2 " + com2.path), c.colours);
    ASSERT_TRUE(t.wait_for(name, "RECV BUFF")) << t.screen(name);
    t.keys(name, "C-F1");
    ASSERT_TRUE(t.wait_for(name, "SCREEN # 1")) << t.screen(name);
    const std::string capture = t.coloured_screen(name);
    const std::vector<std::vector<ColouredCell>> rows = coloured_cells(capture);
    ASSERT_GE(rows.size(), 3u) << capture;
    const std::vector<ColouredCell>& row = rows[2];
    std::string text;
    for (const ColouredCell& cell : row) text += cell.text;
    const size_t speed = text.find("45 - 75 - 110");
    ASSERT_NE(speed, std::string::npos) << text;
    for (size_t col = 0; col < speed + 13 && col < row.size(); ++col) {
      const bool chosen = col == speed + 5 || col == speed + 6;  // "75", the start-up speed
      EXPECT_EQ(row[col].fg, chosen ? c.yellow : c.white) << name << " column " << col + 1;
      EXPECT_EQ(row[col].bg, chosen ? c.grey : c.brown) << name << " column " << col + 1;
    }
    t.keys(name, "Escape");
    t.stop();
  }
}

}  // namespace
}  // namespace zt
