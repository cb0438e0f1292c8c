// The terminal front end on a pseudo-terminal: what it sends for the
// video memory (read back through a small VT interpreter), the keys it
// presses, and the terminal handed back on the way out.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/linux/term_cp437.h"
#include "platform/linux/term_ui.h"
#include "platform/video.h"

namespace zt {
namespace {

class QuietMachine : public Machine {
 public:
  int64_t now_us() const override { return 0; }
  void idle() override {}
  void wake() override {}
  void wake_at(int64_t) override {}
};

// Enough of a VT100/xterm to follow what the front end sends: text, CUP,
// SGR, ED, EL, DECSTBM, IND and RI, with autowrap off.
class MiniTerminal {
 public:
  struct Cell {
    std::string text = " ";
    std::string sgr = "";
  };
  static constexpr int kRows = 25, kCols = 80;

  void feed(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
      unsigned char b = s[i];
      if (b == 0x1B && i + 1 < s.size() && s[i + 1] == '[') {
        size_t j = i + 2;
        while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
        csi(s.substr(i + 2, j - i - 2), s[j]);
        i = j + 1;
      } else if (b == 0x1B) {
        if (s[i + 1] == 'D') index(true);
        if (s[i + 1] == 'M') index(false);
        i += 2;
      } else if (b < 0x20) {
        ++i;  // BEL and the like
      } else {
        size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (m_row < kRows && m_col < kCols) m_cells[m_row][m_col] = Cell{s.substr(i, len), m_sgr};
        if (m_col < kCols - 1) ++m_col;
        i += len;
      }
    }
  }

  // Returns the text of a row as UTF-8.
  std::string row_text(int r) const {
    std::string t;
    for (const Cell& c : m_cells[r]) t += c.text;
    return t;
  }
  const Cell& cell(int r, int c) const { return m_cells[r][c]; }

 private:
  void csi(const std::string& p, char f) {
    std::vector<int> n;
    int v = -1;
    for (char c : p) {
      if (c >= '0' && c <= '9') v = (v < 0 ? 0 : v * 10) + (c - '0');
      if (c == ';') n.push_back(v), v = -1;
    }
    n.push_back(v);
    auto arg = [&](size_t i, int d) { return i < n.size() && n[i] > 0 ? n[i] : d; };
    if (!p.empty() && (p[0] == '?' || p[0] == '>' || p[0] == '<')) return;  // modes
    switch (f) {
      case 'H': m_row = arg(0, 1) - 1, m_col = arg(1, 1) - 1; break;
      case 'm': m_sgr = p; break;
      case 'J':
        for (auto& row : m_cells)
          for (Cell& c : row) c = Cell{" ", m_sgr};
        break;
      case 'K':
        for (int c = m_col; c < kCols; ++c) m_cells[m_row][c] = Cell{" ", m_sgr};
        break;
      case 'r':
        m_top = arg(0, 1) - 1, m_bottom = arg(1, kRows) - 1;
        m_row = m_col = 0;
        break;
      default: break;
    }
  }
  void index(bool up) {
    if (up && m_row == m_bottom) {
      for (int r = m_top; r < m_bottom; ++r) m_cells[r] = m_cells[r + 1];
      for (Cell& c : m_cells[m_bottom]) c = Cell{" ", m_sgr};
    } else if (!up && m_row == m_top) {
      for (int r = m_bottom; r > m_top; --r) m_cells[r] = m_cells[r - 1];
      for (Cell& c : m_cells[m_top]) c = Cell{" ", m_sgr};
    } else {
      m_row += up ? 1 : -1;
    }
  }

