/*
 * Turns a host and port into socket addresses, and starts and checks non-blocking TCP connections.
 * A numeric host is answered within the Resolution constructor, a name by a detached thread;
 * either way the result lands in Shared, where done() and addresses() read it under the lock. A
 * caller waits on fd() if there is one, takes the addresses, and for each one it tries calls
 * start_connect(), waits until the socket is writable and asks connect_result().
 */
#include "platform/linux/net_connect.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace zt {

// Owned jointly by the Resolution and its thread. The eventfd closes only with the last owner, so
// a thread that outlives the Resolution still writes to its own descriptor and not to a reused
// number.
struct Resolution::Shared {
  mutable std::mutex lock;
  bool done = false;
  std::vector<NetAddress> addresses;
  std::string error;
  int fd = -1;
  ~Shared() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {

// Returns the addresses of host and port, or none with the reason.
std::vector<NetAddress> resolve(const std::string& host, int port, bool numeric, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type getaddrinfo() would list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | (numeric ? AI_NUMERICHOST : 0);
  addrinfo* list = nullptr;
  std::vector<NetAddress> out;
  int r = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
  if (r != 0) {
    // The host is in the target the caller names beside these words.
    *error = r == EAI_NONAME || r == EAI_NODATA ? "unknown host"
             : r == EAI_AGAIN               ? "no answer from the name server"
                                            : std::string(gai_strerror(r));
    return out;
  }
  for (addrinfo* a = list; a; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    NetAddress n;
    std::memcpy(&n.addr, a->ai_addr, a->ai_addrlen);
    n.len = a->ai_addrlen;
    out.push_back(n);
  }
  freeaddrinfo(list);
  if (out.empty()) *error = "unknown host";
  return out;
}

// An IPv4 or IPv6 address (a zone after '%' included): no name server needed.
bool numeric_host(const std::string& host) {
  in_addr a4;
  in6_addr a6;
  // inet_pton() knows no zones, so a suffix such as %eth0 is cut off for the test; resolve() still
  // gets the whole host.
  std::string address = host.substr(0, host.find('%'));
  return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, address.c_str(), &a6) == 1;
}

}  // namespace

Resolution::Resolution(const std::string& host, int port) : m_shared(std::make_shared<Shared>()) {
  if (numeric_host(host)) {
    // No lock is needed: no other thread has the shared state yet.
    m_shared->addresses = resolve(host, port, true, &m_shared->error);
    m_shared->done = true;
    return;
  }
  m_shared->fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_shared->fd < 0) {
    m_shared->error = std::strerror(errno);
    m_shared->done = true;
    return;
  }
  // The thread keeps the shared answer alive; whoever goes last frees it.
  std::thread([shared = m_shared, host, port] {
    std::string error;
    std::vector<NetAddress> found = resolve(host, port, false, &error);
    std::lock_guard g(shared->lock);
    shared->addresses = std::move(found);
    shared->error = std::move(error);
    // Set before the write, so that a caller woken by the descriptor finds done() true.
    shared->done = true;
    uint64_t one = 1;
    (void)!::write(shared->fd, &one, sizeof one);
  }).detach();
}

Resolution::~Resolution() = default;

int Resolution::fd() const { return m_shared->fd; }

bool Resolution::done() const {
  std::lock_guard g(m_shared->lock);
  return m_shared->done;
}

// Ask done() first: before that, both the list and the error are empty.
std::vector<NetAddress> Resolution::addresses(std::string* error) const {
  std::lock_guard g(m_shared->lock);
  *error = m_shared->error;
  return m_shared->addresses;
}

int start_connect(const NetAddress& address, int* err) {
  int fd = socket(address.addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *err = errno;
    return -1;
  }
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address.addr), address.len) == 0 || errno == EINPROGRESS)
    return fd;
  *err = errno;
  ::close(fd);
  return -1;
}

int connect_result(int fd) {
  int err = 0;
  socklen_t len = sizeof err;
  // A connection still in progress also reads as 0 here, so the socket must have become writable
  // first. Reading SO_ERROR clears it, so a second call would not repeat the failure.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
  return err;
}

std::string net_error_words(int err) {
  switch (err) {
    case ECONNREFUSED: return "connection refused";
    case ETIMEDOUT: return "no answer from the server";
    case EHOSTUNREACH:
    case ENETUNREACH: return "no route to the server";
    case ECONNRESET: return "the connection was reset";
    case EPIPE: return "the server closed the connection";
    default: return std::strerror(err);
  }
}

}  // namespace zt
