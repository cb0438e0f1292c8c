#include "platform/linux/term_ui.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/keyboard.h"
#include "platform/linux/term_cp437.h"
#include "platform/linux/term_restore.h"

namespace zt {

namespace {

constexpr int kRows = VideoAdapter::kRows;
constexpr int kCols = VideoAdapter::kCols;

// Kitty keyboard protocol flags asked for: 1 disambiguate escape codes,
// 2 report key releases, 8 report every key as an escape code (so the
// modifier keys pressed alone come too), 16 report the text a key types.
// Releases (2) are asked for on top of 1|8 because without them a held
// Shift, Ctrl or Alt is reported when pressed but never when let go; the
// text (16) keeps Shift with a letter or digit right on any layout.
constexpr int kKittyFlags = 1 | 2 | 8 | 16;

// Esc before Alt: xterm's private modes 1036 (a key with Meta) and 1039 (a
// key with Alt, where Alt is a modifier of its own); without them xterm
// sends Alt-1 as "±". They are saved before they are set and restored when
// the terminal is handed back (XTSAVE, XTRESTORE) rather than reset: that
// gives back what the user had, where a reset would turn off an Esc before
// Alt that a resource (XTerm*metaSendsEscape) or an earlier program set. A
// terminal that knows neither the modes nor the saving ignores all of it
// (tmux does); one that knew the modes but could not restore them would
// keep Esc before Alt afterwards, the lesser harm. The query's replies
// tell the key decoder whether Alt now comes with Esc (set_eight_bit_alt).
constexpr const char* kAltModesOn = "\x1b[?1036;1039s\x1b[?1036;1039h";  // saved, then set
constexpr const char* kAltModesQuery = "\x1b[?1036$p\x1b[?1039$p";   // DECRQM: each is answered by DECRPM
constexpr const char* kAltModesBack = "\x1b[?1036;1039r";

// Palette entry 255, asked for (OSC 4): a terminal that has it answers
// with its colour, one without it says nothing. Ended by BEL, the older
// form, which terminals that answer such questions read; the answer may
// come in either ending.
constexpr const char* kPaletteQuery = "\x1b]4;255;?\a";

int64_t monotonic_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) {
      pollfd pfd{fd, POLLOUT, 0};
      ::poll(&pfd, 1, 1000);
      continue;
    }
    if (w <= 0) return;  // the terminal is gone
    p += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace

TerminalUi::TerminalUi() : TerminalUi(Options{}) {}

std::string TerminalUi::unusable(int in_fd, int out_fd) {
  const char* which = !isatty(in_fd) ? "standard input" : !isatty(out_fd) ? "standard output" : nullptr;
  if (!which) return "";
  return std::string(which) +
         " is not a terminal: the program draws its screen and reads its keys in a terminal of at least 80 x 25 "
         "(to run it without one, start it in a detached tmux session)";
}

TerminalUi::TerminalUi(const Options& options) : m_opt(options) {
  const char* term = m_opt.term ? m_opt.term : std::getenv("TERM");
  const char* colorterm = m_opt.colorterm ? m_opt.colorterm : std::getenv("COLORTERM");
  m_caps = term_caps(term ? term : "", std::getenv("TMUX") != nullptr, colorterm ? colorterm : "");
  m_xterm_keys = !m_caps.linux_console;
  if (m_opt.probe_kitty && m_xterm_keys) m_kitty = Kitty::Waiting;
  m_decoder.set_eight_bit_alt(m_opt.eight_bit_alt);
  if (m_opt.tuning) m_tuning = std::make_unique<TermTuning>(*m_opt.tuning, m_caps.colours);

  if (tcgetattr(m_opt.in_fd, &m_saved) == 0) {
    m_have_termios = true;
    m_raw = m_saved;
    m_raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    m_raw.c_oflag &= ~OPOST;
    m_raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    m_raw.c_cflag &= ~(CSIZE | PARENB);
    m_raw.c_cflag |= CS8;
    m_raw.c_cc[VMIN] = 0;  // reads return what is there: pump() never blocks
    m_raw.c_cc[VTIME] = 0;
  }

  if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) m_pipe[0] = m_pipe[1] = -1;
  m_timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  m_epoll = epoll_create1(EPOLL_CLOEXEC);
  auto watch = [this](int fd) {
    if (fd < 0) return false;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    return epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev) == 0;
  };
  m_in_watched = watch(m_opt.in_fd);  // fails for files that cannot be polled
  watch(m_pipe[0]);
  watch(m_timer);

  if (m_opt.handle_signals)
    m_signals = term_restore::acquire(m_opt.out_fd, m_opt.in_fd, m_have_termios ? &m_saved : nullptr, m_pipe[1]);
  take_terminal(true);
}

