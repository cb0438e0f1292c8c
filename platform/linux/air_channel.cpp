/*
 * Carries UART characters between one user's processes as datagrams on unix sockets, and works out
 * what a receiver with other line settings would decode. An outgoing code goes from send() through
 * the pacer to broadcast(), which addresses the other sockets it finds in the channel's directory.
 * The reader thread takes incoming frames, passes them through air_hear() and hands the result to
 * the UART. The line settings, the modem control byte and the queue of keyed flags are shared
 * between these threads under m_lock. Codes reach the air only between a successful open() and
 * close().
 */
#include "platform/linux/air_channel.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace zt {

namespace {

// One character on the air.
struct AirFrame {
  char magic[4];          // "ZTA1"
  uint32_t baud_milli;    // speed x 1000
  uint8_t data_bits;      // 5..8
  uint8_t stop_halves;    // stop bits x 2
  uint8_t parity;         // 1: even parity bit
  uint8_t code;
};
constexpr char kMagic[4] = {'Z', 'T', 'A', '1'};

// The line level of one sent character at time t (seconds from the start
// bit's leading edge): 0 space, 1 mark.
int level_at(const LineParams& s, uint8_t code, double t) {
  if (t < 0) return 1;
  // Bit slot 0 is the start bit and data follows lowest bit first: at 100 baud, t = 0.025 s gives
  // k = 2, which is bit 1 of the code.
  int k = static_cast<int>(std::floor(t * s.baud));
  if (k == 0) return 0;  // start bit
  if (k <= s.data_bits) return (code >> (k - 1)) & 1;
  // Even parity sends 1 when the count of ones is odd: 0x07 has three, so its parity bit is 1. The
  // code must already be masked to the data bits.
  if (s.parity && k == s.data_bits + 1) return __builtin_popcount(code) & 1;
  return 1;  // stop bits and the idle line
}

bool same_line(const LineParams& a, const LineParams& b) {
  if (a.baud <= 0 || b.baud <= 0) return false;
  // The speed may differ by less than 2% of b's: 1200 against 1220 baud matches, 1200 against 1230
  // does not. Stop bits are not compared.
  return std::fabs(a.baud - b.baud) / b.baud < 0.02 && a.data_bits == b.data_bits &&
         a.parity == b.parity;
}

}  // namespace

std::vector<uint8_t> air_hear(const LineParams& sent, uint8_t code, const LineParams& own) {
  uint8_t own_mask = static_cast<uint8_t>((1u << own.data_bits) - 1);
  code &= static_cast<uint8_t>((1u << sent.data_bits) - 1);
  if (same_line(sent, own)) return {static_cast<uint8_t>(code & own_mask)};
  std::vector<uint8_t> out;
  if (sent.baud <= 0 || own.baud <= 0) return out;
  const double ts = 1.0 / sent.baud, tr = 1.0 / own.baud;
  // Falling edges can only come at the sender's bit boundaries.
  const int bits = 1 + sent.data_bits + (sent.parity ? 1 : 0);
  // Returns the first mark-to-space boundary at or after the given time, or -1 when none is left.
  // Levels are read half a bit to either side, which keeps rounding at the boundary itself out of
  // the result.
  auto next_edge = [&](double after) {
    for (int k = 0; k <= bits; ++k) {
      double t = k * ts;
      if (t >= after && level_at(sent, code, t - ts / 2) == 1 && level_at(sent, code, t + ts / 2) == 0) {
        return t;
      }
    }
    return -1.0;
  };
  // Starting before 0 admits the sender's own start bit. Example with 8 data bits and no parity:
  // 0x55 sent at 100 baud and heard at 200 is sampled at 7.5, 12.5 ... 42.5 ms, giving 0x66; the
  // next edge after 47.5 ms is at 60 ms and gives 0xE6.
  double edge = next_edge(-1.0);
  while (edge >= 0 && out.size() < 4) {
    if (level_at(sent, code, edge + tr / 2) != 0) {  // a start bit too short: noise
      edge = next_edge(edge + tr / 2);
      continue;
    }
    uint8_t got = 0;
    for (int i = 0; i < own.data_bits; ++i) {
      got |= static_cast<uint8_t>(level_at(sent, code, edge + (1.5 + i) * tr) << i);
    }
    out.push_back(got);
    // The search resumes from the middle of the receiver's first stop bit. The level there is not
    // tested, so the code counts even if the line is at space.
    double stop = edge + (1.5 + own.data_bits + (own.parity ? 1 : 0)) * tr;
    edge = next_edge(stop);
  }
  return out;
}

