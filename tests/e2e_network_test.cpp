// The real program in tmux with its terminal unit on the network: through
// the real ser2net (a pty as its device) the settings asked for reach the
// device, codes go both ways and ser2net stopped and started again is said
// and taken again; against a stand-in server, the option's commands as the
// program sends them, RTS following the transmitter and unkeyed by a
// terminating signal; and a raw TCP port reached by moving the terminal
// unit there on the configuration screens.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/air_channel.h"
#include "tests/process_cpu.h"
#include "tests/ser2net_peer.h"
#include "tests/stand_in_server.h"
#include "tests/tmux_session.h"

namespace zt {
namespace {

using testing_net::Ser2net;
using testing_net::StandInServer;

// LTRS "RYRY DE N0CALL" CR LF in Baudot.
const std::string kRyryLine = {0x1F, 0x0A, 0x15, 0x0A, 0x15, 0x04, 0x09, 0x01, 0x04, 0x0C,
                               0x1B, 0x16, 0x1F, 0x0E, 0x03, 0x12, 0x12, 0x08, 0x02};

// Reads what arrives on a descriptor until it has been quiet for a second.
std::string read_until_quiet(int fd) {
  std::string out;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) return out;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return out;
    out.append(buf, static_cast<size_t>(n));
  }
}

// The R and Y among Baudot codes.
std::string ry_letters(const std::string& codes) {
  std::string letters;
  for (char c : codes)
    if (c == 0x0A || c == 0x15) letters += c == 0x0A ? 'R' : 'Y';
  return letters;
}

// Waits until pred() holds, looking every 50 ms; false after the time-out.
bool eventually(const std::function<bool()>& pred, double seconds = 10) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The commands a stand-in saw, as "cmd:value" in hex, and the data bytes
// as "data".
std::vector<std::string> record_lines(const StandInServer& server) {
  std::vector<std::string> out;
  for (const StandInServer::Item& i : server.record()) out.push_back(i.command ? i.command_text() : "data");
  return out;
}

class NetworkEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
  // Starts the program through a shell that notes its process number.
  void start(const std::string& options) {
    pid_file = dir.path + "/pid";
    t.start("z", "sh -c 'echo $$ > " + pid_file + "; exec " + program_command(dir.path, options) + "'; sleep 60");
    ASSERT_TRUE(t.wait_for("z", "RECV BUFF")) << t.screen("z");
    std::ifstream(pid_file) >> pid;
    ASSERT_GT(pid, 0);
  }
  TempDir dir;
  std::string pid_file;
  pid_t pid = 0;
  TmuxSession t;
};

class Ser2netEndToEnd : public NetworkEndToEnd {
 protected:
  void SetUp() override {
    NetworkEndToEnd::SetUp();
    if (IsSkipped()) return;
    if (!Ser2net::available()) GTEST_SKIP() << "ser2net is not installed";
    ser2net = std::make_unique<Ser2net>();
  }
  void TearDown() override { t.stop(); }  // the program ends before ser2net and its pty
  std::unique_ptr<Ser2net> ser2net;
};

TEST_F(Ser2netEndToEnd, TheSettingsTheCodesAndASpeedChangeReachTheDevice) {
  start("--call N0CALL --com2 " + ser2net->target());
  ASSERT_TRUE(t.wait_for("z", "75 BAUD - BAUDOT"));
  // 75 baud, 5 data bits, 1.5 stop bits: ser2net sets 75 and, taking no
  // 1.5 (the option's 3), the 2 the program then sends, which with 5 data
  // bits a UART makes 1.5. The pty reads its word length as 8 whatever was
  // asked.
  ASSERT_TRUE(eventually([&] { return ser2net->line().baud == 75 && ser2net->line().two_stop; }))
      << ser2net->line().baud << " " << ser2net->line().two_stop;
  EXPECT_FALSE(ser2net->line().parity);
  EXPECT_EQ(t.row("z", 17).find("rfc2217"), std::string::npos) << t.screen("z");

  // Codes written into the device appear in the receive window.
  ASSERT_EQ(write(ser2net->device().master, kRyryLine.data(), kRyryLine.size()),
            static_cast<ssize_t>(kRyryLine.size()));
  EXPECT_TRUE(t.wait_for("z", "RYRY DE N0CALL")) << t.screen("z");

  // Type mode's codes come out of the device.
  t.keys("z", "C-t");
  ASSERT_TRUE(t.wait_for("z", "TRANSMIT  TYPE  MODE"));
  t.literal("z", "ryry");
  t.keys("z", "C-e");
  EXPECT_EQ(ry_letters(read_until_quiet(ser2net->device().master)), "RYRY");
  ASSERT_TRUE(t.wait_for("z", "RECEIVE MODE"));

  // A speed change reaches the device.
  t.keys("z", "C-b");
  ASSERT_TRUE(t.wait_for("z", "110 BAUD - BAUDOT"));
  EXPECT_TRUE(eventually([&] { return ser2net->line().baud == 110; })) << ser2net->line().baud;
  EXPECT_TRUE(ser2net->line().two_stop);
}

