// The Telnet COM port option's client on whatever a server sends, split
// anywhere, between the program's line and modem-line changes and the
// time-outs. What the client sends is always well-formed Telnet (whole
// option negotiations and COM port commands, nothing else), the data it
// passes on is never more than it was given, its answers stay in
// proportion to what came (no negotiation loops), and a data byte goes out
// escaped.
#include <string>

#include "fuzz/program_driver.h"
#include "platform/telnet_com_port.h"

namespace {

using zt::fuzz::fail;

// Checks that bytes are only negotiations and COM port subnegotiations.
void check_commands(const std::string& s) {
  size_t i = 0;
  auto at = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  while (i < s.size()) {
    if (at(i) != 255 || i + 2 >= s.size()) fail("a byte outside a command in what the client sends");
    uint8_t verb = at(i + 1);
    if (verb >= 251) {
      i += 3;
      continue;
    }
    if (verb != 250 || at(i + 2) != 44 || i + 3 >= s.size()) fail("a command that is no negotiation or COM port one");
    uint8_t cmd = at(i + 3);
    if (cmd < 1 || cmd > 12) fail("a COM port command out of range");
    size_t k = i + 4;
    for (;;) {
      if (k + 1 >= s.size()) fail("an unfinished subnegotiation");
      if (at(k) == 255) {
        if (at(k + 1) == 240) break;
        if (at(k + 1) != 255) fail("a lone IAC inside a subnegotiation");
        k += 2;
        continue;
      }
      ++k;
    }
    i = k + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  zt::TelnetComPort t;
  int64_t now = 0;
  std::string sent = t.open(now);
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: {
        std::string chunk = in.ConsumeRandomLengthString(64);
        std::string got, reply;
        t.receive(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), now, got, reply);
        if (got.size() > chunk.size()) fail("more data than came");
        if (reply.size() > 3 * chunk.size() + 200) fail("answers out of proportion to what came");
        sent += reply;
        break;
      }
      case 1: {
        auto divisor = in.ConsumeIntegral<uint16_t>();
        auto lcr = in.ConsumeIntegral<uint8_t>();
        sent += t.set_line(zt::line_params(divisor, lcr), now);
        break;
      }
      case 2:
        sent += t.set_modem_control(in.ConsumeIntegral<uint8_t>(), now);
        break;
      case 3: {
        now += in.ConsumeIntegralInRange<int64_t>(0, 1'000'000);
        sent += t.tick(now);
        auto b = in.ConsumeIntegral<uint8_t>();
        std::string out;
        t.data(b, out);
        std::string want(1, static_cast<char>(b));
        if (b == 255) want += '\xFF';
        if (b == '\r' && !t.binary_out()) want += '\0';
        if (out != want) fail("a data byte not escaped as it must be");
        break;
      }
    }
    if (t.agreed() && t.refused()) fail("the option both agreed and refused");
    if (t.paced_line().char_time_us() < 0) fail("a negative character time");
  }
  sent += t.unkey();
  check_commands(sent);
  return 0;
}
