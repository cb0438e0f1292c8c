// The tty backend on pseudo-terminal pairs: received bytes reach the
// program's handler, sent codes leave one at a time in order, the device
// is taken exclusively, its settings come back on close, and a device that
// goes away is reported and taken again when it returns.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/host_wiring.h"
#include "platform/linux/serial_device.h"
#include "platform/linux/serial_open.h"
#include "platform/linux/serial_release.h"
#include "platform/linux/termios2.h"
#include "serial_test_util.h"

namespace zt {
namespace {

using testing_serial::Pty;
using testing_serial::Received;
using testing_serial::setup_uart;
using testing_serial::WakeMachine;

class SerialDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(pty.path.empty()); }
  Pty pty;
  WakeMachine machine;
  Uart8250 uart{0x2F8};
  Received rx;
};

TEST_F(SerialDeviceTest, BytesFromTheLineReachTheHandler) {
  SerialDevice dev(pty.path, uart, machine);
  ASSERT_EQ(dev.open(), "");
  uart.attach(&dev);
  rx.install(uart);
  setup_uart(uart, 2560, 0x04);  // Baudot: the UART keeps the 5 data bits
  ASSERT_EQ(write(pty.master, "\x03\x19\xE3\x1F", 4), 4);
  ASSERT_TRUE(machine.wait_for([&] { return rx.size() >= 4; }));
  EXPECT_EQ(rx.get(), (std::vector<uint8_t>{0x03, 0x19, 0x03, 0x1F}));
  EXPECT_FALSE(dev.has_modem_lines());  // a pty has none, and that is fine
  EXPECT_EQ(dev.problem(), "");
}

// Codes go out as the program sends them: wait for LSR bit 6, write THR.
// Each stays "on the line" until the pacer lets it go, so never more than
// one is queued, and they arrive in order.
TEST_F(SerialDeviceTest, SentCodesLeaveOneAtATimeInOrder) {
  SerialDevice dev(pty.path, uart, machine);
  ASSERT_EQ(dev.open(), "");
  uart.attach(&dev);
  setup_uart(uart, 384, 0x07);  // 300 baud 8N2
  const std::string text = "RYRYRY 73";
  for (char c : text) {
    ASSERT_TRUE(machine.wait_for([&] { return uart.in(kUartLsr) & kLsrTxEmpty; }));
    uart.out(kUartRbr, static_cast<uint8_t>(c));
    EXPECT_EQ(uart.in(kUartLsr) & (kLsrTxEmpty | kLsrThrEmpty), 0) << "busy while on the line";
  }
  EXPECT_EQ(pty.read_master(text.size()), text);
  ASSERT_TRUE(machine.wait_for([&] { return uart.in(kUartLsr) & kLsrTxEmpty; }));
  EXPECT_EQ(dev.pacer().max_queued(), 1);
}

TEST_F(SerialDeviceTest, LineSettingsFollowTheUart) {
  SerialDevice dev(pty.path, uart, machine);
  ASSERT_EQ(dev.open(), "");
  uart.attach(&dev);
  struct Case {
    uint16_t divisor;
    uint8_t lcr;
    uint32_t baud;
    bool two_stop;
  };
  for (Case c : {Case{2560, 0x04, 45, true}, Case{1536, 0x04, 75, true}, Case{1047, 0x04, 110, true},
                 Case{853, 0x06, 135, true}, Case{384, 0x07, 300, true}, Case{48, 0x03, 2400, false}}) {
    SCOPED_TRACE(c.baud);
    setup_uart(uart, c.divisor, c.lcr);
    TtyLine line;
    ASSERT_EQ(tty_get_line(pty.slave, line), 0);
    EXPECT_EQ(line.baud, c.baud);
    EXPECT_EQ(line.two_stop, c.two_stop);
    EXPECT_FALSE(line.parity);
    // The word length cannot be checked here: a pty forces CS8.
    EXPECT_TRUE(tty_is_raw(pty.slave));
  }
}

TEST_F(SerialDeviceTest, SettingsComeBackOnClose) {
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  {
    SerialDevice dev(pty.path, uart, machine);
    ASSERT_EQ(dev.open(), "");
    uart.attach(&dev);
    setup_uart(uart, 2560, 0x04);
    termios during{};
    ASSERT_EQ(tcgetattr(pty.slave, &during), 0);
    EXPECT_EQ(during.c_lflag & ICANON, 0u);
  }  // closed here
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  EXPECT_EQ(uart.host(), nullptr);  // closing detached it
}

