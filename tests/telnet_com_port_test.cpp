// The Telnet COM port option's client byte by byte: the negotiation and
// the answers of a recorded exchange with ser2net 4.3 (a pty as its
// device), every command's bytes, 0xFF escaped both ways, Telnet's other
// commands and options, notifications split across reads, and the
// fall-back from 1.5 to 2 stop bits.
#include <gtest/gtest.h>

#include <string>

#include "platform/telnet_com_port.h"

namespace zt {
namespace {

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

// IAC SB COM-PORT-OPTION cmd value... IAC SE, the value escaped.
std::string sb(int cmd, std::initializer_list<int> value) {
  std::string s = bytes({255, 250, 44, cmd});
  for (int b : value) {
    s += static_cast<char>(b);
    if (b == 255) s += static_cast<char>(b);
  }
  return s + bytes({255, 240});
}

struct Fed {
  std::string data, reply;
};

Fed feed(TelnetComPort& t, const std::string& in, int64_t now = 0) {
  Fed f;
  t.receive(reinterpret_cast<const uint8_t*>(in.data()), in.size(), now, f.data, f.reply);
  return f;
}

// Each byte in a read of its own.
Fed feed_split(TelnetComPort& t, const std::string& in, int64_t now = 0) {
  Fed all;
  for (char c : in) {
    Fed f = feed(t, std::string(1, c), now);
    all.data += f.data;
    all.reply += f.reply;
  }
  return all;
}

const LineParams kBaudot75 = line_params(1536, kLcrStopBits);  // 75 baud, 5 data bits, 1.5 stop bits

// What ser2net sent on connecting, and its answers to the commands below
// (recorded on a pty: it answers neither SET-CONTROL for RTS and DTR, which
// a pty does not have, nor the masks, nor SET-STOPSIZE 3).
const std::string kSer2netGreeting = bytes({255, 251, 3, 255, 253, 3, 255, 251, 1, 255, 254, 1, 255, 253, 0,
                                            255, 251, 0, 255, 253, 44});
const std::string kSer2netAnswers = sb(112, {3}) + sb(106, {0}) + sb(107, {0}) + sb(101, {0, 0, 0, 75}) +
                                    sb(102, {5}) + sb(103, {1}) + sb(105, {1});

// The commands the client sends once the option is agreed, for 75 baud
// Baudot with RTS and DTR down.
const std::string kFirstCommands = sb(5, {12}) + sb(5, {9}) + sb(12, {3}) + sb(1, {0, 0, 0, 75}) + sb(2, {5}) +
                                   sb(3, {1}) + sb(4, {3}) + sb(5, {1}) + sb(10, {0x1E}) + sb(11, {0xFF});

TEST(TelnetComPort, ARecordedExchangeWithSer2net) {
  TelnetComPort t;
  EXPECT_EQ(t.open(0), bytes({255, 251, 44, 255, 251, 0, 255, 253, 0}));  // WILL COM-PORT, WILL BINARY, DO BINARY
  // Nothing goes before the server agrees.
  EXPECT_EQ(t.set_line(kBaudot75, 0), "");
  EXPECT_EQ(t.set_modem_control(kMcrOut2, 0), "");
  Fed f = feed(t, kSer2netGreeting, 1000);
  // DO SGA, WILL SGA, DONT ECHO (it would echo the codes sent); the
  // options asked for need no answer; then the commands.
  EXPECT_EQ(f.reply, bytes({255, 253, 3, 255, 251, 3, 255, 254, 1}) + kFirstCommands);
  EXPECT_EQ(f.data, "");
  EXPECT_TRUE(t.agreed());
  EXPECT_TRUE(t.binary_in());
  EXPECT_TRUE(t.binary_out());

  // The answers: the rate acknowledged, the modem state known; 1.5 stop
  // bits never answered, so 2 go after half a second (1.5 on the far UART
  // with 5 data bits: the pace stays).
  f = feed(t, kSer2netAnswers, 2000);
  EXPECT_EQ(f.reply, "");
  EXPECT_EQ(t.acknowledged_baud(), 75u);
  EXPECT_TRUE(t.has_modem_state());
  EXPECT_EQ(t.modem_state(), 0);
  EXPECT_EQ(t.deadline_us(), 1000 + com_port::kStopAnswerUs);
  EXPECT_EQ(t.tick(1000 + com_port::kStopAnswerUs - 1), "");
  EXPECT_EQ(t.tick(1000 + com_port::kStopAnswerUs), sb(4, {2}));
  EXPECT_TRUE(t.stop_fallback());
  EXPECT_EQ(t.deadline_us(), 0);
  EXPECT_EQ(t.paced_line().stop_bits, 1.5);
  EXPECT_EQ(feed(t, sb(104, {2})).reply, "");

  // Later changes go at once, only what changed; 1.5 stop bits are 2 for
  // the rest of the connection.
  EXPECT_EQ(t.set_line(line_params(1047, kLcrStopBits), 3000), sb(1, {0, 0, 0, 110}));
  EXPECT_EQ(t.set_modem_control(kMcrOut2 | kMcrRts, 3000), sb(5, {11}));
  EXPECT_EQ(t.unkey(), sb(5, {12}) + sb(5, {9}));

  // A new connection starts over, with what is wanted now.
  t.open(4000);
  f = feed(t, bytes({255, 253, 44}), 4000);
  EXPECT_EQ(f.reply, sb(5, {12}) + sb(5, {9}) + sb(12, {3}) + sb(1, {0, 0, 0, 110}) + sb(2, {5}) + sb(3, {1}) +
                         sb(4, {3}) + sb(5, {1}) + sb(10, {0x1E}) + sb(11, {0xFF}) + sb(5, {11}));
}

TEST(TelnetComPort, EveryCommandsBytes) {
  TelnetComPort t;
  t.open(0);
  t.set_line(kBaudot75, 0);
  feed(t, bytes({255, 253, 44}));
  feed(t, sb(104, {3}));  // this server takes 1.5
  struct Case {
    const char* what;
    uint16_t divisor;
    uint8_t lcr;
    std::string sent;
  } lines[] = {
      {"45.45 baud is 45", 2560, kLcrStopBits, sb(1, {0, 0, 0, 45})},
      {"a rate byte of 0xFF is doubled", 452, kLcrStopBits, sb(1, {0, 0, 0, 255})},
      {"300 baud", 384, kLcrStopBits, sb(1, {0, 0, 1, 44})},
      {"ASCII: 8 data bits, 2 stop bits", 384, 0x07, sb(2, {8}) + sb(4, {2})},
      {"7 data bits, even parity, 1 stop bit", 384, 0x02 | kLcrParity, sb(2, {7}) + sb(3, {3}) + sb(4, {1})},
      {"6 data bits, no parity, 2 stop bits", 384, 0x01 | kLcrStopBits, sb(2, {6}) + sb(3, {1}) + sb(4, {2})},
      {"back to Baudot, 1.5 stop bits", 1536, kLcrStopBits, sb(1, {0, 0, 0, 75}) + sb(2, {5}) + sb(4, {3})},
      {"the same again sends nothing", 1536, kLcrStopBits, ""},
  };
  for (const Case& c : lines) EXPECT_EQ(t.set_line(line_params(c.divisor, c.lcr), 0), c.sent) << c.what;
  EXPECT_FALSE(t.stop_fallback());

  struct Modem {
    const char* what;
    uint8_t mcr;
    std::string sent;
  } modem[] = {
      {"RTS on keys the transmitter", kMcrRts, sb(5, {11})},
      {"DTR on (a Morse element)", kMcrRts | kMcrDtr, sb(5, {8})},
      {"DTR off", kMcrRts, sb(5, {9})},
      {"OUT2 is no line", kMcrRts | kMcrOut2, ""},
      {"RTS off", 0, sb(5, {12})},
      {"both up: DTR first, RTS last", kMcrRts | kMcrDtr, sb(5, {8}) + sb(5, {11})},
      {"both down: RTS first", 0, sb(5, {12}) + sb(5, {9})},
  };
  for (const Modem& m : modem) EXPECT_EQ(t.set_modem_control(m.mcr, 0), m.sent) << m.what;
}

TEST(TelnetComPort, DataIsEscapedBothWaysAndOtherCommandsAreIgnored) {
  TelnetComPort t;
  t.open(0);
  feed(t, bytes({255, 251, 0, 255, 253, 0}));  // binary both ways
  std::string out;
  for (int b : {0x1F, 0xFF, 0x0D, 0x00, 0x0A}) t.data(static_cast<uint8_t>(b), out);
  EXPECT_EQ(out, bytes({0x1F, 0xFF, 0xFF, 0x0D, 0x00, 0x0A}));
  // IAC IAC is 0xFF; NOP, GA, AYT, a stray SE are no data.
  Fed f = feed(t, bytes({0x03, 255, 255, 0x0D, 0x00, 255, 241, 0x19, 255, 249, 255, 246, 255, 240, 0x0A}));
  EXPECT_EQ(f.data, bytes({0x03, 0xFF, 0x0D, 0x00, 0x19, 0x0A}));
  EXPECT_EQ(f.reply, "");

  // Outside binary mode a CR goes as CR NUL and comes as CR NUL.
  TelnetComPort nvt;
  nvt.open(0);
  feed(nvt, bytes({255, 252, 0, 255, 254, 0}));  // WONT, DONT BINARY: refused
  EXPECT_FALSE(nvt.binary_out());
  out.clear();
  for (int b : {0x0D, 0x0A, 0xFF}) nvt.data(static_cast<uint8_t>(b), out);
  EXPECT_EQ(out, bytes({0x0D, 0x00, 0x0A, 0xFF, 0xFF}));
  EXPECT_EQ(feed_split(nvt, bytes({0x0D, 0x00, 0x0D, 0x0A, 0x00})).data, bytes({0x0D, 0x0D, 0x0A, 0x00}));
}

TEST(TelnetComPort, NotificationsSplitAcrossReadsAreTakenWhole) {
  TelnetComPort t;
  t.open(0);
  feed(t, bytes({255, 253, 44}));
  // Modem state 0xFF (escaped inside the subnegotiation) and a framing
  // error, with data around them, one byte a read.
  std::string in = bytes({0x01}) + sb(107, {0xFF}) + bytes({0x02}) + sb(106, {0x08 | 0x01 | 0x60}) + bytes({0x03});
  Fed f;
  for (size_t i = 0; i < in.size(); ++i) {
    Fed one = feed(t, in.substr(i, 1));
    f.data += one.data;
    if (i + 1 < 1 + sb(107, {0xFF}).size()) {
      EXPECT_FALSE(t.has_modem_state()) << "at byte " << i;
    }
  }
  EXPECT_EQ(f.data, bytes({0x01, 0x02, 0x03}));
  EXPECT_EQ(t.modem_state(), 0xFF);
  EXPECT_EQ(t.take_line_errors(), kLsrFraming);  // data ready and the transmitter bits are not errors
  EXPECT_EQ(t.take_line_errors(), 0);
  // Flow control from the server.
  feed_split(t, sb(108, {}));
  EXPECT_TRUE(t.suspended());
  feed(t, sb(109, {}));
  EXPECT_FALSE(t.suspended());
  // Another option's subnegotiation, an overlong one and one cut short by
  // a command are dropped; the data after them comes through.
  std::string overlong = bytes({255, 250, 44, 107}) + std::string(100, '\x30') + bytes({255, 240});
  f = feed(t, bytes({255, 250, 24, 1, 255, 240}) + overlong + bytes({255, 250, 44, 107, 0x10, 255, 241, 0x04}));
  EXPECT_EQ(f.data, bytes({0x04}));
  EXPECT_EQ(t.modem_state(), 0xFF);
}

TEST(TelnetComPort, OtherOptionsAreRefusedAndNothingLoops) {
  TelnetComPort t;
  t.open(0);
  struct Case {
    const char* what;
    std::string in, reply;
  } cases[] = {
      {"DO ECHO: refused", bytes({255, 253, 1}), bytes({255, 252, 1})},
      {"WILL TERMINAL-TYPE: refused", bytes({255, 251, 24}), bytes({255, 254, 24})},
      {"WONT of an option that is off: nothing", bytes({255, 252, 24}), ""},
      {"DONT of an option that is off: nothing", bytes({255, 254, 24}), ""},
      {"WILL SGA: taken", bytes({255, 251, 3}), bytes({255, 253, 3})},
      {"WILL SGA again: nothing", bytes({255, 251, 3}), ""},
      {"WILL BINARY, asked for: nothing", bytes({255, 251, 0}), ""},
      {"WONT BINARY once on: agreed", bytes({255, 252, 0}), bytes({255, 254, 0})},
      {"DONT COM-PORT: refused", bytes({255, 254, 44}), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(feed(t, c.in).reply, c.reply) << c.what;
  EXPECT_TRUE(t.refused());
  EXPECT_FALSE(t.agreed());
  EXPECT_EQ(t.set_modem_control(kMcrRts, 0), "");  // nothing can be said
  EXPECT_EQ(t.unkey(), "");
}

TEST(TelnetComPort, OneAndAHalfStopBitsFallBackToTwoWhenNotTaken) {
  const std::string no_15_yet = sb(101, {0, 0, 0, 75}) + sb(102, {5}) + sb(103, {1});
  struct Case {
    const char* what;
    std::string answers;   // after the commands went out
    std::string reply;     // what the client sends on them
    bool fallback;
  } cases[] = {
      {"taken", no_15_yet + sb(104, {3}), "", false},
      {"answered with 1", no_15_yet + sb(104, {1}), sb(4, {2}), true},
      {"answered with 2: already 2", no_15_yet + sb(104, {2}), "", true},
      // Every command answered in order, but not the stop size: the answer
      // to no flow control, sent after it, says so at once.
      {"a later command answered first", sb(105, {12}) + sb(105, {9}) + sb(112, {3}) + no_15_yet + sb(105, {1}),
       sb(4, {2}), true},
      // Answers to the commands sent before the stop size are not taken
      // for it.
      {"earlier answers only", sb(105, {12}) + sb(105, {9}), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TelnetComPort t;
    t.open(0);
    t.set_line(kBaudot75, 0);
    ASSERT_EQ(feed(t, bytes({255, 253, 44})).reply, kFirstCommands);
    Fed f = feed(t, c.answers, 100);
    EXPECT_EQ(f.reply, c.reply);
    EXPECT_EQ(t.stop_fallback(), c.fallback);
  }
}

TEST(TelnetComPort, ThePaceFollowsALowerRateTheServerSet) {
  TelnetComPort t;
  t.open(0);
  t.set_line(line_params(384, 0x07), 0);  // 300 baud asked
  feed(t, bytes({255, 253, 44}));
  EXPECT_EQ(t.paced_line().baud, 300.0);
  feed(t, sb(101, {0, 0, 0, 150}));  // the server could do 150 only
  EXPECT_EQ(t.acknowledged_baud(), 150u);
  EXPECT_EQ(t.paced_line().baud, 150.0);
  feed(t, sb(101, {0, 0, 4, 176}));  // a higher rate does not speed the codes up
  EXPECT_EQ(t.paced_line().baud, 300.0);
}

}  // namespace
}  // namespace zt
