// The air channel: stations on one channel name hear each other while the
// sender's transmitter is keyed; a station on another speed or word length
// hears what its UART makes of the sender's bits; stale members are swept.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/linux/air_channel.h"
#include "serial_test_util.h"

namespace zt {
namespace {

using testing_serial::Received;
using testing_serial::setup_uart;
using testing_serial::WakeMachine;

// One station: a UART with its air backend and the program's handler.
struct Station {
  Station(const std::string& channel, WakeMachine& m) : air(channel, uart, m), machine(m) {}
  bool join(uint16_t divisor, uint8_t lcr) {
    if (!air.open().empty()) return false;
    uart.attach(&air);
    rx.install(uart);
    setup_uart(uart, divisor, lcr);
    return true;
  }
  void key(bool on) { uart.out(kUartMcr, on ? (kMcrOut2 | kMcrRts) : kMcrOut2); }
  // Transmits one code as the program does: wait for LSR bit 6, write THR.
  bool send(uint8_t code) {
    if (!machine.wait_for([&] { return uart.in(kUartLsr) & kLsrTxEmpty; })) return false;
    uart.out(kUartRbr, code);
    return true;
  }
  Uart8250 uart{0x2F8};
  AirChannel air;
  WakeMachine& machine;
  Received rx;
};

class AirChannelTest : public ::testing::Test {
 protected:
  std::string channel = "h3-test-" + std::to_string(getpid());
  void TearDown() override { std::filesystem::remove_all(AirChannel::channel_dir(channel)); }
  WakeMachine machine;
};

TEST_F(AirChannelTest, KeyedCodeReachesTheOtherStation) {
  Station a(channel, machine), b(channel, machine);
  ASSERT_TRUE(a.join(384, 0x07));  // 300 baud ASCII8, quick to send
  ASSERT_TRUE(b.join(384, 0x07));
  a.key(true);
  ASSERT_TRUE(a.send('C'));
  ASSERT_TRUE(a.send('Q'));
  ASSERT_TRUE(machine.wait_for([&] { return b.rx.size() >= 2; }));
  EXPECT_EQ(b.rx.get(), (std::vector<uint8_t>{'C', 'Q'}));
  EXPECT_EQ(a.rx.size(), 0u);  // a station does not hear itself
}

// Nothing goes out with RTS down: the first code the other station hears
// is the one sent after keying.
TEST_F(AirChannelTest, NothingOnTheAirWithTheTransmitterUnkeyed) {
  Station a(channel, machine), b(channel, machine);
  ASSERT_TRUE(a.join(2560, 0x04));
  ASSERT_TRUE(b.join(2560, 0x04));
  ASSERT_TRUE(a.send(0x03));
  ASSERT_TRUE(a.send(0x19));
  a.key(true);
  ASSERT_TRUE(a.send(0x1F));
  ASSERT_TRUE(machine.wait_for([&] { return b.rx.size() >= 1; }));
  ASSERT_TRUE(machine.wait_for([&] { return a.uart.in(kUartLsr) & kLsrTxEmpty; }));
  EXPECT_EQ(b.rx.get(), std::vector<uint8_t>{0x1F});
}

// Half duplex: a station whose own transmitter is keyed hears nothing.
TEST_F(AirChannelTest, KeyedStationIsDeaf) {
  Station a(channel, machine), b(channel, machine);
  ASSERT_TRUE(a.join(384, 0x07));
  ASSERT_TRUE(b.join(384, 0x07));
  a.key(true);
  b.key(true);
  ASSERT_TRUE(a.send('X'));
  ASSERT_TRUE(machine.wait_for([&] { return b.air.frames_received() >= 1; }));
  b.key(false);
  ASSERT_TRUE(a.send('Y'));
  ASSERT_TRUE(machine.wait_for([&] { return b.rx.size() >= 1; }));
  EXPECT_EQ(b.rx.get(), std::vector<uint8_t>{'Y'});
}

TEST_F(AirChannelTest, OtherSpeedHearsGarbage) {
  Station a(channel, machine), b(channel, machine);
  ASSERT_TRUE(a.join(2560, 0x04));  // 45 baud
  ASSERT_TRUE(b.join(1536, 0x04));  // 75 baud
  a.key(true);
  ASSERT_TRUE(a.send(0x03));  // "A"
  ASSERT_TRUE(machine.wait_for([&] { return b.rx.size() >= 1; }));
  EXPECT_NE(b.rx.get(), std::vector<uint8_t>{0x03});
}

// What a UART makes of one character, by the sender's and its own line.
TEST(AirHear, SamplesTheSendersBitsWithTheReceiversTiming) {
  const LineParams baudot45 = line_params(2560, 0x04), baudot75 = line_params(1536, 0x04);
  const LineParams ascii8 = line_params(384, 0x07), ascii7 = line_params(384, 0x06);
  const LineParams baudot300 = line_params(384, 0x04);
  struct Case {
    LineParams sent;
    uint8_t code;
    LineParams own;
    std::vector<uint8_t> heard;
  };
  const Case cases[] = {
      {baudot45, 0x03, baudot45, {0x03}},
      {baudot45, 0x03, baudot75, {0x0E}},           // too fast: bits read early
      {baudot75, 0x03, baudot45, {0x19}},           // too slow: reads into the stop bits
      {ascii8, 'A', baudot300, {0x01, 0x1F}},       // short words: two codes out of one
      {ascii7, 'A', ascii8, {0xC1}},                // the first stop bit read as bit 7
      {ascii8, 'A', ascii7, {'A'}},                 // bit 7 is 0: a 7-bit UART reads it right
      {baudot45, 0x1F, baudot75, {0x1E}},           // too fast: bit 0 read in the start bit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sent.baud << "/" << c.sent.data_bits << " -> " << c.own.baud << "/"
                                    << c.own.data_bits << " code " << int(c.code));
    EXPECT_EQ(air_hear(c.sent, c.code, c.own), c.heard);
  }
}

TEST(AirChannelNames, OnlyPlainNamesMakePaths) {
  for (const char* bad : {"", "..", ".hidden", "a/b", "../etc", "x y", "name\n",
                          "abcdefghijklmnopqrstuvwxyz0123456"}) {
    EXPECT_FALSE(AirChannel::valid_name(bad)) << bad;
    EXPECT_EQ(AirChannel::channel_dir(bad), "");
  }
  for (const char* good : {"default", "W1AW-2", "net_40m.rtty"}) EXPECT_TRUE(AirChannel::valid_name(good)) << good;
}

// A socket left by a process that died is removed when a station joins.
TEST_F(AirChannelTest, StaleMembersAreSwept) {
  Station first(channel, machine);
  ASSERT_TRUE(first.join(2560, 0x04));  // makes the directory
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  std::string stale = AirChannel::channel_dir(channel) + "/" + std::to_string(child) + "-0.sock";
  int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, stale.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
  ASSERT_TRUE(std::filesystem::exists(stale));
  Station second(channel, machine);
  ASSERT_TRUE(second.join(2560, 0x04));
  EXPECT_FALSE(std::filesystem::exists(stale));
}

// The companion tool as the distant station, both ways.
class AirstationTest : public AirChannelTest {
 protected:
  void SetUp() override {
    tool = std::string(ZEPHTRON_TOOLS_DIR) + "/airstation";
    if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "airstation not built";
  }
  std::string tool;
};

TEST_F(AirstationTest, SendsTypedLinesAsBaudotWithShifts) {
  Station b(channel, machine);
  ASSERT_TRUE(b.join(384, 0x04));  // 300 baud Baudot
  std::string cmd = "printf 'cq de 599\\n' | " + tool + " --channel " + channel + " --baud 300 --code baudot 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::vector<uint8_t> want{0x1F, 0x0E, 0x17, 0x04, 0x09, 0x01, 0x04, 0x1B, 0x10, 0x18, 0x18, 0x08, 0x02};
  ASSERT_TRUE(machine.wait_for([&] { return b.rx.size() >= want.size(); }));
  EXPECT_EQ(b.rx.get(), want);
}

TEST_F(AirstationTest, PrintsWhatItHears) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    execl(tool.c_str(), "airstation", "--channel", channel.c_str(), "--baud", "300", "--listen-only",
          "--timeout", "20", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  FILE* from = fdopen(out[0], "r");
  char line[256];
  ASSERT_NE(fgets(line, sizeof line, from), nullptr);  // the notice: it is on the air
  EXPECT_EQ(std::string(line), "airstation: on air:" + channel + " at 300 baud, baudot\n");
  Station a(channel, machine);
  ASSERT_TRUE(a.join(384, 0x04));
  a.key(true);
  // "RYRY 73" CR LF; the space unshifts, and the figures need FIGS again.
  for (uint8_t c : {0x1F, 0x0A, 0x15, 0x0A, 0x15, 0x04, 0x1B, 0x07, 0x01, 0x08, 0x02}) ASSERT_TRUE(a.send(c));
  ASSERT_NE(fgets(line, sizeof line, from), nullptr);
  EXPECT_EQ(std::string(line), "RYRY 73\n");
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  fclose(from);
}

}  // namespace
}  // namespace zt
