#include "platform/linux/net_line.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>

#include "platform/linux/net_connect.h"
#include "platform/linux/serial_release.h"

namespace zt {

namespace {

// Codes waiting while a server holds the data back (FLOWCONTROL-SUSPEND):
// beyond these, new ones are dropped.
constexpr size_t kMaxEvents = 4096;
// A connection that ends within this time counts as a failure in a row for
// the growing wait (a server that takes the connection and drops it).
constexpr int64_t kSteadyUs = 10'000'000;
// How long the resolver may take before the try counts as failed.
constexpr int64_t kResolveUs = 30'000'000;

int64_t mono_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int poll_ms(int64_t now_us, int64_t until_us) {
  if (until_us == INT64_MAX) return -1;
  if (until_us <= now_us) return 0;
  return static_cast<int>(std::min<int64_t>((until_us - now_us + 999) / 1000, INT_MAX));
}

void set_line_options(int fd, const NetLineTimes& t) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // a code is one byte: no waiting for more
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &t.keepalive_idle_s, sizeof t.keepalive_idle_s);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &t.keepalive_interval_s, sizeof t.keepalive_interval_s);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &t.keepalive_count, sizeof t.keepalive_count);
  unsigned user_timeout = static_cast<unsigned>(t.write_timeout_ms);
  setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &user_timeout, sizeof user_timeout);
}

// Sends what is left of out within ms.
void flush_for(int fd, std::string& out, int ms) {
  int64_t until = mono_us() + ms * 1000LL;
  while (!out.empty()) {
    ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      out.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return;
    int64_t now = mono_us();
    if (now >= until) return;
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, poll_ms(now, until));
  }
}

// Ends the sending side and reads what still comes until the server
// closes too (within ms): a socket closed with unread bytes is reset, and
// a reset may cost the server the last words before it.
void close_gently(int fd, int ms) {
  shutdown(fd, SHUT_WR);
  int64_t until = mono_us() + ms * 1000LL;
  char buf[512];
  for (;;) {
    int64_t now = mono_us();
    if (now >= until) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, poll_ms(now, until)) <= 0) break;
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
  }
  ::close(fd);
}

}  // namespace

std::string net_notice(const std::string& label, const std::string& reason) {
  std::string target = label;
  const size_t room = kNoticeWidth > reason.size() + 2 ? kNoticeWidth - reason.size() - 2 : 0;
  if (target.size() > room) {
    // The scheme and the port stay; the host gives up its middle.
    const size_t host = target.find("://") + 3;
    const size_t port = target.rfind(':');
    const std::string tail = "..." + target.substr(port);
    const size_t keep = room > host + tail.size() ? room - tail.size() : host;
    target = target.substr(0, std::max(keep, host)) + tail;
  }
  return target + ": " + reason;
}

NetLine::NetLine(NetTarget target, Uart8250& uart, Machine& machine, NetLineTimes times)
    : m_target(std::move(target)),
      m_rfc2217(m_target.kind == NetTarget::Kind::kRfc2217),
      m_uart(uart),
      m_machine(machine),
      m_times(times),
      m_pacer(uart, machine) {
  m_line = line_params(2560, kLcrStopBits);  // until the program sets the line up
}

NetLine::~NetLine() { close(); }

std::string NetLine::open() {
  if (m_open) return {};
  m_wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_wake_fd < 0 || pipe2(m_done_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    if (m_wake_fd >= 0) ::close(m_wake_fd);
    m_wake_fd = -1;
    return m_target.label + ": out of descriptors";
  }
  m_stop = false;
  m_last_call = false;
  m_open = true;
  m_pacer.set_char_time_us(m_line.char_time_us());
  m_pacer.start([this](uint8_t c) { emit(c); });
  m_thread = std::thread([this] { run(); });
  if (m_rfc2217) m_unkey_slot = serial_release::add_unkey(unkey_at_exit, this);
  // A moment for the first connection, so that a serial printer here is
  // clear to send at its first byte; a link that takes longer (or fails)
  // goes on in the helper.
  std::unique_lock g(m_lock);
  m_state_changed.wait_for(g, std::chrono::milliseconds(m_times.first_connect_ms),
                           [&] { return (m_up && (!m_rfc2217 || m_codec_agreed)) || !m_problem.empty(); });
  return {};
}