TerminalUi::~TerminalUi() {
  release_terminal();
  if (m_signals) term_restore::release();
  for (int fd : {m_epoll, m_pipe[0], m_pipe[1], m_timer})
    if (fd >= 0) ::close(fd);
}

void TerminalUi::emergency_restore() { term_restore::restore_now(); }

void TerminalUi::update_leave_sequence() {
  std::string s;
  if (m_mouse) s += kMouseReportsOff;
  if (m_kitty == Kitty::Active) s += "\x1b[<u\x1b[?1004l";  // pop the keyboard mode, focus reports off
  if (m_xterm_keys) s += std::string("\x1b[>4m") + kAltModesBack;  // modifyOtherKeys to its default, Alt as it was
  s += "\x1b[r\x1b[0m\x1b[?7h";
  s += m_caps.linux_console ? "\x1b[?0c" : "\x1b[0 q";  // cursor shape back to the default
  s += "\x1b[?25h\x1b[?1049l";
  if (m_signals) term_restore::set_leave_sequence(s);
  m_leave = s;
}

void TerminalUi::take_terminal(bool first) {
  if (m_have_termios) tcsetattr(m_opt.in_fd, TCSANOW, &m_raw);
  std::string s = "\x1b[?1049h\x1b[?7l";  // alternate screen, no autowrap
  // modifyOtherKeys (Ctrl-Enter and the like) and Esc before Alt; whether
  // the terminal took the Alt modes is asked once.
  if (m_xterm_keys) s += std::string("\x1b[>4;1m") + kAltModesOn;
  if (first && m_xterm_keys) s += kAltModesQuery;
  if (m_kitty == Kitty::Active) s += "\x1b[>" + std::to_string(kKittyFlags) + "u\x1b[?1004h";
  // A terminal whose entry gives it only the sixteen ANSI colours may have
  // the 256-colour palette all the same (Debian's xterm says TERM=xterm):
  // it is asked to describe palette entry 255, which only such a terminal
  // has; the device attributes' reply after it ends the wait.
  const bool ask_palette = first && m_xterm_keys && m_caps.colours == ColourDepth::Ansi16;
  if (ask_palette) {
    s += kPaletteQuery;
    m_decoder.expect_palette_reply(true);
  }
  if (first && m_kitty == Kitty::Waiting) s += "\x1b[?u";  // the kitty query
  if (first && (m_kitty == Kitty::Waiting || ask_palette)) s += "\x1b[c";  // then the device attributes
  write_all(m_opt.out_fd, s.data(), s.size());
  m_active = true;
  // CR and BS are the shortest moves where nothing on the way turns them
  // into something else (output processing of the tty, taken off above).
  termios out{};
  m_plain_controls = !isatty(m_opt.out_fd) || (tcgetattr(m_opt.out_fd, &out) == 0 && !(out.c_oflag & OPOST));
  // Whatever the terminal saved before (another program on the alternate
  // screen) is not the Ui's to restore.
  forget_saved_cursor();
  m_mouse = false;  // the leave sequence turned the mouse reports off
  // The leave sequence put the cursor shape back to the terminal's default
  // (and a shell or a stopped job may have set its own): send it again.
  m_cursor_shape = -1;
  update_leave_sequence();
  if (m_signals) term_restore::set_taken(true);
  m_need_full = true;
  read_size();
}

void TerminalUi::release_terminal() {
  if (!m_active) return;
  flush();
  if (m_signals) {
    // The same record the signal handlers use: whichever comes first
    // gives the terminal back, and only once.
    term_restore::restore_now();
  } else {
    write_all(m_opt.out_fd, m_leave.data(), m_leave.size());
    if (m_have_termios) tcsetattr(m_opt.in_fd, TCSANOW, &m_saved);
  }
  m_active = false;
}

void TerminalUi::suspend() { release_terminal(); }

void TerminalUi::resume() {
  if (m_active) return;
  take_terminal(false);
}

void TerminalUi::bell() {
  flush();
  write_all(m_opt.out_fd, "\a", 1);
}

void TerminalUi::read_size() {
  winsize ws{};
  const int old_rows = m_rows, old_cols = m_cols;
  if (ioctl(m_opt.out_fd, TIOCGWINSZ, &ws) == 0 || ioctl(m_opt.in_fd, TIOCGWINSZ, &ws) == 0) {
    if (ws.ws_row > 0 && ws.ws_col > 0) {
      m_rows = ws.ws_row;
      m_cols = ws.ws_col;
    }
  }
  bool small = m_rows < kRows || m_cols < kCols;
  // Any new size is drawn afresh: a larger terminal has new cells beyond
  // 80 x 25 that want the border colour, and some terminals reflow or clear
  // the screen when their size changes.
  if (small || small != m_too_small || m_rows != old_rows || m_cols != old_cols) m_need_full = true;
  m_too_small = small;
}