  std::array<std::array<Cell, kCols>, kRows> m_cells{};
  int m_row = 0, m_col = 0, m_top = 0, m_bottom = kRows - 1;
  std::string m_sgr;
};

class TermUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ASSERT_EQ(openpty(&m_master, &m_slave, nullptr, nullptr, &ws), 0);
    ASSERT_EQ(tcgetattr(m_slave, &m_cooked), 0);
  }
  void TearDown() override {
    m_ui.reset();
    if (m_master >= 0) ::close(m_master);
    ::close(m_slave);
  }

  TerminalUi::Options options(bool probe_kitty = false, bool signals = false, const char* term = "xterm-256color") {
    TerminalUi::Options o;
    o.in_fd = m_slave;
    o.out_fd = m_slave;
    o.term = term;
    o.colorterm = "";  // the colours from the terminal type alone
    o.handle_signals = signals;
    o.probe_kitty = probe_kitty;
    return o;
  }
  void start(bool probe_kitty = false, bool signals = false, const char* term = "xterm-256color") {
    start(options(probe_kitty, signals, term));
  }
  void start(const TerminalUi::Options& o) { m_ui = std::make_unique<TerminalUi>(o); }

  // Returns everything the front end has written so far: a marker written
  // behind it shows where it ends, so no time-out is involved.
  std::string drain() {
    static const std::string kMark = "\x01\x02mark\x03";
    EXPECT_EQ(::write(m_slave, kMark.data(), kMark.size()), static_cast<ssize_t>(kMark.size()));
    std::string got;
    while (got.size() < kMark.size() || got.compare(got.size() - kMark.size(), kMark.size(), kMark) != 0) {
      pollfd p{m_master, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) {
        ADD_FAILURE() << "no marker";
        break;
      }
      char buf[8192];
      ssize_t n = ::read(m_master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    if (got.size() >= kMark.size()) got.resize(got.size() - kMark.size());
    m_screen.feed(got);
    return got;
  }

  // Gives the terminal a new size, as a window resize would, and lets the
  // front end take the change in and draw the screen for it.
  void resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(m_master, TIOCSWINSZ, &ws);
    raise(SIGWINCH);
    pollfd p{m_ui->input_fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    m_ui->pump(m_kbd);
    m_ui->present(m_video);
  }

  // Types bytes at the terminal and lets the front end read them.
  void type(const std::string& bytes) {
    ASSERT_EQ(::write(m_master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    pollfd p{m_ui->input_fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    m_ui->pump(m_kbd);
  }

  void put(int row, int col, const std::string& cp437, uint8_t attr) {
    uint8_t* p = m_video.page(m_video.active_page());
    for (size_t i = 0; i < cp437.size(); ++i) {
      p[(row * 80 + col + static_cast<int>(i)) * 2] = static_cast<uint8_t>(cp437[i]);
      p[(row * 80 + col + static_cast<int>(i)) * 2 + 1] = attr;
    }
  }

  // Returns the UTF-8 text a row of the video page should show.
  std::string video_row(int r) const {
    const uint8_t* p = m_video.page(m_video.active_page());
    std::string t;
    for (int c = 0; c < 80; ++c) t += cp437_glyph_utf8(p[(r * 80 + c) * 2]);
    return t;
  }

  void expect_screen_matches() {
    for (int r = 0; r < 25; ++r) EXPECT_EQ(m_screen.row_text(r), video_row(r)) << "row " << r;
  }

  int m_master = -1, m_slave = -1;
  termios m_cooked{};
  QuietMachine m_machine;
  BiosKeyboard m_kbd{m_machine};
  VideoAdapter m_video;
  std::unique_ptr<TerminalUi> m_ui;
  MiniTerminal m_screen;
};

TEST_F(TermUiTest, TakesTheTerminalAndGivesItBack) {
  start(false);
  std::string in = drain();
  EXPECT_NE(in.find("\x1b[?1049h"), std::string::npos);  // alternate screen
  EXPECT_NE(in.find("\x1b[>4;1m"), std::string::npos);   // modifyOtherKeys
  termios raw{};
  tcgetattr(m_slave, &raw);
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(raw.c_iflag & (IXON | ICRNL));

  m_ui.reset();
  std::string out = drain();
  for (const char* s : {"\x1b[?1049l", "\x1b[?25h", "\x1b[0m", "\x1b[>4m", "\x1b[?7h"})
    EXPECT_NE(out.find(s), std::string::npos) << s;
  termios back{};
  tcgetattr(m_slave, &back);
  EXPECT_EQ(back.c_lflag, m_cooked.c_lflag);
  EXPECT_EQ(back.c_iflag, m_cooked.c_iflag);
}

// Esc before Alt (xterm's modes 1036 and 1039): saved and set when the
// terminal is taken, asked about once, restored on each hand-back.
TEST_F(TermUiTest, AltModesAreSetAtStartAndRestoredOnEachHandBack) {
  const std::string on = "\x1b[?1036;1039s\x1b[?1036;1039h", query = "\x1b[?1036$p\x1b[?1039$p",
                    back = "\x1b[?1036;1039r";
  start();
  std::string in = drain();
  EXPECT_NE(in.find(on), std::string::npos);
  EXPECT_NE(in.find(query), std::string::npos);
  EXPECT_EQ(in.find(back), std::string::npos);
  m_ui->suspend();
  EXPECT_NE(drain().find(back), std::string::npos);
  m_ui->resume();
  in = drain();
  EXPECT_NE(in.find(on), std::string::npos);
  EXPECT_EQ(in.find(query), std::string::npos);
  m_ui.reset();
  EXPECT_NE(drain().find(back), std::string::npos);

  // The same bytes when a signal's handler gives the terminal back.
  start(false, true);
  drain();
  TerminalUi::emergency_restore();
  EXPECT_NE(drain().find(back), std::string::npos);
}

// The 8-bit Alt setting reaches the decoder: "\xc2\xb1" (xterm's Alt-1 in
// a UTF-8 locale) is Alt-1, until the terminal answers the mode queries
// with both modes set; then it is the character, even in the same read.
TEST_F(TermUiTest, EightBitAltHoldsUntilTheTerminalReportsEscBeforeAlt) {
  TerminalUi::Options o = options();
  o.eight_bit_alt = true;
  start(o);
  drain();
  type("\xc2\xb1");
  EXPECT_EQ(m_kbd.read(), 0x7800);
  type("\x1b[?1036;1$y\x1b[?1039;1$y" "\xc2\xb1");
  EXPECT_EQ(m_kbd.read(), 0x00F1);  // the character, in CP437
  EXPECT_EQ(m_kbd.pending(), 0);
}

// The attributes in the sixteen ANSI colours ("xterm": 8 colours); the
// other depths are in term_colour_test.cpp.
TEST_F(TermUiTest, DrawsChangedCellsOnly) {
  start(false, false, "xterm");
  drain();
  put(0, 0, "\xC9\xCD\xCD ZEPHTRON \xCD\xCD\xBB", 0x1E);  // yellow on blue
  put(3, 5, "\x04\x7F", 0x4F);                           // bright white on red
  put(4, 0, std::string(1, '\0') + "X", 0x81);           // blue, blinking
  m_video.set_cursor(24, 79);
  std::string first = drain();
  EXPECT_TRUE(first.empty());  // nothing until present
  m_ui->present(m_video);
  first = drain();
  EXPECT_NE(first.find("\u2554\u2550\u2550 ZEPHTRON \u2550\u2550\u2557"), std::string::npos);
  EXPECT_NE(first.find("\x1b[0;93;44m"), std::string::npos);
  EXPECT_NE(first.find("\x1b[0;97;41m\u2666\u2302"), std::string::npos);
  EXPECT_NE(first.find("\x1b[0;34;40;5m"), std::string::npos);
  expect_screen_matches();
  EXPECT_EQ(m_screen.cell(0, 3).sgr, "0;93;44");
  EXPECT_EQ(m_screen.cell(3, 6).sgr, "0;97;41");

  m_ui->present(m_video);
  EXPECT_EQ(drain(), "");  // no change: not a byte

  put(10, 40, "Q", 0x07);
  m_ui->present(m_video);
  std::string one = drain();
  EXPECT_LT(one.size(), 30u) << one;
  expect_screen_matches();
}

TEST_F(TermUiTest, BlinkBitIsBrightBackgroundWhenBlinkIsOff) {
  start(false, false, "xterm");
  drain();
  put(0, 0, "B", 0x9F);
  m_video.out(0x3D8, kModeHighRes | kModeVideoOn);  // blink off
  m_ui->present(m_video);
  EXPECT_NE(drain().find("\x1b[0;97;104mB"), std::string::npos);
}

TEST_F(TermUiTest, ScrolledReceiveWindowUsesTheTerminalsScrolling) {
  start();
  drain();
  for (int r = 0; r < 25; ++r) {
    std::string text;
    for (int c = 0; c < 70; ++c) text += static_cast<char>('A' + (r * 7 + c) % 26);
    put(r, 0, text, 0x07);
  }
  m_ui->present(m_video);
  size_t repaint = drain().size();
  expect_screen_matches();

  // A received line: rows 2-15 (1-14 counted from 0) move up by one and
  // the new line is written into the bottom row.
  for (int line = 0; line < 3; ++line) {
    m_video.scroll(true, 1, 0, 14, 79, 1, 0x07);
    put(14, 0, "NEW LINE " + std::to_string(line), 0x07);
    m_ui->present(m_video);
    std::string bytes = drain();
    EXPECT_LT(bytes.size(), 80u) << bytes;
    EXPECT_LT(bytes.size() * 10, repaint);
    expect_screen_matches();
  }

  // Two scrolls between presents, and a scroll down.
  m_video.scroll(true, 1, 0, 14, 79, 1, 0x07);
  m_video.scroll(true, 1, 0, 14, 79, 1, 0x07);
  m_ui->present(m_video);
  EXPECT_LT(drain().size(), 80u);
  expect_screen_matches();
  m_video.scroll(false, 1, 0, 14, 79, 1, 0x07);
  m_ui->present(m_video);
  EXPECT_LT(drain().size(), 80u);
  expect_screen_matches();

  // A scroll of part of the width is drawn as cells, and still right.
  m_video.scroll(true, 16, 10, 20, 30, 1, 0x07);
  m_ui->present(m_video);
  drain();
  expect_screen_matches();
}

TEST_F(TermUiTest, CursorPositionShapeAndHiding) {
  start();
  drain();
  m_video.set_cursor(5, 10);
  m_video.set_cursor_shape(6, 7);
  m_ui->present(m_video);
  std::string s = drain();
  EXPECT_NE(s.find("\x1b[3 q"), std::string::npos);  // underline
  EXPECT_NE(s.find("\x1b[6;11H"), std::string::npos);
  EXPECT_NE(s.find("\x1b[?25h"), std::string::npos);

  m_video.set_cursor_shape(0, 7);
  m_ui->present(m_video);
  EXPECT_EQ(drain(), "\x1b[1 q");  // block

  m_video.set_cursor(25, 0);  // off the screen
  m_ui->present(m_video);
  EXPECT_EQ(drain(), "\x1b[?25l");
}

TEST_F(TermUiTest, KeysReachTheKeyboard) {
  start();
  drain();
  type("\x1b[1;2P" "a" "\x03" "\x10" "\x1b[1;5H" "\x1b" "x");
  uint16_t expect[] = {0x5400, 0x1E61, 0x2E03, 0x1910, 0x7700, 0x2D00};
  ASSERT_EQ(m_kbd.pending(), 6);
  for (uint16_t w : expect) EXPECT_EQ(m_kbd.read(), w);

  // A lone Esc: the input descriptor wakes up again after the time-out.
  type("\x1b");
  EXPECT_EQ(m_kbd.pending(), 0);
  pollfd p{m_ui->input_fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  m_ui->pump(m_kbd);
  ASSERT_EQ(m_kbd.pending(), 1);
  EXPECT_EQ(m_kbd.read(), 0x011B);
}

TEST_F(TermUiTest, KittyProtocolWhenTheTerminalAnswers) {
  start(true);
  std::string in = drain();
  EXPECT_NE(in.find("\x1b[?u\x1b[c"), std::string::npos);
  type("\x1b[?0u\x1b[?62;22c");
  EXPECT_TRUE(m_ui->kitty_protocol());
  EXPECT_NE(drain().find("\x1b[>27u"), std::string::npos);

  type("\x1b[57441;2u");
  EXPECT_EQ(m_kbd.shift_flags() & 0x0F, kShiftLeft);
  type("\x1b[97;2:1;65u" "\x1b[57441;1:3u");
  EXPECT_EQ(m_kbd.shift_flags() & 0x0F, 0);
  EXPECT_EQ(m_kbd.read(), 0x1E41);

  m_ui.reset();
  EXPECT_NE(drain().find("\x1b[<u"), std::string::npos);  // popped on the way out
}

TEST_F(TermUiTest, NoKittyWhenOnlyDeviceAttributesAnswer) {
  start(true);
  drain();
  type("\x1b[?62;22c");
  EXPECT_FALSE(m_ui->kitty_protocol());
  m_ui.reset();
  EXPECT_EQ(drain().find("\x1b[<u"), std::string::npos);
}

TEST_F(TermUiTest, LinuxConsoleGetsNoExtendedKeyRequests) {
  start(true, false, "linux");
  std::string in = drain();
  EXPECT_EQ(in.find("\x1b[>"), std::string::npos);
  EXPECT_EQ(in.find("\x1b[?u"), std::string::npos);
  EXPECT_EQ(in.find("\x1b[?1036"), std::string::npos);  // the console's Alt is its keyboard's meta mode
  put(0, 0, "H", 0x0E);
  m_ui->present(m_video);
  EXPECT_NE(drain().find("\x1b[0;1;33;40mH"), std::string::npos);  // bold for bright
}

TEST_F(TermUiTest, TooSmallTerminalShowsOneLineUntilLargeEnough) {
  winsize ws{};
  ws.ws_row = 20;
  ws.ws_col = 60;
  ioctl(m_master, TIOCSWINSZ, &ws);
  start(false, true);
  drain();
  put(0, 0, "TITLE", 0x07);
  m_ui->present(m_video);
  std::string s = drain();
  EXPECT_NE(s.find("ZEPHTRON needs an 80 x 25 terminal: this one is 60 x 20"), std::string::npos);
  EXPECT_EQ(s.find("TITLE"), std::string::npos);
  m_ui->present(m_video);
  EXPECT_EQ(drain(), "");

  resize(25, 80);
  s = drain();
  EXPECT_NE(s.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(s.find("TITLE"), std::string::npos);
}

TEST_F(TermUiTest, SuspendHandsTheTerminalBackAndResumeRepaints) {
  start();
  put(2, 2, "HELLO", 0x07);
  m_ui->present(m_video);
  drain();
  m_ui->suspend();
  EXPECT_NE(drain().find("\x1b[?1049l"), std::string::npos);
  termios t{};
  tcgetattr(m_slave, &t);
  EXPECT_TRUE(t.c_lflag & ICANON);
  m_ui->present(m_video);
  EXPECT_EQ(drain(), "");  // not while the shell has it

  m_ui->resume();
  m_ui->present(m_video);
  std::string s = drain();
  EXPECT_NE(s.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(s.find("HELLO"), std::string::npos);
  tcgetattr(m_slave, &t);
  EXPECT_FALSE(t.c_lflag & ICANON);
}

TEST_F(TermUiTest, CursorShapeIsSentAgainAfterTheTerminalWasHandedBack) {
  start();
  m_video.set_cursor(23, 0);
  m_video.set_cursor_shape(8, 8);  // underline, as the typing cursor
  m_ui->present(m_video);
  EXPECT_NE(drain().find("\x1b[3 q"), std::string::npos);
  m_ui->suspend();
  EXPECT_NE(drain().find("\x1b[0 q"), std::string::npos);  // the terminal's own shape for the shell
  m_ui->resume();
  m_ui->present(m_video);
  EXPECT_NE(drain().find("\x1b[3 q"), std::string::npos);  // and the program's again
}

TEST_F(TermUiTest, LargerTerminalGetsItsBorderCellsDrawn) {
  start(false, true, "xterm");
  m_video.set_border(7);
  put(0, 0, "TITLE", 0x07);
  m_ui->present(m_video);
  EXPECT_EQ(drain().find("\x1b[K"), std::string::npos);  // 80 x 25: no cells beyond the page

  resize(30, 100);
  std::string s = drain();
  EXPECT_NE(s.find("TITLE"), std::string::npos);  // drawn afresh
  EXPECT_NE(s.find("\x1b[0;37;47m\x1b[1;81H\x1b[K"), std::string::npos) << s;
  EXPECT_NE(s.find("\x1b[26H\x1b[J"), std::string::npos) << s;
}

TEST_F(TermUiTest, HungUpTerminalStopsWakingTheMachine) {
  start();
  drain();
  ::close(m_master);
  m_master = -1;
  pollfd p{m_ui->input_fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  m_ui->pump(m_kbd);
  EXPECT_EQ(::poll(&p, 1, 0), 0);  // not readable for ever after
  EXPECT_EQ(m_kbd.pending(), 0);
}

TEST_F(TermUiTest, BellIsOneBel) {
  start();
  drain();
  m_ui->bell();
  m_ui->bell();
  EXPECT_EQ(drain(), "\a\a");
}

}  // namespace
}  // namespace zt