// The name becomes one component of a path, so '/' must stay out, and refusing a leading '.' also
// rules out "." and "..".
bool AirChannel::valid_name(const std::string& name) {
  if (name.empty() || name.size() > 32 || name[0] == '.') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::string AirChannel::channel_dir(const std::string& name) {
  if (!valid_name(name)) return {};
  return "/tmp/zephtron-air-" + std::to_string(getuid()) + "/" + name;
}

AirChannel::AirChannel(std::string name, Uart8250& uart, Machine& machine)
    : m_name(std::move(name)), m_uart(uart), m_machine(machine), m_pacer(uart, machine) {
  m_line = line_params(2560, 0x04);
}

// The reader thread has to be joined before m_reader is destroyed, or std::thread ends the
// program.
AirChannel::~AirChannel() { close(); }

namespace {

// Makes a directory of this user's own, or checks the one that is there.
std::string own_dir(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return path + ": " + std::strerror(errno);
  struct stat st;
  // lstat does not follow a symbolic link, so a link placed at this path fails the directory test.
  if (lstat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) return path + ": not a directory of this user";
  return {};
}

}  // namespace

std::string AirChannel::open() {
  if (m_open) return {};
  std::string label = "air:" + m_name;
  if (!valid_name(m_name)) return label + ": bad channel name (letters, digits, '-', '_', '.'; at most 32)";
  m_dir = channel_dir(m_name);
  // mkdir makes one level at a time, so the parent comes first.
  std::string parent = m_dir.substr(0, m_dir.rfind('/'));
  if (std::string e = own_dir(parent); !e.empty()) return label + ": " + e;
  if (std::string e = own_dir(m_dir); !e.empty()) return label + ": " + e;
  clean_stale();

  m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (m_fd < 0) return label + ": " + std::strerror(errno);
  // The process id and this counter keep names apart when one process opens several channels. If a
  // name is already taken, bind gives EADDRINUSE and the next number is tried.
  static std::atomic<int> counter{0};
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  for (int attempt = 0; attempt < 100; ++attempt) {
    m_sock_path = m_dir + "/" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".sock";
    if (m_sock_path.size() >= sizeof addr.sun_path) break;
    std::strcpy(addr.sun_path, m_sock_path.c_str());
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      if (pipe2(m_stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) break;
      m_open = true;
      {
        std::lock_guard g(m_lock);
        m_pacer.set_char_time_us(m_line.char_time_us());
      }
      m_pacer.start([this](uint8_t c) { broadcast(c); });
      m_reader = std::thread([this] { reader(); });
      return {};
    }
    if (errno != EADDRINUSE) break;
  }
  // Saved first, because closing the socket may change errno.
  int err = errno;
  ::close(m_fd);
  m_fd = -1;
  return label + ": cannot join (" + std::strerror(err) + ")";
}

// The order matters: both threads use m_fd, so the reader is woken through the pipe and joined,
// and the pacer stopped, before the descriptors are closed.
void AirChannel::close() {
  if (!m_open) return;
  m_open = false;
  char b = 1;
  (void)!write(m_stop_pipe[1], &b, 1);
  m_reader.join();
  m_pacer.stop();
  {
    std::lock_guard g(m_lock);
    // Flags left over from unsent codes would be matched with the wrong codes after another
    // open().
    m_keyed_at_send.clear();
  }
  unlink(m_sock_path.c_str());
  ::close(m_fd);
  m_fd = -1;
  ::close(m_stop_pipe[0]);
  ::close(m_stop_pipe[1]);
  m_stop_pipe[0] = m_stop_pipe[1] = -1;
  if (m_uart.host() == this) m_uart.attach(nullptr);
}

void AirChannel::clean_stale() {
  DIR* d = opendir(m_dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    long pid = std::strtol(e->d_name, nullptr, 10);
    // File names begin with the process id, so "1234-0.sock" gives 1234 and "." gives 0. Zero and
    // negative values must not reach kill(), where they mean process groups.
    if (pid <= 0) continue;
    // Signal 0 only tests for existence. ESRCH alone proves the process is gone; EPERM would mean
    // it lives.
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      unlinkat(dirfd(d), e->d_name, 0);
    }
  }
  closedir(d);
}