void TerminalUi::flush() {
  if (m_out.empty()) return;
  write_all(m_opt.out_fd, m_out.data(), m_out.size());
  m_out.clear();
}

// ---- input ----

void TerminalUi::pump(BiosKeyboard& kbd) {
  if (m_pipe[0] >= 0) {
    char buf[64];
    while (::read(m_pipe[0], buf, sizeof buf) > 0) {
    }
  }
  if (m_signals && term_restore::take_cont() && m_active) {
    if (!term_restore::is_taken()) {
      // Continued after SIGTSTP handed the terminal back: take it again.
      m_active = false;
      take_terminal(false);
    } else {
      m_need_full = true;  // stopped by other means: whatever is on it, repaint
    }
  }
  if (m_signals && term_restore::take_winch()) read_size();
  if (m_timer >= 0) {
    uint64_t expirations;
    ssize_t r = ::read(m_timer, &expirations, sizeof expirations);
    (void)r;
  }

  m_events.clear();
  if (m_in_watched) {
    char buf[4096];
    for (int round = 0; round < 16; ++round) {
      pollfd pfd{m_opt.in_fd, POLLIN, 0};
      if (::poll(&pfd, 1, 0) <= 0) break;
      if (!(pfd.revents & POLLIN)) {
        if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
          // The terminal hung up: stop watching it, or every poll would
          // return at once.
          epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_opt.in_fd, nullptr);
          m_in_watched = false;
        }
        break;
      }
      ssize_t n = ::read(m_opt.in_fd, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        // An error, the end of a pipe, or a terminal that hung up (a
        // terminal with nothing to read would not have polled readable
        // without POLLHUP): nothing more will come.
        if (n < 0 || !m_have_termios || (pfd.revents & POLLHUP)) {
          epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_opt.in_fd, nullptr);
          m_in_watched = false;
        }
        break;
      }
      m_decoder.feed(std::string_view(buf, static_cast<size_t>(n)), monotonic_us(), m_events);
      if (n < static_cast<ssize_t>(sizeof buf)) break;
    }
  }
  int64_t now = monotonic_us();
  m_decoder.expire(now, m_events);
  m_rang = false;
  for (const InputEvent& e : m_events) handle_event(e, kbd);
  m_events.clear();
  arm_timer(now);
}

void TerminalUi::handle_event(const InputEvent& e, BiosKeyboard& kbd) {
  switch (e.kind) {
    case InputEvent::Kind::Key:
      // Buffer full: the BIOS beeps for each key lost. A paste can lose
      // dozens at once, so one read rings the bell once.
      if (!kbd.press(e.word) && !m_rang) {
        bell();
        m_rang = true;
      }
      break;
    case InputEvent::Kind::HeldModifiers:
      kbd.set_held_modifiers(e.held);
      break;
    case InputEvent::Kind::KittyFlags:
      if (m_kitty == Kitty::Waiting && m_active) {
        m_kitty = Kitty::Active;
        std::string s = "\x1b[>" + std::to_string(kKittyFlags) + "u\x1b[?1004h";
        flush();
        write_all(m_opt.out_fd, s.data(), s.size());
        update_leave_sequence();
      }
      break;
    case InputEvent::Kind::DeviceAttributes:
      if (m_kitty == Kitty::Waiting) m_kitty = Kitty::Absent;
      m_decoder.expect_palette_reply(false);  // every answer before it has come
      break;
    case InputEvent::Kind::PaletteColour:
      // The terminal has palette entry 255: the PC's colours as the nearest
      // of the 256, everything drawn again in them.
      if (e.value == 255 && m_caps.colours == ColourDepth::Ansi16) {
        m_caps.colours = ColourDepth::Cube256;
        if (m_tuning) m_tuning = std::make_unique<TermTuning>(*m_opt.tuning, m_caps.colours);
        m_need_full = true;
      }
      break;
    case InputEvent::Kind::Mouse:
      // Only the tuning display takes clicks; none reaches the PC screen.
      if (m_tuning && e.mouse.left_click()) m_tuning->click(e.mouse.row, e.mouse.column, m_rows, m_cols);
      break;
    case InputEvent::Kind::FocusIn:
    case InputEvent::Kind::FocusOut:
      break;
  }
}

void TerminalUi::arm_timer(int64_t now_us) {
  if (m_timer < 0) return;
  itimerspec its{};
  int64_t deadline = m_decoder.deadline_us();
  if (deadline >= 0) {
    int64_t wait = deadline - now_us;
    if (wait < 1000) wait = 1000;
    its.it_value.tv_sec = wait / 1000000;
    its.it_value.tv_nsec = (wait % 1000000) * 1000;
  }
  timerfd_settime(m_timer, 0, &its, nullptr);
}

}  // namespace zt