void NetLine::close() {
  if (!m_open) return;
  m_open = false;
  serial_release::remove_unkey(m_unkey_slot);
  m_unkey_slot = -1;
  m_pacer.stop();  // no more codes; those waiting count as gone
  m_stop = true;
  wake_thread();
  m_thread.join();
  for (int fd : {m_wake_fd, m_done_pipe[0], m_done_pipe[1]})
    if (fd >= 0) ::close(fd);
  m_wake_fd = m_done_pipe[0] = m_done_pipe[1] = -1;
  {
    std::lock_guard g(m_lock);
    m_events.clear();
    m_up = false;
  }
  if (m_uart.host() == this) m_uart.attach(nullptr);
}

void NetLine::wake_thread() {
  uint64_t one = 1;
  if (m_wake_fd >= 0) (void)!::write(m_wake_fd, &one, sizeof one);
}

void NetLine::unkey_at_exit(void* self) {
  // Async-signal-safe: an atomic, a write and a poll. The helper, which
  // takes no signals, says the last words and answers.
  auto* me = static_cast<NetLine*>(self);
  me->m_last_call.store(true);
  me->wake_thread();
  pollfd p{me->m_done_pipe[0], POLLIN, 0};
  poll(&p, 1, 1500);
}

void NetLine::set_line(const LineParams& params) {
  {
    std::lock_guard g(m_lock);
    m_line = params;
    m_events.push_back({Event::Kind::kLine, 0, params});
  }
  m_pacer.set_char_time_us(params.char_time_us());
  wake_thread();
}

void NetLine::set_modem_control(uint8_t mcr) {
  {
    std::lock_guard g(m_lock);
    m_mcr = mcr;
    m_events.push_back({Event::Kind::kModem, mcr, {}});
  }
  wake_thread();
}

void NetLine::send(uint8_t code) {
  if (!m_open) {
    m_uart.transmitted();  // nothing wired: gone at once
    return;
  }
  m_pacer.send(code);
}

void NetLine::emit(uint8_t code) {
  {
    std::lock_guard g(m_lock);
    if (m_events.size() >= kMaxEvents) return;
    m_events.push_back({Event::Kind::kData, code, {}});
  }
  wake_thread();
}

uint8_t NetLine::modem_status() {
  std::lock_guard g(m_lock);
  if (!m_up) return 0;  // no line, nobody clear to send
  if (!m_rfc2217 || !m_have_modem_state) return kMsrCts;
  return m_modem_state & 0xF0;
}

std::string NetLine::problem() const {
  std::lock_guard g(m_lock);
  return m_problem;
}

bool NetLine::connected() const {
  std::lock_guard g(m_lock);
  return m_up && (!m_rfc2217 || m_codec_agreed);
}

int NetLine::connections() const {
  std::lock_guard g(m_lock);
  return m_connections;
}

void NetLine::set_problem(std::string text) {
  bool changed;
  {
    std::lock_guard g(m_lock);
    changed = text != m_problem;
    m_problem = std::move(text);
  }
  if (changed) state_changed();
}

void NetLine::state_changed() {
  m_state_changed.notify_all();
  m_machine.wake();
}

int64_t NetLine::retry_wait_ms() {
  int64_t ms = m_times.retry_ms;
  for (int i = 1; i < m_failures && ms < m_times.retry_max_ms; ++i) ms = ms * 3 / 2;
  return std::min<int64_t>(ms, m_times.retry_max_ms);
}

void NetLine::encode(const Event& e, int64_t now_us, std::string& out) {
  // A plain socket carries the codes alone.
  switch (e.kind) {
    case Event::Kind::kData:
      if (m_rfc2217) m_codec.data(e.value, out);
      else out += static_cast<char>(e.value);
      break;
    case Event::Kind::kModem:
      if (m_rfc2217) out += m_codec.set_modem_control(e.value, now_us);
      break;
    case Event::Kind::kLine:
      if (m_rfc2217) out += m_codec.set_line(e.line, now_us);
      break;
  }
}

NetLine::Wait NetLine::wait_for(int fd, short events, int64_t until_us) {
  for (;;) {
    if (m_stop || m_last_call) return Wait::kStop;
    int64_t now = mono_us();
    if (now >= until_us) return Wait::kTimeout;
    pollfd p[2] = {{m_wake_fd, POLLIN, 0}, {fd, events, 0}};
    int r = poll(p, fd >= 0 ? 2 : 1, poll_ms(now, until_us));
    if (r < 0 && errno != EINTR) return Wait::kStop;
    if (p[0].revents) {
      uint64_t n;
      (void)!::read(m_wake_fd, &n, sizeof n);
      // While the link is down the codes go into nothing; what the
      // program wants of the line is kept for the next connection.
      std::lock_guard g(m_lock);
      m_events.clear();
    }
    if (fd >= 0 && p[1].revents) return Wait::kReady;
  }
}