void AirChannel::set_line(const LineParams& params) {
  std::lock_guard g(m_lock);
  m_line = params;
  m_pacer.set_char_time_us(params.char_time_us());
}

void AirChannel::set_modem_control(uint8_t mcr) {
  std::lock_guard g(m_lock);
  m_mcr = mcr;
}

void AirChannel::send(uint8_t code) {
  if (!m_open) {
    m_uart.transmitted();
    return;
  }
  {
    // The transmitter's state when the code was written decides whether it
    // goes on the air, not when the pacer thread gets to it.
    std::lock_guard g(m_lock);
    m_keyed_at_send.push_back(m_mcr & kMcrRts);
  }
  // Called after the flag is queued, since broadcast() may run as soon as the pacer has the code.
  m_pacer.send(code);
}

std::string AirChannel::problem() const {
  std::lock_guard g(m_lock);
  return m_problem;
}

void AirChannel::broadcast(uint8_t code) {
  AirFrame f{};
  {
    std::lock_guard g(m_lock);
    bool keyed = false;
    // One flag is taken for each code, keyed or not, which keeps the flags in step with the
    // pacer's codes.
    if (!m_keyed_at_send.empty()) {
      keyed = m_keyed_at_send.front();
      m_keyed_at_send.pop_front();
    }
    if (!keyed) return;  // transmitter not keyed: nothing on the air
    std::memcpy(f.magic, kMagic, 4);
    f.baud_milli = static_cast<uint32_t>(std::lround(m_line.baud * 1000));
    f.data_bits = static_cast<uint8_t>(m_line.data_bits);
    f.stop_halves = static_cast<uint8_t>(std::lround(m_line.stop_bits * 2));
    f.parity = m_line.parity ? 1 : 0;
    f.code = code;
  }
  // The directory is the list of members, read anew for each code, so stations may join or leave
  // between characters.
  DIR* d = opendir(m_dir.c_str());
  if (!d) return;
  std::string own = m_sock_path.substr(m_sock_path.rfind('/') + 1);
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() < 6 || n.compare(n.size() - 5, 5, ".sock") != 0 || n == own) continue;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = m_dir + "/" + n;
    if (path.size() >= sizeof addr.sun_path) continue;
    std::strcpy(addr.sun_path, path.c_str());
    if (sendto(m_fd, &f, sizeof f, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 &&
        errno == ECONNREFUSED) {
      // A socket left behind by a process that died.
      long pid = std::strtol(n.c_str(), nullptr, 10);
      if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) unlinkat(dirfd(d), n.c_str(), 0);
    }
    // A full receiver (EAGAIN) loses the code, as a station out of range.
  }
  closedir(d);
}

void AirChannel::reader() {
  while (true) {
    pollfd p[2] = {{m_fd, POLLIN, 0}, {m_stop_pipe[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents) return;
    AirFrame f;
    ssize_t n = recv(m_fd, &f, sizeof f, MSG_DONTWAIT);
    // A failed or short receive also ends up here and just returns to the poll.
    if (n != static_cast<ssize_t>(sizeof f) || std::memcmp(f.magic, kMagic, 4) != 0) continue;
    // Everything on the air is outside input: take only sane values.
    if (f.data_bits < 5 || f.data_bits > 8 || f.baud_milli < 1000 || f.baud_milli > 115200000) continue;
    LineParams sent;
    // The range check above keeps this between 1 and 115,200 baud, so the division below never
    // meets zero.
    sent.baud = f.baud_milli / 1000.0;
    sent.divisor = static_cast<uint32_t>(std::lround(kUartClockDiv16 / sent.baud));
    sent.data_bits = f.data_bits;
    sent.stop_bits = f.stop_halves / 2.0;
    sent.parity = f.parity != 0;
    LineParams own;
    bool deaf;
    {
      // Settings are copied so that decoding and the UART call run without the lock.
      std::lock_guard g(m_lock);
      deaf = m_mcr & kMcrRts;  // half duplex: nothing heard while keyed
      own = m_line;
    }
    if (!deaf) {
      for (uint8_t c : air_hear(sent, f.code, own)) m_uart.received(c);
    }
    ++m_frames;
    m_machine.wake();
  }
}

}  // namespace zt