// What a terminating signal runs (serial_release.h): the lines dropped and
// the settings put back while the device is still open; nothing once it
// has been closed.
TEST_F(SerialDeviceTest, SignalReleasePutsTheSettingsBack) {
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  SerialDevice dev(pty.path, uart, machine);
  ASSERT_EQ(dev.open(), "");
  uart.attach(&dev);
  setup_uart(uart, 2560, 0x04);
  EXPECT_TRUE(serial_release::handling(SIGTERM));
  EXPECT_TRUE(serial_release::handling(SIGHUP));
  serial_release::release_all();
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  dev.close();
  // Closed: the registry no longer holds the descriptor, whatever now
  // has its number.
  setup_uart(uart, 2560, 0x04);
  ASSERT_EQ(tty_set_line(pty.slave, TtyLine{45, 8, true, false}), 0);
  serial_release::release_all();
  TtyLine line;
  ASSERT_EQ(tty_get_line(pty.slave, line), 0);
  EXPECT_EQ(line.baud, 45u);
}

TEST_F(SerialDeviceTest, SecondOpenOfTheSameDeviceFails) {
  SerialDevice first(pty.path, uart, machine);
  ASSERT_EQ(first.open(), "");
  Uart8250 other(0x3F8);
  SerialDevice second(pty.path, other, machine);
  EXPECT_EQ(second.open(), pty.path + ": in use by another program");
  first.close();
  EXPECT_EQ(second.open(), "");  // free again once the first let go
}

TEST(SerialOpen, ErrorsNameThePortTheDeviceAndTheReason) {
  WakeMachine machine;
  Uart8250 uart(0x2F8);
  SerialOpenResult r = open_serial("COM2", "/dev/zephtron-no-such-tty", uart, machine);
  EXPECT_EQ(r.host, nullptr);
  EXPECT_EQ(r.error, "COM2: /dev/zephtron-no-such-tty: no such device");
  r = open_serial("COM1", "/dev/null", uart, machine);
  EXPECT_EQ(r.error, "COM1: /dev/null: not a serial device");
  // The system console carries the kernel's messages: never a terminal
  // unit's line.
  r = open_serial("COM1", "/dev/console", uart, machine);
  EXPECT_EQ(r.error, "COM1: /dev/console: the system console (kernel messages go out on it)");
  r = open_serial("COM2", "air:../etc", uart, machine);
  EXPECT_NE(r.error.find("COM2: air:../etc: bad channel name"), std::string::npos) << r.error;
  EXPECT_EQ(uart.host(), nullptr);
}

// The COM ports' wiring: a port is opened when asked and let go with the
// device's settings back; a port without a device, or one whose device
// cannot be opened, says why and stays closed.
TEST_F(SerialDeviceTest, WiringOpensAndLetsGoOfAPort) {
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  Uart8250 com1(0x3F8), com3(0x3E8);
  HostWiring wiring({"/dev/zephtron-no-such-tty", pty.path, ""}, {&com1, &uart, &com3}, machine);
  EXPECT_EQ(wiring.open(1), "COM1: /dev/zephtron-no-such-tty: no such device");
  EXPECT_EQ(wiring.open(3), "COM3: no device given");
  EXPECT_FALSE(wiring.is_open(1));
  EXPECT_EQ(com1.host(), nullptr);
  ASSERT_EQ(wiring.open(2), "");
  SerialHost* host = uart.host();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(wiring.open(2), "");  // open already: the same far end
  EXPECT_EQ(uart.host(), host);
  setup_uart(uart, 2560, 0x04);
  rx.install(uart);
  ASSERT_EQ(write(pty.master, "\x03", 1), 1);
  EXPECT_TRUE(machine.wait_for([&] { return rx.size() == 1; }));
  termios during{};
  ASSERT_EQ(tcgetattr(pty.slave, &during), 0);
  EXPECT_EQ(during.c_lflag & ICANON, 0u);
  wiring.release(2);
  EXPECT_FALSE(wiring.is_open(2));
  EXPECT_EQ(uart.host(), nullptr);
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  // Let go means free for the next program.
  SerialDevice other(pty.path, com1, machine);
  EXPECT_EQ(other.open(), "");
}

