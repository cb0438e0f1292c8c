// The network line against a stand-in server on the loopback: raw TCP
// carries the bytes alone; RFC 2217 sets the line, keys through
// SET-CONTROL in order with the codes and feeds the UART's modem and line
// status; a refused connection, a server gone and a server that takes
// nothing are said and tried again, with the line set up anew; every way
// out unkeys the server.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <string>
#include <vector>

#include "config/net_target.h"
#include "platform/linux/net_line.h"
#include "platform/linux/serial_open.h"
#include "platform/linux/serial_release.h"
#include "tests/serial_test_util.h"
#include "tests/stand_in_server.h"

namespace zt {
namespace {

using testing_net::StandInServer;
using testing_serial::Received;
using testing_serial::setup_uart;
using testing_serial::WakeMachine;
using Item = StandInServer::Item;

// The commands a server saw, as "cmd:value" with the value's bytes in hex.
std::vector<std::string> commands(const std::vector<Item>& record) {
  std::vector<std::string> out;
  for (const Item& i : record)
    if (i.command) out.push_back(i.command_text());
  return out;
}

const std::vector<std::string> kSetUp75Baudot = {"5:0c", "5:09", "12:03", "1:0000004b", "2:05", "3:01",
                                                 "4:03", "5:01", "10:1e", "11:ff"};

class NetLineTest : public ::testing::Test {
 protected:
  NetTarget target(const std::string& scheme, int port) {
    return net_target(scheme + "://127.0.0.1:" + std::to_string(port));
  }
  // Sends codes the program's way: wait for LSR bit 6, write THR.
  void send_codes(const std::string& codes) {
    for (char c : codes) {
      ASSERT_TRUE(machine.wait_for([&] { return uart.in(kUartLsr) & kLsrTxEmpty; }));
      uart.out(kUartRbr, static_cast<uint8_t>(c));
    }
    ASSERT_TRUE(machine.wait_for([&] { return uart.in(kUartLsr) & kLsrTxEmpty; }));
  }
  bool wait_problem(NetLine& line, const std::string& part) {
    return machine.wait_for([&] { return line.problem().find(part) != std::string::npos; },
                            std::chrono::seconds(15));
  }
  WakeMachine machine;
  Uart8250 uart{0x2F8};
  Received rx;
};

TEST_F(NetLineTest, RawTcpCarriesTheBytesAlone) {
  StandInServer server(StandInServer::Mode::kRaw);
  NetLine line(target("tcp", server.port()), uart, machine);
  ASSERT_EQ(line.open(), "");
  uart.attach(&line);
  rx.install(uart);
  // open() waited for the connection: a serial printer here is clear to
  // send at once (no modem lines: always).
  EXPECT_TRUE(line.connected());
  EXPECT_EQ(line.modem_status(), kMsrCts);
  setup_uart(uart, 12, 0x03);  // 9,600 baud, 8 data bits: every byte value comes through
  server.send(std::string("\x03\xFF\xFF\x0D\x00", 5));
  ASSERT_TRUE(machine.wait_for([&] { return rx.size() >= 5; }));
  EXPECT_EQ(rx.get(), (std::vector<uint8_t>{0x03, 0xFF, 0xFF, 0x0D, 0x00}));
  uart.out(kUartMcr, kMcrOut2 | kMcrRts | kMcrDtr);
  send_codes(std::string("RY\xFF\r\0", 5));
  ASSERT_TRUE(server.wait([&] { return server.data().size() >= 5; }));
  EXPECT_EQ(server.data(), std::string("RY\xFF\r\0", 5));  // no Telnet: nothing else, nothing doubled
  EXPECT_EQ(line.pacer().max_queued(), 1);
  line.close();
  EXPECT_EQ(server.data(), std::string("RY\xFF\r\0", 5));
}

TEST_F(NetLineTest, Rfc2217SetsTheLineAndKeysInOrderWithTheCodes) {
  StandInServer server(StandInServer::Mode::kRfc2217);
  NetLine line(target("rfc2217", server.port()), uart, machine);
  uart.attach(&line);
  rx.install(uart);
  setup_uart(uart, 1536, kLcrStopBits);  // 75 baud Baudot, asked for before the connection
  ASSERT_EQ(line.open(), "");
  ASSERT_TRUE(machine.wait_for([&] { return line.connected(); }));
  ASSERT_TRUE(server.wait([&] { return commands(server.record()).size() >= kSetUp75Baudot.size(); }));
  EXPECT_EQ(commands(server.record()), kSetUp75Baudot);

  // Type mode: RTS up, the codes, RTS down once the last has left; then
  // the Morse key, a speed change, and the way out.
  uart.out(kUartMcr, kMcrOut2 | kMcrRts);
  send_codes("\x1F\x0A\x15");
  uart.out(kUartMcr, kMcrOut2);
  uart.out(kUartMcr, kMcrOut2 | kMcrDtr);
  uart.out(kUartMcr, kMcrOut2);
  setup_uart(uart, 1047, kLcrStopBits);  // 110 baud
  ASSERT_TRUE(server.wait([&] { return commands(server.record()).size() >= kSetUp75Baudot.size() + 5; }));
  line.close();
  std::vector<std::string> order;
  for (const Item& i : server.record()) {
    if (i.command) order.push_back(i.command_text());
    else order.push_back("data:" + std::to_string(i.byte));
  }
  std::vector<std::string> after(order.begin() + static_cast<long>(kSetUp75Baudot.size()), order.end());
  EXPECT_EQ(after, (std::vector<std::string>{"5:0b", "data:31", "data:10", "data:21", "5:0c", "5:08", "5:09",
                                             "1:0000006e", "5:0c", "5:09"}));
}

TEST_F(NetLineTest, TheServersModemAndLineStatusReachTheUart) {
  StandInServer server(StandInServer::Mode::kRfc2217);
  NetLine line(target("rfc2217", server.port()), uart, machine);
  ASSERT_EQ(line.open(), "");
  uart.attach(&line);
  rx.install(uart);
  setup_uart(uart, 1536, kLcrStopBits);
  ASSERT_TRUE(machine.wait_for([&] { return line.connected(); }));
  EXPECT_EQ(line.modem_status(), kMsrCts);  // until the server says
  // Modem state CTS and DSR (with their deltas), a framing error, data.
  server.send(std::string("\xFF\xFA\x2C\x6B\x33\xFF\xF0\xFF\xFA\x2C\x6A\x08\xFF\xF0\x03", 15));
  ASSERT_TRUE(machine.wait_for([&] { return rx.size() >= 1; }));
  EXPECT_EQ(uart.in(kUartMsr), kMsrCts | 0x20);
  EXPECT_EQ(uart.in(kUartLsr) & kLsrErrors, kLsrFraming);
  EXPECT_EQ(uart.in(kUartLsr) & kLsrErrors, 0);  // cleared by reading
  server.send(std::string("\xFF\xFA\x2C\x6B\x00\xFF\xF0\x03", 8));
  ASSERT_TRUE(machine.wait_for([&] { return rx.size() >= 2; }));
  EXPECT_EQ(uart.in(kUartMsr), 0);  // not clear to send: a serial printer there waits
}

TEST_F(NetLineTest, ARefusedConnectionIsSaidAndTriedUntilTheServerIsThere) {
  int port;
  {
    StandInServer probe(StandInServer::Mode::kRfc2217);
    port = probe.port();
  }  // nothing listens there now
  NetLine line(target("rfc2217", port), uart, machine);
  ASSERT_EQ(line.open(), "");
  uart.attach(&line);
  rx.install(uart);
  setup_uart(uart, 1536, kLcrStopBits);
  uart.out(kUartMcr, kMcrOut2 | kMcrRts);  // keyed while the link is down
  std::string label = "rfc2217://127.0.0.1:" + std::to_string(port);
  ASSERT_TRUE(wait_problem(line, "connection refused"));
  EXPECT_EQ(line.problem(), label + ": connection refused; retrying");
  EXPECT_EQ(line.modem_status(), 0);
  send_codes("\x1F\x0A");  // the codes take their time into nothing
  EXPECT_EQ(line.connections(), 0);

  StandInServer server(StandInServer::Mode::kRfc2217, port);
  ASSERT_TRUE(machine.wait_for([&] { return line.connected(); }, std::chrono::seconds(10)));
  EXPECT_EQ(line.problem(), "");
  // Set up anew: RTS and DTR dropped first, then keyed as the program has it.
  ASSERT_TRUE(server.wait([&] { return commands(server.record()).size() >= kSetUp75Baudot.size() + 1; }));
  std::vector<std::string> expected = kSetUp75Baudot;
  expected.push_back("5:0b");
  EXPECT_EQ(commands(server.record()), expected);
  EXPECT_EQ(server.data(), "");  // nothing sent while down comes late
  server.send("\x03");
  EXPECT_TRUE(machine.wait_for([&] { return rx.size() >= 1; }));
}

TEST_F(NetLineTest, AServerGoneMidSessionIsSaidAndReceptionGoesOnWhenItIsBack) {
  StandInServer server(StandInServer::Mode::kRaw);
  NetLine line(target("tcp", server.port()), uart, machine);
  ASSERT_EQ(line.open(), "");
  uart.attach(&line);
  rx.install(uart);
  setup_uart(uart, 1536, kLcrStopBits);
  ASSERT_TRUE(machine.wait_for([&] { return line.connected(); }));
  server.stop_listening();  // gone: the connection closed, new ones refused
  ASSERT_TRUE(wait_problem(line, "the server closed the connection; retrying")) << line.problem();
  ASSERT_TRUE(wait_problem(line, "connection refused; retrying")) << line.problem();
  server.listen_again();
  ASSERT_TRUE(machine.wait_for([&] { return line.connected(); }, std::chrono::seconds(10)));
  EXPECT_EQ(line.problem(), "");
  EXPECT_EQ(line.connections(), 2);
  server.send("\x03\x19");
  ASSERT_TRUE(machine.wait_for([&] { return rx.size() >= 2; }));
  EXPECT_EQ(rx.get(), (std::vector<uint8_t>{0x03, 0x19}));
}

// A server that takes the connection and then reads nothing (a hung
// device server): once its window is full, the codes it does not take
// within the write time-out end the link, which is tried again.
TEST_F(NetLineTest, AServerThatTakesNothingEndsTheLink) {
  StandInServer server(StandInServer::Mode::kRaw);
  NetLineTimes times;
  times.write_timeout_ms = 500;
  NetLine line(target("tcp", server.port()), uart, machine, times);
  ASSERT_EQ(line.open(), "");
  uart.attach(&line);
  setup_uart(uart, 1, 0x03);  // 115,200 baud: 11,520 codes a second fill the buffers soon
  ASSERT_TRUE(machine.wait_for([&] { return line.connected(); }));
  server.stop_reading();
  uart.out(kUartMcr, kMcrOut2 | kMcrRts);
  std::atomic<bool> done{false};
  std::thread sender([&] {
    for (int i = 0; i < 200000 && !done; ++i) {
      machine.wait_for([&] { return (uart.in(kUartLsr) & kLsrTxEmpty) || done; });
      uart.out(kUartRbr, 0x55);
    }
  });
  EXPECT_TRUE(wait_problem(line, "; retrying")) << line.problem();
  EXPECT_NE(line.problem().find("tcp://127.0.0.1:"), std::string::npos);
  done = true;
  machine.wake();
  sender.join();
}

// What a terminating signal or exit() runs (serial_release.h): the server
// is told RTS off and DTR off while the line is still open.
TEST_F(NetLineTest, TheLastCallUnkeysTheServer) {
  StandInServer server(StandInServer::Mode::kRfc2217);
  NetLine line(target("rfc2217", server.port()), uart, machine);
  ASSERT_EQ(line.open(), "");
  uart.attach(&line);
  setup_uart(uart, 1536, kLcrStopBits);
  ASSERT_TRUE(machine.wait_for([&] { return line.connected(); }));
  uart.out(kUartMcr, kMcrOut2 | kMcrRts | kMcrDtr);
  ASSERT_TRUE(server.wait([&] { return commands(server.record()).size() >= kSetUp75Baudot.size() + 2; }));
  serial_release::release_all();
  ASSERT_TRUE(server.wait([&] { return commands(server.record()).size() >= kSetUp75Baudot.size() + 4; }));
  std::vector<std::string> c = commands(server.record());
  EXPECT_EQ(std::vector<std::string>(c.end() - 2, c.end()), (std::vector<std::string>{"5:0c", "5:09"}));
  size_t after_last_call = c.size();
  uart.out(kUartMcr, kMcrOut2 | kMcrRts);  // nothing more goes out
  line.close();
  EXPECT_EQ(commands(server.record()).size(), after_last_call);
}

// What row 17 says of the line fits its 79 characters, the reason whole
// to its end: a server that refuses the option (a plain port that echoes
// the client's offer back as a refusal) says so with what to do, and a
// target too long for its reason gives up the middle of its host.
TEST_F(NetLineTest, WhatIsWrongFitsRow17WithItsAdvice) {
  StandInServer server(StandInServer::Mode::kRaw);
  NetLine line(target("rfc2217", server.port()), uart, machine);
  ASSERT_EQ(line.open(), "");
  uart.attach(&line);
  ASSERT_TRUE(machine.wait_for([&] { return line.connections() == 1; }));
  server.send("\xFF\xFE\x2C");  // DONT COM-PORT-OPTION
  ASSERT_TRUE(wait_problem(line, "refuses"));
  EXPECT_EQ(line.problem(), "rfc2217://127.0.0.1:" + std::to_string(server.port()) +
                                ": the server refuses RFC 2217 (plain TCP? use tcp://)");
  EXPECT_LE(line.problem().size(), kNoticeWidth);

  struct NoticeCase {
    std::string label, reason, expect;
  } cases[] = {
      {"tcp://192.0.2.10:4001", "connection refused; retrying", "tcp://192.0.2.10:4001: connection refused; retrying"},
      {"rfc2217://serial-server-in-the-radio-shack.remote-site.example.org:7000", "unknown host; retrying",
       "rfc2217://serial-server-in-the-radio-shack.remo...:7000: unknown host; retrying"},
      {"rfc2217://[2001:db8:85a3:8d3:1319:8a2e:370:7348]:7000", "no answer to RFC 2217 (plain TCP? use tcp://)",
       "rfc2217://[2001:db8:85a3...:7000: no answer to RFC 2217 (plain TCP? use tcp://)"},
  };
  for (const NoticeCase& c : cases) {
    EXPECT_EQ(net_notice(c.label, c.reason), c.expect);
    EXPECT_LE(c.expect.size(), kNoticeWidth);
  }
}

// IPv4, IPv6 in brackets and a host name all connect; a server that is
// no RFC 2217 server is told of.
TEST(NetLineOpen, NetworkTargetsOpenThroughTheDeviceMap) {
  WakeMachine machine;
  Uart8250 uart(0x2F8);
  StandInServer v4(StandInServer::Mode::kRaw);
  StandInServer v6(StandInServer::Mode::kRaw, 0, true);
  std::string port = std::to_string(v4.port());
  std::vector<std::string> entries = {"tcp://127.0.0.1:" + port, "tcp://localhost:" + port,
                                      "rfc2217://localhost:" + port};
  if (v6.listening()) entries.push_back("tcp://[::1]:" + std::to_string(v6.port()));
  for (const std::string& entry : entries) {
    SCOPED_TRACE(entry);
    SerialOpenResult r = open_serial("COM1", entry, uart, machine);
    ASSERT_EQ(r.error, "");
    ASSERT_NE(r.host, nullptr);
    auto* line = static_cast<NetLine*>(r.host.get());
    if (entry.rfind("rfc2217", 0) == 0) {
      // A plain TCP server says nothing of the option: told once the wait is over.
      EXPECT_TRUE(machine.wait_for([&] { return !line->problem().empty(); }, std::chrono::seconds(10)));
      EXPECT_EQ(line->problem(), entry + ": no answer to RFC 2217 (plain TCP? use tcp://)");
    } else {
      EXPECT_TRUE(machine.wait_for([&] { return line->connected(); }));
      EXPECT_EQ(line->problem(), "");
    }
    uart.attach(nullptr);
  }
  if (!v6.listening()) GTEST_SKIP() << "no IPv6 loopback here: [::1] not tried";
}

}  // namespace
}  // namespace zt
