// The real program in tmux prints what it received with F9: to a printer
// file, which then holds exactly the printed bytes, and to a printer
// command, which gets them as one job.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "tests/tmux_session.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

// "RYRY DE N0CALL" and CR LF in Baudot, as the terminal unit sends them.
const unsigned char kCodes[] = {0x1F, 0x0A, 0x15, 0x0A, 0x15, 0x04, 0x09, 0x01, 0x04, 0x0C, 0x1B, 0x16,
                                0x1F, 0x0E, 0x03, 0x12, 0x12, 0x08, 0x02};
const std::string kPrinted = "RYRY DE N0CALL\r\n\r \r";

class EndToEndPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_EQ(openpty(&m_master, &m_slave, m_name, nullptr, nullptr), 0);
  }
  void TearDown() override {
    t.stop();  // the program ends before its pty goes
    if (m_master >= 0) close(m_master);
    if (m_slave >= 0) close(m_slave);
  }
  // Starts the program on the pty with the printer given, lets it receive
  // the line, prints the receive buffer with F9 R A and leaves print mode.
  void receive_and_print(const std::string& lpt1) {
    t.start("z", program_command(dir.path, "--call N0CALL --com2 " + std::string(m_name) + " --lpt1 " + quoted(lpt1)));
    ASSERT_TRUE(t.wait_for("z", "RECV BUFF"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(write(m_master, kCodes, sizeof kCodes), static_cast<ssize_t>(sizeof kCodes));
    ASSERT_TRUE(t.wait_for("z", "RECV BUFF:     16"));
    t.keys("z", "F9");
    ASSERT_TRUE(t.wait_for("z", "PRINT RECEIVE BUFFER"));
    t.keys("z", "r");
    ASSERT_TRUE(t.wait_for("z", "AUTO LINEFEED:  OFF"));
    t.keys("z", "a");
    ASSERT_TRUE(t.wait_for("z", "PRINT RECEIVE BUFFER"));
    t.keys("z", "Escape");
    ASSERT_TRUE(t.wait_for("z", "9:PRN 10:VPIX"));
  }

  TempDir dir;
  TmuxSession t;
  int m_master = -1, m_slave = -1;
  char m_name[64] = {};
};

TEST_F(EndToEndPrint, ToAPrinterFile) {
  std::string printer = dir.path + "/printer.txt";
  receive_and_print(printer);
  EXPECT_EQ(file_text(printer), kPrinted);
}

TEST_F(EndToEndPrint, ToAPrinterCommandAsOneJob) {
  std::string jobs = dir.path + "/jobs";
  fs::create_directory(jobs);
  receive_and_print("|cat > " + jobs + "/job.$$");
  std::string got;
  for (int i = 0; i < 100 && got != kPrinted; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    got.clear();
    int files = 0;
    for (const auto& e : fs::directory_iterator(jobs)) {
      got += file_text(e.path());
      ++files;
    }
    if (files != 1) got.clear();
  }
  EXPECT_EQ(got, kPrinted);
}

}  // namespace
}  // namespace zt
