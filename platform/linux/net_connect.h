#pragma once
// Reaching a server over TCP without holding up the caller. A host name is
// resolved in a thread of its own, since the resolver may take seconds (a
// name server that does not answer): the caller waits on a descriptor it
// can poll beside its others, and a line closed meanwhile leaves the
// resolution behind to end by itself. Numeric addresses need no thread.
// Connections are made non-blocking; only ever outwards.
#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

namespace zt {

struct NetAddress {
  sockaddr_storage addr{};
  socklen_t len = 0;
};

class Resolution {
 public:
  // Starts resolving host and port (TCP, IPv4 and IPv6).
  Resolution(const std::string& host, int port);
  ~Resolution();
  Resolution(const Resolution&) = delete;
  Resolution& operator=(const Resolution&) = delete;

  // A descriptor that becomes readable once the answer is there (-1 when
  // it was there at once).
  int fd() const;
  bool done() const;
  // The addresses found, in the resolver's order; empty on failure, with
  // the reason in `error`.
  std::vector<NetAddress> addresses(std::string* error) const;

 private:
  struct Shared;
  std::shared_ptr<Shared> m_shared;
};

// Starts a non-blocking connection. Returns the socket, which is writable
// once the connection is made or has failed (connect_result() tells), or
// -1 with the error in *err.
int start_connect(const NetAddress& address, int* err);
// Returns 0 once a started connection is made, else its error.
int connect_result(int fd);

// Returns the operator's words for a connection's error.
std::string net_error_words(int err);

}  // namespace zt
