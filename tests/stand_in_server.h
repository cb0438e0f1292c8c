#pragma once
// A stand-in serial port server on the loopback for the network line's
// tests: it accepts one connection at a time and keeps what comes in the
// order it came, the data bytes and (in RFC 2217 mode) the COM port
// option's commands, each answered as a server answers (the command plus
// 100 with the value), 1.5 stop bits only when told to. It can send to the
// client, drop the connection and stop or start listening.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zt::testing_net {

class StandInServer {
 public:
  enum class Mode { kRaw, kRfc2217 };
  struct Item {
    bool command = false;  // else a data byte
    uint8_t cmd = 0;       // the client's command number
    std::string value;     // its value, unescaped
    uint8_t byte = 0;      // the data byte
    int connection = 0;    // 1 for the first connection

    // A command as "cmd:value", the value's bytes in hex.
    std::string command_text() const {
      std::string s = std::to_string(cmd) + ":";
      for (unsigned char c : value) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", c);
        s += hex;
      }
      return s;
    }
  };

  // Listens on 127.0.0.1 (or [::1]) at the port (0: any free one).
  explicit StandInServer(Mode mode, int port = 0, bool ipv6 = false) : m_mode(mode), m_ipv6(ipv6) {
    pipe2(m_wake, O_CLOEXEC | O_NONBLOCK);
    listen_on(port);
    m_thread = std::thread([this] { run(); });
  }
  ~StandInServer() {
    {
      std::lock_guard g(m_lock);
      m_stop = true;
    }
    poke();
    m_thread.join();
    for (int fd : {m_listen, m_conn, m_wake[0], m_wake[1]})
      if (fd >= 0) ::close(fd);
  }
  StandInServer(const StandInServer&) = delete;
  StandInServer& operator=(const StandInServer&) = delete;

  int port() const { return m_port; }
  // Whether it could listen (an IPv6 loopback may be missing).
  bool listening() const { return m_listening; }
  // Answers SET-STOPSIZE 3 (ser2net does not).
  void answer_one_and_half(bool on) {
    std::lock_guard g(m_lock);
    m_answer_15 = on;
  }
  // Sends bytes to the client as they are.
  void send(const std::string& bytes) {
    std::lock_guard g(m_lock);
    m_to_send += bytes;
    poke();
  }
  // Closes the connection (the client sees the server gone).
  void drop() { act([this] { close_conn(); }); }
  // Stops listening: a new connection is refused.
  void stop_listening() {
    act([this] {
      close_conn();
      ::close(m_listen);
      m_listen = -1;
    });
  }
  void listen_again() { act([this] { listen_on(m_port); }); }
  // Stops reading what the client sends (its data piles up).
  void stop_reading() {
    std::lock_guard g(m_lock);
    m_reading = false;
  }

  int connections() const {
    std::lock_guard g(m_lock);
    return m_connections;
  }
  bool connected() const {
    std::lock_guard g(m_lock);
    return m_conn >= 0;
  }
  std::vector<Item> record() const {
    std::lock_guard g(m_lock);
    return m_record;
  }
  // The data bytes received so far.
  std::string data() const {
    std::lock_guard g(m_lock);
    std::string d;
    for (const Item& i : m_record)
      if (!i.command) d += static_cast<char>(i.byte);
    return d;
  }
  // Waits until pred() holds (checked at every change); false after the time-out.
  bool wait(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      uint64_t seen;
      {
        std::lock_guard g(m_lock);
        seen = m_changes;
      }
      if (pred()) return true;
      std::unique_lock g(m_lock);
      if (!m_changed.wait_until(g, until, [&] { return m_changes != seen; })) return pred();
    }
  }

 private:
  void changed() {
    ++m_changes;
    m_changed.notify_all();
  }
  void poke() {
    char b = 1;
    (void)!::write(m_wake[1], &b, 1);
  }
  void act(std::function<void()> f) {
    std::unique_lock g(m_lock);
    m_action = std::move(f);
    poke();
    m_changed.wait(g, [&] { return !m_action; });
  }
  void listen_on(int port) {
    m_listen = socket(m_ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    int small = 2048;  // a small window, so that a client's unread data piles up soon
    setsockopt(m_listen, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_storage st{};
    socklen_t len;
    if (m_ipv6) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&st);
      a->sin6_family = AF_INET6;
      a->sin6_addr = in6addr_loopback;
      a->sin6_port = htons(static_cast<uint16_t>(port));
      setsockopt(m_listen, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
      len = sizeof *a;
    } else {
      auto* a = reinterpret_cast<sockaddr_in*>(&st);
      a->sin_family = AF_INET;
      a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a->sin_port = htons(static_cast<uint16_t>(port));
      len = sizeof *a;
    }
    m_listening = bind(m_listen, reinterpret_cast<sockaddr*>(&st), len) == 0 && listen(m_listen, 4) == 0;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&st), &len);
    m_port = ntohs(m_ipv6 ? reinterpret_cast<sockaddr_in6*>(&st)->sin6_port
                          : reinterpret_cast<sockaddr_in*>(&st)->sin_port);
  }
  void close_conn() {
    if (m_conn >= 0) ::close(m_conn);
    m_conn = -1;
    m_rx = 0;
    m_to_send.clear();
    changed();
  }
  // Takes bytes from the client (m_lock held).
  void take(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      uint8_t b = p[i];
      if (m_mode == Mode::kRaw) {
        m_record.push_back({false, 0, {}, b, m_connections});
        continue;
      }
      switch (m_rx) {
        case 0:  // data
          if (b == 255) m_rx = 1;
          else m_record.push_back({false, 0, {}, b, m_connections});
          break;
        case 1:  // after IAC
          if (b == 255) {
            m_record.push_back({false, 0, {}, 255, m_connections});
            m_rx = 0;
          } else if (b == 250) {
            m_sb.clear();
            m_rx = 3;
          } else {
            m_rx = b >= 251 ? 2 : 0;
          }
          break;
        case 2:  // the option of WILL/WONT/DO/DONT
          m_rx = 0;
          break;
        case 3:  // subnegotiation
          if (b == 255) m_rx = 4;
          else m_sb += static_cast<char>(b);
          break;
        case 4:
          if (b == 255) {
            m_sb += static_cast<char>(255);
            m_rx = 3;
          } else {
            if (b == 240 && m_sb.size() >= 2 && static_cast<uint8_t>(m_sb[0]) == 44) command();
            m_rx = 0;
          }
          break;
      }
    }
  }
  void command() {
    uint8_t cmd = static_cast<uint8_t>(m_sb[1]);
    std::string value = m_sb.substr(2);
    m_record.push_back({true, cmd, value, 0, m_connections});
    if (cmd == 4 && value == "\x03" && !m_answer_15) return;
    std::string answer = {'\xFF', '\xFA', 44, static_cast<char>(cmd + 100)};
    for (char c : value) {
      answer += c;
      if (c == '\xFF') answer += c;
    }
    answer += "\xFF\xF0";
    m_to_send += answer;
  }
  void run() {
    std::unique_lock g(m_lock);
    while (!m_stop) {
      if (m_action) {
        m_action();
        m_action = nullptr;
        changed();
      }
      if (m_conn >= 0 && !m_to_send.empty()) {
        ssize_t n = ::send(m_conn, m_to_send.data(), m_to_send.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) m_to_send.erase(0, static_cast<size_t>(n));
      }
      pollfd p[3] = {{m_wake[0], POLLIN, 0},
                     {m_listen, static_cast<short>(m_listen >= 0 && m_conn < 0 ? POLLIN : 0), 0},
                     {m_conn, static_cast<short>((m_reading ? POLLIN : 0) | (m_to_send.empty() ? 0 : POLLOUT)), 0}};
      g.unlock();
      poll(p, 3, 1000);
      g.lock();
      if (p[0].revents) {
        char buf[64];
        while (::read(m_wake[0], buf, sizeof buf) > 0) {
        }
      }
      if (p[1].revents && m_listen >= 0 && m_conn < 0) {
        m_conn = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (m_conn >= 0) {
          ++m_connections;
          // What was given to send before the connection was taken goes now.
          if (m_mode == Mode::kRfc2217)  // DO COM-PORT, WILL and DO BINARY first
            m_to_send = std::string("\xFF\xFD\x2C\xFF\xFB\x00\xFF\xFD\x00", 9) + m_to_send;
          changed();
        }
      }
      if (m_conn >= 0 && (p[2].revents & (POLLIN | POLLHUP | POLLERR)) && m_reading) {
        uint8_t buf[4096];
        ssize_t n = ::recv(m_conn, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
          take(buf, static_cast<size_t>(n));
          changed();
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          close_conn();
        }
      }
    }
  }

  Mode m_mode;
  bool m_ipv6;
  bool m_listening = false;
  int m_port = 0;
  int m_listen = -1, m_conn = -1;
  int m_wake[2] = {-1, -1};
  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  std::function<void()> m_action;
  bool m_stop = false;
  bool m_answer_15 = true;
  bool m_reading = true;
  int m_connections = 0;
  uint64_t m_changes = 0;
  int m_rx = 0;
  std::string m_sb, m_to_send;
  std::vector<Item> m_record;
  std::thread m_thread;
};

}  // namespace zt::testing_net