TEST_F(Ser2netEndToEnd, Ser2netStoppedAndStartedAgainIsSaidAndTakenAgain) {
  start("--call N0CALL --com2 " + ser2net->target());
  ASSERT_TRUE(eventually([&] { return ser2net->line().baud == 75; }));
  ser2net->stop();
  ASSERT_TRUE(t.wait_for("z", ser2net->target() + ": ")) << t.screen("z");
  EXPECT_NE(t.row("z", 17).find("; retrying"), std::string::npos) << t.row("z", 17);
  double cpu_before = process_cpu_seconds(pid);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_LT(process_cpu_seconds(pid) - cpu_before, 0.2);  // trying about once a second, not spinning
  EXPECT_NE(t.row("z", 17).find("connection refused; retrying"), std::string::npos) << t.row("z", 17);

  ASSERT_TRUE(ser2net->start()) << ser2net->log();
  ASSERT_TRUE(eventually([&] { return t.row("z", 17).find(ser2net->target()) == std::string::npos; }))
      << t.screen("z");
  ASSERT_EQ(write(ser2net->device().master, kRyryLine.data(), kRyryLine.size()),
            static_cast<ssize_t>(kRyryLine.size()));
  EXPECT_TRUE(t.wait_for("z", "RYRY DE N0CALL")) << t.screen("z");
}

// What the program asks of an RFC 2217 server, recorded: the line set up
// at start; RTS up before the first code of type mode and down after the
// last; DTR for the Morse identification; and a terminating signal while
// keyed unkeys the server before the connection closes.
TEST_F(NetworkEndToEnd, TheServerIsSetUpAndKeyedAsTheTransmitterIs) {
  StandInServer server(StandInServer::Mode::kRfc2217);
  start("--call N0CALL --com2 rfc2217://127.0.0.1:" + std::to_string(server.port()));
  // First RTS and DTR down and the buffers purged; the line as the UART
  // has it when the connection is made, then each step of the program's
  // set-up, which ends at 75 baud, 5 data bits, 1.5 stop bits.
  ASSERT_TRUE(t.wait_for("z", "75 BAUD - BAUDOT"));
  ASSERT_TRUE(server.wait([&] {
    std::vector<std::string> l = record_lines(server);
    return std::find(l.begin(), l.end(), "4:03") != l.end();
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the set-up's last steps
  std::vector<std::string> lines = record_lines(server);
  const size_t set_up = lines.size();
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
            (std::vector<std::string>{"5:0c", "5:09", "12:03"}));
  for (const char* asked : {"5:01", "10:1e", "11:ff"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), asked), lines.end()) << asked;
  auto last = [&](const std::string& cmd) {
    std::string found;
    for (const std::string& l : lines)
      if (l.rfind(cmd, 0) == 0) found = l;
    return found;
  };
  EXPECT_EQ(last("1:"), "1:0000004b");  // 75 baud
  EXPECT_EQ(last("2:"), "2:05");
  EXPECT_EQ(last("3:"), "3:01");        // no parity
  EXPECT_EQ(last("4:"), "4:03");        // 1.5 stop bits, which this server takes
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "5:0b"), 0);  // never keyed

  t.keys("z", "C-t");
  ASSERT_TRUE(t.wait_for("z", "TRANSMIT  TYPE  MODE"));
  t.literal("z", "ryry");
  t.keys("z", "C-e");
  ASSERT_TRUE(server.wait([&] {
    std::vector<std::string> l = record_lines(server);
    return std::count(l.begin(), l.end(), "5:0c") >= 2;  // the start's, and type mode's end
  }, std::chrono::seconds(10)));
  lines = record_lines(server);
  std::vector<std::string> keyed(lines.begin() + static_cast<long>(set_up), lines.end());
  ASSERT_FALSE(keyed.empty());
  EXPECT_EQ(keyed.front(), "5:0b");  // RTS up before the first code
  EXPECT_EQ(keyed.back(), "5:0c");   // and down after the last
  EXPECT_EQ(std::count(keyed.begin(), keyed.end(), "data"), static_cast<long>(keyed.size()) - 2);
  EXPECT_EQ(server.data().size(), keyed.size() - 2);
  EXPECT_EQ(ry_letters(server.data()), "RYRY");

  // The Morse identification on DTR, in type mode.
  ASSERT_TRUE(t.wait_for("z", "RECEIVE MODE"));
  size_t before_id = record_lines(server).size();
  t.keys("z", "C-t");
  ASSERT_TRUE(t.wait_for("z", "TRANSMIT  TYPE  MODE"));
  t.keys("z", "Tab");
  ASSERT_TRUE(server.wait([&] {
    std::vector<std::string> l = record_lines(server);
    return std::count(l.begin() + static_cast<long>(before_id), l.end(), "5:09") >= 2;
  }, std::chrono::seconds(20)));
  lines = record_lines(server);
  std::vector<std::string> id(lines.begin() + static_cast<long>(before_id), lines.end());
  EXPECT_EQ(id.front(), "5:0b");
  EXPECT_EQ(std::count(id.begin(), id.end(), "5:08"), std::count(id.begin(), id.end(), "5:09")) << "key up and down";

  // Still keyed in type mode: a terminating signal unkeys the server.
  EXPECT_EQ(std::count(id.begin(), id.end(), "5:0c"), 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_TRUE(server.wait([&] { return !server.connected(); }, std::chrono::seconds(10)));
  lines = record_lines(server);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), (std::vector<std::string>{"5:0c", "5:09"}));
}

