// The printers on host targets: files, spooler commands, devices and
// targets that cannot be used.
#include "platform/printer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/temp_dir.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

class PrintersTest : public ::testing::Test {
 protected:
  std::string read_file(const std::string& path) { return file_text(path); }
  void print(Printers& p, int index, const std::string& text) {
    for (char c : text) EXPECT_EQ(p.parallel_print(index, static_cast<uint8_t>(c)), 0x90);
  }

  TempDir m_tmp{"/tmp/zt-prn-XXXXXX"};
  std::string m_dir = m_tmp.path;
};

TEST_F(PrintersTest, FileTargetIsAppendedTo) {
  const std::string path = m_dir + "/lpt1.txt";
  std::ofstream(path) << "OLD\n";
  Printers p;
  p.set_parallel(0, path);
  EXPECT_EQ(p.parallel_status(0), 0x90);
  print(p, 0, "RYRY\r\n");
  EXPECT_EQ(read_file(path), "OLD\nRYRY\r\n");  // written at once, not held back
  p.close_all();
  print(p, 0, "DE W1AW");  // opened again on use
  EXPECT_EQ(read_file(path), "OLD\nRYRY\r\nDE W1AW");
}

TEST_F(PrintersTest, CommandTargetGetsTheTextByCloseAll) {
  const std::string path = m_dir + "/spooled.txt";
  Printers p;
  p.set_parallel(1, "|cat > " + path);
  EXPECT_FALSE(fs::exists(path));  // not started before use
  EXPECT_EQ(p.parallel_status(1), 0x90);
  print(p, 1, "QST QST\r\n");
  p.close_all();
  EXPECT_EQ(read_file(path), "QST QST\r\n");
}

TEST_F(PrintersTest, UnusableTargetsAreNotReady) {
  Printers p;
  // No target at all.
  EXPECT_EQ(p.parallel_status(2), 0x08);
  EXPECT_EQ(p.parallel_print(2, 'X'), 0x08);
  EXPECT_EQ(p.serial_status(2), 0);
  EXPECT_FALSE(p.serial_send(2, 'X'));
  // A file in a missing folder.
  p.set_parallel(0, m_dir + "/no/such/folder/out.txt");
  EXPECT_EQ(p.parallel_status(0), 0x09);
  EXPECT_EQ(p.parallel_print(0, 'X'), 0x09);
  // Terminal units behind a COM port are never printers: no file of the
  // target's name appears.
  for (const char* unit : {"air:default", "audio:default", "wav:in.wav,out.wav"}) {
    p.set_serial(1, unit);
    EXPECT_FALSE(p.serial_send(1, 'X')) << unit;
    EXPECT_FALSE(fs::exists(unit)) << unit;
  }
  // Out of range.
  EXPECT_EQ(p.parallel_status(3), 0x08);
  EXPECT_EQ(p.serial_status(-1), 0);
}

TEST_F(PrintersTest, FailedWriteIsReportedOnceThenTriedAfresh) {
  Printers p;
  p.set_parallel(0, "/dev/full");  // a device whose writes fail (ENOSPC)
  EXPECT_EQ(p.parallel_status(0), 0x90);
  EXPECT_EQ(p.parallel_print(0, 'X'), 0x09);
  EXPECT_EQ(p.parallel_status(0), 0x09);  // the failure
  EXPECT_EQ(p.parallel_status(0), 0x90);  // opens again
}

TEST_F(PrintersTest, EndedCommandIsNotReadyAndDoesNotEndTheProgram) {
  Printers p;
  p.set_serial(0, "|exit 0");
  EXPECT_EQ(p.serial_status(0), kModemCts);
  // Write until the broken pipe shows (the command may still be starting).
  bool failed = false;
  for (int i = 0; i < 100000 && !failed; ++i) failed = !p.serial_send(0, 'X');
  EXPECT_TRUE(failed);
  EXPECT_EQ(p.serial_status(0), 0);
  p.close_all();
}

TEST_F(PrintersTest, SerialFileTargetReceivesBytes) {
  const std::string path = m_dir + "/com1.txt";
  Printers p;
  p.set_serial(0, path);
  EXPECT_EQ(p.serial_status(0), kModemCts);
  EXPECT_TRUE(p.serial_send(0, 'A'));
  EXPECT_TRUE(p.serial_send(0, '\n'));
  EXPECT_EQ(read_file(path), "A\n");
  // Changing the target closes the old one.
  p.set_serial(0, m_dir + "/com1b.txt");
  EXPECT_TRUE(p.serial_send(0, 'B'));
  EXPECT_EQ(read_file(m_dir + "/com1b.txt"), "B");
  EXPECT_EQ(read_file(path), "A\n");
}

}  // namespace
}  // namespace zt
