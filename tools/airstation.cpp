// airstation: a plain station on an air channel, the distant end for demos
// and end-to-end tests. It sends each line typed on standard input as codes
// at the chosen speed and code, keying its transmitter (RTS) around each
// line, and prints what it hears as text on standard output.
//
//   airstation [--channel NAME] [--baud 45|50|75|110|135|300|...]
//              [--code baudot|ascii7|ascii8] [--listen-only]
//              [--timeout SECONDS] | --help | --version
//
// When standard input ends, it waits for its last codes to leave and exits;
// with --timeout it keeps listening that long first. --listen-only never
// reads standard input and listens until the time-out (or for ever).
// A notice goes to standard error once the station is on the air.
//
// Baudot is ITA2 letters with United States figures; the line starts with
// LTRS, shifts are sent as needed, and after a space in figures LTRS is
// sent again (receivers unshift on space). Received Baudot is decoded with
// the shift state, unshifting on space. Characters with no code are not
// sent; received control codes other than LF are not printed.
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "config/version.h"
#include "platform/linux/air_channel.h"
#include "platform/machine.h"
#include "platform/uart.h"

namespace {

using zt::Uart8250;

// The tool's machine: wake() writes an eventfd that the main loop polls.
class ToolMachine : public zt::Machine {
 public:
  ToolMachine() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~ToolMachine() override { close(m_fd); }
  int64_t now_us() const override {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  void idle() override {}
  void wake() override {
    uint64_t one = 1;
    (void)!write(m_fd, &one, sizeof one);
  }
  void wake_at(int64_t) override {}
  int fd() const { return m_fd; }
  void clear() {
    uint64_t n;
    (void)!read(m_fd, &n, sizeof n);
  }

 private:
  int m_fd;
};

// ITA2 letters and United States figures, by code.
constexpr char kLetters[32] = {0,   'E', '\n', 'A', ' ', 'S', 'I', 'U', '\r', 'D', 'R',
                               'J', 'N', 'F',  'C', 'K', 'T', 'Z', 'L', 'W',  'H', 'Y',
                               'P', 'Q', 'O',  'B', 'G', 0,   'M', 'X', 'V',  0};
constexpr char kFigures[32] = {0,    '3', '\n', '-', ' ', '\a', '8', '7', '\r', '$', '4',
                               '\'', ',', '!',  ':', '(', '5',  '"', ')', '2',  '#', '6',
                               '0',  '1', '9',  '?', '&', 0,    '.', '/', ';',  0};
constexpr uint8_t kFigs = 0x1B, kLtrs = 0x1F, kSpace = 0x04, kCr = 0x08, kLf = 0x02;

enum class Shift { Letters, Figures };

// Returns the codes for one line of text, with shifts, ending in CR LF.
std::vector<uint8_t> baudot_line(const std::string& text) {
  std::vector<uint8_t> out{kLtrs};
  Shift shift = Shift::Letters;
  for (char raw : text) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(raw)));
    if (c == ' ') {
      out.push_back(kSpace);
      if (shift == Shift::Figures) {
        out.push_back(kLtrs);
        shift = Shift::Letters;
      }
      continue;
    }
    int letter = -1, figure = -1;
    for (int code = 0; code < 32; ++code) {
      if (code == kSpace || code == kCr || code == kLf) continue;
      if (kLetters[code] == c) letter = code;
      if (kFigures[code] == c && c != '\a') figure = code;
    }
    if (letter >= 0) {
      if (shift != Shift::Letters) out.push_back(kLtrs);
      shift = Shift::Letters;
      out.push_back(static_cast<uint8_t>(letter));
    } else if (figure >= 0) {
      if (shift != Shift::Figures) out.push_back(kFigs);
      shift = Shift::Figures;
      out.push_back(static_cast<uint8_t>(figure));
    }
    // no code: not sent
  }
  out.push_back(kCr);
  out.push_back(kLf);
  return out;
}

std::vector<uint8_t> ascii_line(const std::string& text, bool seven) {
  std::vector<uint8_t> out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) out.push_back(seven ? (c & 0x7F) : c);
  }
  out.push_back('\r');
  out.push_back('\n');
  return out;
}