// A raw TCP port on COM1, not opened until the configuration screens move
// the terminal unit there: then it is connected, what it sends appears and
// type mode's codes reach it as they are.
TEST_F(NetworkEndToEnd, TheTerminalUnitMovesToARawTcpPort) {
  StandInServer server(StandInServer::Mode::kRaw);
  start("--call N0CALL --com1 tcp://127.0.0.1:" + std::to_string(server.port()) + " --com2 air:net" +
        std::to_string(getpid()));
  EXPECT_EQ(server.connections(), 0);
  t.keys("z", "C-F1");
  ASSERT_TRUE(t.wait_for("z", "SCREEN # 1")) << t.screen("z");
  t.keys("z", "NPage");
  ASSERT_TRUE(t.wait_for("z", "SCREEN # 2")) << t.screen("z");
  t.keys("z", "Space");
  t.keys("z", "Enter");
  ASSERT_TRUE(t.wait_for("z", "DO YOU WANT THESE CHANGES USED IN THIS SESSION?")) << t.screen("z");
  t.literal("z", "y");
  ASSERT_TRUE(server.wait([&] { return server.connected(); }, std::chrono::seconds(10))) << t.screen("z");
  // COM2 is let go once the new port is set up (after its settle wait).
  std::string channel = AirChannel::channel_dir("net" + std::to_string(getpid()));
  EXPECT_TRUE(eventually([&] {
    return !std::filesystem::exists(channel) || std::filesystem::is_empty(channel);
  })) << t.screen("z");
  server.send(kRyryLine);
  EXPECT_TRUE(t.wait_for("z", "RYRY DE N0CALL")) << t.screen("z");
  t.keys("z", "C-t");
  ASSERT_TRUE(t.wait_for("z", "TRANSMIT  TYPE  MODE"));
  t.literal("z", "ryry");
  t.keys("z", "C-e");
  ASSERT_TRUE(server.wait([&] { return ry_letters(server.data()) == "RYRY"; }, std::chrono::seconds(10)))
      << ry_letters(server.data());
  for (char c : server.data()) EXPECT_LT(static_cast<uint8_t>(c), 0x20) << "Baudot codes only, no Telnet";
}

}  // namespace
}  // namespace zt