// The terminal unit moved back and forth between two ports, fifty times:
// each move opens one far end and lets the other go, and nothing stays
// behind (descriptors, reader and pacer threads, the lock on the port let
// go); that port is free with its settings back, and the one in use hears.
TEST_F(SerialDeviceTest, MovingBetweenTwoPortsFiftyTimesLeavesNothingBehind) {
  Pty other;
  ASSERT_FALSE(other.path.empty());
  termios before{};
  ASSERT_EQ(tcgetattr(other.slave, &before), 0);
  Uart8250 com1(0x3F8), com3(0x3E8);
  HostWiring wiring({other.path, pty.path, ""}, {&com1, &uart, &com3}, machine);
  ASSERT_EQ(wiring.open(2), "");
  setup_uart(uart, 1536, 0x04);
  auto entries = [](const char* dir) {
    return std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator());
  };
  const auto fds = entries("/proc/self/fd"), threads = entries("/proc/self/task");
  for (int i = 0; i < 50; ++i) {
    int to = i % 2 ? 2 : 1;
    ASSERT_EQ(wiring.open(to), "") << "move " << i;
    setup_uart(to == 1 ? com1 : uart, 1536, 0x04);
    wiring.release(3 - to);
  }
  EXPECT_EQ(entries("/proc/self/fd"), fds);
  EXPECT_EQ(entries("/proc/self/task"), threads);
  EXPECT_FALSE(wiring.is_open(1));
  int fd = open(other.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
  termios after{};
  ASSERT_EQ(tcgetattr(other.slave, &after), 0);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  rx.install(uart);
  ASSERT_EQ(write(pty.master, "\x03", 1), 1);
  EXPECT_TRUE(machine.wait_for([&] { return rx.size() == 1; }));
}

// A pty named by its own path goes away: it is not opened again, since the
// next pty the host makes may get its number and belongs to another
// program.
TEST_F(SerialDeviceTest, ALostPtyNamedByItsPathIsNotTakenAgain) {
  const std::string path = pty.path;
  SerialDevice dev(path, uart, machine);
  ASSERT_EQ(dev.open(), "");
  uart.attach(&dev);
  ::close(pty.master);
  ::close(pty.slave);
  pty.master = pty.slave = -1;
  ASSERT_TRUE(machine.wait_for([&] { return !dev.problem().empty(); }));
  EXPECT_EQ(dev.problem(), path + ": device lost (Input/output error)");
  // A new pty with the same number, where the host hands it out again, is
  // left to its own program past the time a retry would have taken.
  std::vector<std::unique_ptr<Pty>> made;
  for (int i = 0; i < 8 && (made.empty() || made.back()->path != path); ++i) made.push_back(std::make_unique<Pty>());
  if (made.back()->path != path) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}

// The device map names a link; the pty behind it goes away and a new one
// takes its place, as an unplugged and replugged adapter would.
TEST_F(SerialDeviceTest, LostDeviceIsReportedAndTakenAgain) {
  std::string link = std::filesystem::temp_directory_path() / ("zephtron-h3-tty-" + std::to_string(getpid()));
  std::filesystem::remove(link);
  std::filesystem::create_symlink(pty.path, link);
  SerialDevice dev(link, uart, machine);
  ASSERT_EQ(dev.open(), "");
  uart.attach(&dev);
  rx.install(uart);
  setup_uart(uart, 384, 0x07);

  ::close(pty.master);  // the far side vanishes
  pty.master = -1;
  ASSERT_TRUE(machine.wait_for([&] { return !dev.problem().empty(); }));
  EXPECT_NE(dev.problem().find(link), std::string::npos) << dev.problem();
  // Sending meanwhile neither blocks nor crashes: the code is lost, the
  // transmitter becomes empty again.
  uart.out(kUartRbr, 'X');
  EXPECT_TRUE(machine.wait_for([&] { return uart.in(kUartLsr) & kLsrTxEmpty; }));

  Pty again;
  ASSERT_FALSE(again.path.empty());
  std::filesystem::remove(link);
  std::filesystem::create_symlink(again.path, link);
  ASSERT_TRUE(machine.wait_for([&] { return dev.problem().empty(); }));
  TtyLine line;
  ASSERT_EQ(tty_get_line(again.slave, line), 0);
  EXPECT_EQ(line.baud, 300u);  // the line settings came back with it
  ASSERT_EQ(write(again.master, "OK", 2), 2);
  ASSERT_TRUE(machine.wait_for([&] { return rx.size() >= 2; }));
  EXPECT_EQ(rx.get(), (std::vector<uint8_t>{'O', 'K'}));
  dev.close();
  std::filesystem::remove(link);
}

}  // namespace
}  // namespace zt