int NetLine::connect_once() {
  Resolution resolution(m_target.host, m_target.port);
  if (!resolution.done()) {
    Wait w = wait_for(resolution.fd(), POLLIN, mono_us() + kResolveUs);
    if (w == Wait::kStop) return -1;
  }
  std::string error;
  std::vector<NetAddress> addresses =
      resolution.done() ? resolution.addresses(&error) : std::vector<NetAddress>{};
  if (!resolution.done()) error = "no answer from the name server";
  if (addresses.empty()) {
    set_problem(net_notice(m_target.label, error + "; retrying"));
    return -1;
  }
  int last_error = ECONNREFUSED;
  for (const NetAddress& a : addresses) {
    int err = 0;
    int fd = start_connect(a, &err);
    if (fd < 0) {
      last_error = err;
      continue;
    }
    Wait w = wait_for(fd, POLLOUT, mono_us() + m_times.connect_ms * 1000LL);
    if (w == Wait::kStop) {
      ::close(fd);
      return -1;
    }
    err = w == Wait::kTimeout ? ETIMEDOUT : connect_result(fd);
    if (err == 0) {
      set_line_options(fd, m_times);
      return fd;
    }
    last_error = err;
    ::close(fd);
  }
  set_problem(net_notice(m_target.label, net_error_words(last_error) + "; retrying"));
  return -1;
}

void NetLine::run() {
  // Signals are served by the other threads, which may wait for this one.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  while (!m_stop && !m_last_call) {
    int fd = connect_once();
    if (fd >= 0) {
      serve(fd);
    } else if (!m_stop && !m_last_call) {
      ++m_failures;
    }
    if (m_stop || m_last_call) break;
    if (wait_for(-1, 0, mono_us() + retry_wait_ms() * 1000) == Wait::kStop) break;
  }
  if (m_last_call) {
    char b = 1;
    (void)!::write(m_done_pipe[1], &b, 1);
    // Nothing more goes out; the process is ending.
    while (!m_stop) {
      pollfd p{m_wake_fd, POLLIN, 0};
      poll(&p, 1, -1);
      uint64_t n;
      (void)!::read(m_wake_fd, &n, sizeof n);
    }
  }
}