// Turns received codes into printable text.
class Decoder {
 public:
  explicit Decoder(bool baudot) : m_baudot(baudot) {}
  std::string feed(uint8_t code) {
    char c = 0;
    if (m_baudot) {
      code &= 0x1F;
      if (code == kLtrs) m_shift = Shift::Letters;
      else if (code == kFigs) m_shift = Shift::Figures;
      else c = m_shift == Shift::Letters ? kLetters[code] : kFigures[code];
      if (c == ' ') m_shift = Shift::Letters;  // unshift on space
    } else {
      c = static_cast<char>(code & 0x7F);
    }
    if (c == '\n' || (c >= 0x20 && c < 0x7F)) return std::string(1, c);
    return {};
  }

 private:
  bool m_baudot;
  Shift m_shift = Shift::Letters;
};

volatile sig_atomic_t g_stop = 0;
int g_wake_fd = -1;

void on_signal(int) {
  g_stop = 1;
  uint64_t one = 1;
  (void)!write(g_wake_fd, &one, sizeof one);
}

constexpr const char* kSynopsis =
    "Usage: airstation [--channel NAME] [--baud SPEED] [--code baudot|ascii7|ascii8]\n"
    "                  [--listen-only] [--timeout SECONDS]\n";

// Says what is wrong and how the tool is called, on standard error.
int usage(const std::string& why) {
  std::fprintf(stderr, "airstation: %s\n%sTry 'airstation --help' for more.\n", why.c_str(), kSynopsis);
  return 2;
}

