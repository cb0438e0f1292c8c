// The real program in tmux prints a month of the picture server's log with
// Shift-F10 from day files laid in a prepared log folder (named in
// RTYCONFG.DAT) to a printer file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "config/settings.h"
#include "tests/tmux_session.h"

namespace zt {
namespace {

// A caller's group as the server appends it: 15, 40 and 40 bytes, each the
// text, NUL and blanks, with every LF written as CR LF.
std::string group(const std::string& call, const std::string& on, const std::string& off) {
  std::string out;
  for (auto [text, width] : {std::pair{call + "\n", 15}, std::pair{on + "LOG ON\n", 40},
                             std::pair{off + "LOG OFF\n\n", 40}}) {
    std::string r = text + '\0';
    r.resize(static_cast<size_t>(width), ' ');
    for (char c : r) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  return out;
}

TEST(EndToEndLogPrint, AMonthOfTheServerLogToAPrinterFile) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  Settings s;
  std::snprintf(s.text.server_log_path, sizeof s.text.server_log_path, "%s", "LOGS");
  auto image = settings_image(s);
  std::ofstream(dir.path + "/RTYCONFG.DAT", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  // Every day of the month has a file (a missing one costs a second).
  std::filesystem::create_directory(dir.path + "/LOGS");
  const std::string indent(12, ' ');
  std::string want = std::string(71, ' ') + "05-26\r\n";
  for (int day = 1; day <= 31; ++day) {
    char name[16], call[8], on[40], off[40];
    std::snprintf(name, sizeof name, "05-%.2d-26", day);
    std::snprintf(call, sizeof call, "K%dXY", day);
    std::snprintf(on, sizeof on, " 05/%.2d/26  09:00:00 EDT - ", day);
    std::snprintf(off, sizeof off, " 05/%.2d/26  09:12:00 EDT - ", day);
    std::ofstream(dir.path + "/LOGS/" + name, std::ios::binary) << group(call, on, off);
    want += indent + call + "\r\n" + indent + on + "LOG ON\r\n" + indent + off + "LOG OFF\r\n";
    // Four lines a day (the day's CR LF included): a page is full after the
    // records of days 16 and 31.
    if (day == 16 || day == 31) want += "\f" + std::string(71, ' ') + "05-26\r\n";
    want += "\r\n";
  }
  want += "\f";
  std::string printer = dir.path + "/printer.txt";
  TmuxSession t;
  t.start("z", program_command(dir.path, "--call N0CALL --com2 air:log" + std::to_string(getpid()) +
                                             " --lpt1 " + printer));
  ASSERT_TRUE(t.wait_for("z", "RECV BUFF"));
  t.keys("z", "S-F10");
  ASSERT_TRUE(t.wait_for("z", "ENTER MONTH AND YEAR OF LOG FILE TO PRINT")) << t.screen("z");
  t.literal("z", "05-26");
  t.keys("z", "Enter");
  ASSERT_TRUE(t.wait_for("z", "IS THE ABOVE INPUT CORRECT?"));
  t.keys("z", "y");
  bool done = false;
  for (int i = 0; i < 100 && !done; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    done = file_text(printer).size() >= want.size();
  }
  EXPECT_EQ(file_text(printer), want);
  ASSERT_TRUE(t.wait_for("z", "ENTER MONTH AND YEAR OF LOG FILE TO PRINT"));
  t.keys("z", "Escape");
  EXPECT_TRUE(t.wait_for("z", "9:PRN 10:VPIX"));
}

}  // namespace
}  // namespace zt