void NetLine::serve(int fd) {
  const int64_t start = mono_us();
  std::string out;  // bytes for the socket, in order
  {
    std::lock_guard g(m_lock);
    m_events.clear();  // their effect is in the wanted line and modem lines
    ++m_connections;
    m_up = true;
    m_codec_agreed = false;
    m_have_modem_state = false;
    if (m_rfc2217) {
      // The wanted line and lines go out once the server agrees; the
      // first words drop RTS and DTR.
      out = m_codec.open(start);
      m_codec.set_line(m_line, start);
      m_codec.set_modem_control(m_mcr, start);
    }
  }
  set_problem({});
  state_changed();
  int64_t progress_us = start;       // the socket last took bytes (or had none to take)
  int64_t last_data_us = INT64_MIN / 2;
  int64_t char_us = 0;
  uint8_t mcr_sent = 0;              // the modem lines as the codec was last told
  const int64_t agree_deadline = start + m_times.agree_ms * 1000LL;
  std::string failure;
  std::string data, reply;
  uint8_t buf[4096];

  for (;;) {
    int64_t now = mono_us();
    int64_t hold_until = 0;
    {
      std::lock_guard g(m_lock);
      while (!m_events.empty()) {
        const Event& e = m_events.front();
        if (e.kind == Event::Kind::kData) {
          if (m_rfc2217 && m_codec.suspended()) break;  // held until the server resumes
          last_data_us = now;
        } else if (e.kind == Event::Kind::kModem) {
          if (m_rfc2217 && (mcr_sent & kMcrRts) && !(e.value & kMcrRts) && now < last_data_us + 2 * char_us) {
            hold_until = last_data_us + 2 * char_us;  // the last code is still on the far line
            break;
          }
          mcr_sent = e.value;
        }
        encode(e, now, out);
        m_events.pop_front();
      }
    }
    std::string notice;
    if (m_rfc2217) {
      out += m_codec.tick(now);
      LineParams paced = m_codec.paced_line();
      char_us = paced.char_time_us();
      m_pacer.set_char_time_us(char_us);
      if (m_codec.refused()) {
        notice = net_notice(m_target.label, "the server refuses RFC 2217 (plain TCP? use tcp://)");
      } else if (!m_codec.agreed() && now >= agree_deadline) {
        notice = net_notice(m_target.label, "no answer to RFC 2217 (plain TCP? use tcp://)");
      }
      bool changed;
      {
        std::lock_guard g(m_lock);
        changed = m_codec_agreed != m_codec.agreed();
        m_codec_agreed = m_codec.agreed();
      }
      if (changed) state_changed();  // the line is ready (or no longer)
    } else {
      std::lock_guard g(m_lock);
      char_us = m_line.char_time_us();
    }
    set_problem(notice);

    if (out.empty()) {
      progress_us = now;
    } else {
      ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        out.erase(0, static_cast<size_t>(n));
        progress_us = now;
      } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        failure = net_error_words(errno);
        break;
      }
      if (!out.empty() && now - progress_us >= m_times.write_timeout_ms * 1000LL) {
        failure = "the server takes nothing";
        break;
      }
    }

    int64_t until = INT64_MAX;
    if (hold_until) until = std::min(until, hold_until);
    if (m_rfc2217 && m_codec.deadline_us()) until = std::min(until, m_codec.deadline_us());
    if (m_rfc2217 && !m_codec.agreed() && !m_codec.refused() && now < agree_deadline)
      until = std::min(until, agree_deadline);
    if (!out.empty()) until = std::min<int64_t>(until, progress_us + m_times.write_timeout_ms * 1000LL);
    pollfd p[2] = {{fd, static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)), 0}, {m_wake_fd, POLLIN, 0}};
    int r = poll(p, 2, poll_ms(now, until));
    if (r < 0 && errno != EINTR) {
      failure = net_error_words(errno);
      break;
    }
    if (p[1].revents) {
      uint64_t n;
      (void)!::read(m_wake_fd, &n, sizeof n);
    }
    if (m_stop || m_last_call) break;
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0) {
      failure = "the server closed the connection";
      break;
    }
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      failure = net_error_words(errno);
      break;
    }
    data.clear();
    if (m_rfc2217) {
      reply.clear();
      m_codec.receive(buf, static_cast<size_t>(n), mono_us(), data, reply);
      out += reply;
      if (uint8_t errors = m_codec.take_line_errors()) m_uart.line_errors(errors);
      bool changed;
      {
        std::lock_guard g(m_lock);
        changed = m_have_modem_state != m_codec.has_modem_state() || m_modem_state != m_codec.modem_state();
        m_have_modem_state = m_codec.has_modem_state();
        m_modem_state = m_codec.modem_state();
      }
      if (changed) m_machine.wake();  // a serial printer waiting for clear-to-send looks again
    } else {
      data.assign(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    }
    for (char c : data) m_uart.received(static_cast<uint8_t>(c));
    if (!data.empty()) m_machine.wake();
  }

  if (failure.empty()) {
    // The way out: what was asked for still goes (the codes already
    // counted as sent; not on a last call, which has no time for them),
    // then RTS and DTR off, before the connection closes.
    {
      std::lock_guard g(m_lock);
      if (m_last_call) m_events.clear();
      const int64_t now = mono_us();
      for (const Event& e : m_events) encode(e, now, out);
      m_events.clear();
    }
    if (m_rfc2217) out += m_codec.unkey();
    flush_for(fd, out, m_times.close_ms);
    close_gently(fd, m_times.close_ms / 2);
  } else {
    ::close(fd);
  }
  {
    std::lock_guard g(m_lock);
    m_up = false;
    m_codec_agreed = false;
    m_have_modem_state = false;
  }
  state_changed();
  if (!failure.empty()) {
    m_failures = mono_us() - start >= kSteadyUs ? 1 : m_failures + 1;
    set_problem(net_notice(m_target.label, failure + "; retrying"));
  }
}

std::unique_ptr<SerialHost> open_net_line(const std::string& target, Uart8250& uart, Machine& machine,
                                          std::string* error) {
  NetTarget t = net_target(target);
  if (t.kind == NetTarget::Kind::kNone) {
    *error = target + ": not a network target (rfc2217://HOST:PORT or tcp://HOST:PORT)";
    return nullptr;
  }
  auto line = std::make_unique<NetLine>(t, uart, machine);
  *error = line->open();
  if (!error->empty()) return nullptr;
  return line;
}

}  // namespace zt