int help() {
  std::printf(
      "%s"
      "A plain station on an air channel: sends each line typed on standard input\n"
      "at the chosen speed and code, keying its transmitter around each line, and\n"
      "prints what it hears on standard output.\n"
      "\n"
      "  --channel NAME     the air channel to join (default: default)\n"
      "  --baud SPEED       the UART speed, 2 to 115200: 45, 50, 75, 110, 135, 300, ...\n"
      "                       (default 45)\n"
      "  --code CODE        baudot (the default), ascii7 or ascii8\n"
      "  --listen-only      never read standard input; listen until the time-out\n"
      "  --timeout SECONDS  listen that long after standard input has ended and the\n"
      "                       last line has gone out (with --listen-only: in all)\n"
      "  -h, --help         show this text and exit\n"
      "  --version          show the version and exit\n"
      "\n"
      "Without --timeout it exits once its last line has gone out; with\n"
      "--listen-only and no --timeout it listens until it is ended.\n",
      kSynopsis);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string channel = "default";
  long baud = 45;
  std::string code = "baudot";
  bool listen_only = false;
  double timeout = -1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--channel") {
      const char* v = value();
      if (!v) return usage("--channel needs a name");
      channel = v;
    } else if (a == "--baud") {
      const char* v = value();
      char* end = nullptr;
      baud = v ? std::strtol(v, &end, 10) : 0;
      if (!v || *end || baud < 2 || baud > 115200) return usage("--baud needs a speed from 2 to 115200");
    } else if (a == "--code") {
      const char* v = value();
      if (!v) return usage("--code needs baudot, ascii7 or ascii8");
      code = v;
      if (code != "baudot" && code != "ascii7" && code != "ascii8") return usage("--code: baudot, ascii7 or ascii8");
    } else if (a == "--listen-only") {
      listen_only = true;
    } else if (a == "--timeout") {
      const char* v = value();
      char* end = nullptr;
      timeout = v ? std::strtod(v, &end) : -1;
      if (!v || *end || timeout < 0) return usage("--timeout needs a number of seconds");
    } else if (a == "-h" || a == "--help") {
      return help();
    } else if (a == "--version") {
      std::printf("airstation %s\n", zt::kVersion);
      return 0;
    } else {
      return usage("unknown argument " + a);
    }
  }
  const bool baudot = code == "baudot";
  const uint8_t lcr = baudot ? 0x04 : code == "ascii7" ? 0x06 : 0x07;
  const uint16_t divisor = static_cast<uint16_t>(zt::kUartClockDiv16 / baud);

  ToolMachine machine;
  g_wake_fd = machine.fd();
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  Uart8250 uart(0x2F8);
  zt::AirChannel air(channel, uart, machine);
  if (std::string err = air.open(); !err.empty()) {
    std::fprintf(stderr, "airstation: %s\n", err.c_str());
    return 2;
  }
  uart.attach(&air);

  // The receive side, as a terminal program sets it up.
  std::mutex rx_lock;
  std::deque<uint8_t> rx;
  uart.set_interrupt_handler([&] {
    if (uart.in(zt::kUartIir) & zt::kIirRxData) {
      uint8_t b = uart.in(zt::kUartRbr);
      std::lock_guard g(rx_lock);
      rx.push_back(b);
    }
  });
  uart.out(zt::kUartLcr, zt::kLcrDlab);
  uart.out(zt::kUartRbr, divisor & 0xFF);
  uart.out(zt::kUartIer, divisor >> 8);
  uart.out(zt::kUartLcr, lcr);
  uart.out(zt::kUartMcr, zt::kMcrOut2);
  uart.out(zt::kUartIer, zt::kIerRxData);
  uart.in(zt::kUartRbr);
  uart.set_irq_masked(false);
  std::fprintf(stderr, "airstation: on air:%s at %.6g baud, %s\n", channel.c_str(), zt::line_params(divisor, lcr).baud,
               code.c_str());

  Decoder decoder(baudot);
  std::deque<uint8_t> tx;
  std::string pending;  // stdin bytes not yet a whole line
  bool stdin_open = !listen_only;
  bool keyed = false;
  using Clock = std::chrono::steady_clock;
  Clock::time_point end_at = Clock::time_point::max();
  if (listen_only && timeout >= 0) end_at = Clock::now() + std::chrono::microseconds(static_cast<int64_t>(timeout * 1e6));

  while (!g_stop) {
    // Transmit: one code whenever the line is free; unkey when done.
    bool line_free = uart.in(zt::kUartLsr) & zt::kLsrTxEmpty;
    if (line_free && !tx.empty()) {
      if (!keyed) uart.out(zt::kUartMcr, zt::kMcrOut2 | zt::kMcrRts);
      keyed = true;
      uart.out(zt::kUartRbr, tx.front());
      tx.pop_front();
    } else if (line_free && keyed) {
      uart.out(zt::kUartMcr, zt::kMcrOut2);
      keyed = false;
    }
    // Print what was heard.
    std::string text;
    {
      std::lock_guard g(rx_lock);
      while (!rx.empty()) {
        text += decoder.feed(rx.front());
        rx.pop_front();
      }
    }
    if (!text.empty()) {
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fflush(stdout);
    }
    // Next line from stdin once the previous one has gone out.
    if (!stdin_open && tx.empty() && !keyed && pending.empty() && end_at == Clock::time_point::max()) {
      if (listen_only) {
        // listen for ever
      } else if (timeout >= 0) {
        end_at = Clock::now() + std::chrono::microseconds(static_cast<int64_t>(timeout * 1e6));
      } else {
        break;
      }
    }
    if (Clock::now() >= end_at) break;
    size_t nl = pending.find('\n');
    if (tx.empty() && !keyed && nl != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<uint8_t> codes = baudot ? baudot_line(line) : ascii_line(line, code == "ascii7");
      tx.insert(tx.end(), codes.begin(), codes.end());
      continue;
    }
    if (!stdin_open && tx.empty() && !keyed && !pending.empty()) {
      pending.push_back('\n');  // a last line without its line end
      continue;
    }

    pollfd p[2] = {{machine.fd(), POLLIN, 0}, {0, POLLIN, 0}};
    int n = stdin_open && nl == std::string::npos ? 2 : 1;
    int wait_ms = -1;
    if (end_at != Clock::time_point::max()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_at - Clock::now()).count();
      wait_ms = static_cast<int>(std::max<int64_t>(0, left) + 1);
    }
    if (poll(p, n, wait_ms) < 0 && errno != EINTR) break;
    if (p[0].revents) machine.clear();
    if (n == 2 && p[1].revents) {
      char buf[512];
      ssize_t r = read(0, buf, sizeof buf);
      if (r > 0) pending.append(buf, static_cast<size_t>(r));
      else if (r == 0 || errno != EINTR) stdin_open = false;
    }
  }
  uart.out(zt::kUartMcr, zt::kMcrOut2);  // never left keyed
  air.close();
  return 0;
}
