// Reading "rfc2217://HOST:PORT" and "tcp://HOST:PORT".
#include "config/net_target.h"

#include <arpa/inet.h>

#include <cctype>

namespace zt {

namespace {

struct Scheme {
  const char* prefix;
  NetTarget::Kind kind;
};
constexpr Scheme kSchemes[] = {
    {"rfc2217://", NetTarget::Kind::kRfc2217},
    {"tcp://", NetTarget::Kind::kTcp},
};

// Returns the scheme a value starts with, or null.
const Scheme* scheme_of(const std::string& value) {
  for (const Scheme& s : kSchemes)
    if (value.rfind(s.prefix, 0) == 0) return &s;
  return nullptr;
}

// A host name as the resolver takes it: labels of letters, digits, '-' and
// '_' (which some local names carry), separated by dots.
bool good_host_name(const std::string& host) {
  // 253 characters is the longest a DNS name can be in text form.
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') return false;
  char prev = '.';
  for (char c : host) {
    bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    // Only an empty label between two dots is refused; a single dot at the end passes.
    if (!ok || (c == '.' && prev == '.')) return false;
    prev = c;
  }
  return true;
}

// An IPv6 address, with a zone after '%' for a link-local one
// ("fe80::1%eth0").
bool good_ipv6(const std::string& host) {
  // inet_pton does not take a zone, so it is cut off first and checked by the host name rule.
  size_t pct = host.find('%');
  std::string address = host.substr(0, pct);
  in6_addr a6;
  if (inet_pton(AF_INET6, address.c_str(), &a6) != 1) return false;
  if (pct == std::string::npos) return true;
  std::string zone = host.substr(pct + 1);
  return !zone.empty() && good_host_name(zone);
}

// Parses the part after the scheme into t; returns what is wrong, or "".
std::string parse(const std::string& rest, const std::string& usage, NetTarget& t) {
  std::string host, port;
  if (!rest.empty() && rest[0] == '[') {
    size_t close = rest.find(']');
    if (close == std::string::npos) return "the IPv6 address has no closing bracket";
    host = rest.substr(1, close - 1);
    if (!good_ipv6(host)) return "bad IPv6 address '" + host + "'";
    // For "[::1]:23" close is 4 and the port starts at 6. This test also guarantees that close + 2
    // is within the string, so the substr below cannot throw.
    if (close + 1 >= rest.size() || rest[close + 1] != ':') return "the port is missing (" + usage + ")";
    port = rest.substr(close + 2);
  } else {
    size_t colon = rest.rfind(':');
    if (colon == std::string::npos) return "the port is missing (" + usage + ")";
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    // The split was at the last colon, so "::1:23" leaves "::1" as host. Testing this before
    // good_host_name gives the hint about brackets instead of a plain "bad host".
    if (host.find(':') != std::string::npos) return "an IPv6 address goes in brackets ([" + host + "]:PORT)";
    if (host.empty()) return "the host is missing (" + usage + ")";
    if (!good_host_name(host)) return "bad host '" + host + "'";
  }
  // Five digits at most keep stoi from throwing. Malformed ports become 0 and share the range
  // error below.
  bool digits = !port.empty() && port.size() <= 5;
  for (char c : port) digits = digits && c >= '0' && c <= '9';
  int number = digits ? std::stoi(port) : 0;
  if (number < 1 || number > 65535) return "bad port '" + port + "' (1 to 65535)";
  t.host = host;
  t.port = number;
  return "";
}

std::string parse_target(const std::string& value, NetTarget& t) {
  const Scheme* s = scheme_of(value);
  // An empty result therefore also covers text that is no network target; t is then left
  // untouched.
  if (!s) return "";
  std::string usage = std::string(s->prefix) + "HOST:PORT";
  std::string error = parse(value.substr(std::string(s->prefix).size()), usage, t);
  if (error.empty()) {
    t.kind = s->kind;
    t.label = value;
  }
  return error;
}

}  // namespace

// Drops the error text, so a malformed target and a non-network one give the same default result.
// check_net_target tells them apart.
NetTarget net_target(const std::string& value) {
  NetTarget t;
  if (!parse_target(value, t).empty()) return NetTarget{};
  return t;
}

std::string check_net_target(const std::string& value, bool serial_port) {
  if (!scheme_of(value)) return "";
  // Comes before parsing, so a malformed address on an LPT port is reported as the wrong kind of
  // port.
  if (!serial_port) return "network ports are for COM ports only";
  NetTarget t;
  return parse_target(value, t);
}

}  // namespace zt
