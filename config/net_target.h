#pragma once
// The COM targets that reach a terminal unit over the network:
// "rfc2217://HOST:PORT" (a serial port server speaking the Telnet COM port
// option, which carries the line settings and the modem lines) and
// "tcp://HOST:PORT" (a plain TCP socket: the bytes only). HOST is an IPv4
// address, an IPv6 address in brackets ("[::1]") or a host name; PORT is
// 1 to 65535. Checked here with the other host options, opened by the
// Linux backend.
#include <string>

namespace zt {

struct NetTarget {
  enum class Kind { kNone, kRfc2217, kTcp };
  Kind kind = Kind::kNone;
  std::string host;  // without the brackets of an IPv6 address
  int port = 0;
  std::string label;  // the target as given, for messages
};

// Returns what a COM target names; kind kNone for anything that does not
// start with "rfc2217://" or "tcp://", and for a malformed one (see
// check_net_target()).
NetTarget net_target(const std::string& value);

// Checks a network target of a port. Returns an empty string (also for
// targets of other kinds), or what is wrong with it (e.g. "the port is
// missing (rfc2217://HOST:PORT)").
std::string check_net_target(const std::string& value, bool serial_port);

}  // namespace zt
