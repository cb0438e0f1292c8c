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
#include <map>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/linux/term_colour.h"
#include "platform/linux/term_cp437.h"
#include "platform/linux/term_ui.h"
#include "platform/video.h"
#include "tests/mini_terminal.h"

namespace zt {
namespace {

class QuietMachine : public Machine {
 public:
  int64_t now_us() const override { return 0; }
  void idle() override {}
  void wake() override {}
  void wake_at(int64_t) override {}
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

  // Every cell in the rendition its attribute is drawn with at the
  // terminal's colour depth, and the cursor where the video's is.
  void expect_colours_and_cursor_match() {
    const uint8_t* p = m_video.page(m_video.active_page());
    std::map<uint8_t, std::string> rendition;
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) {
        const uint8_t attr = p[(r * 80 + c) * 2 + 1];
        if (!rendition.count(attr)) {
          MiniTerminal one;
          std::string sgr;
          append_attribute_sgr(sgr, attr, true, m_ui->colour_depth(), false);
          one.feed(sgr + "x");
          rendition[attr] = one.cell(0, 0).sgr;
        }
        ASSERT_EQ(m_screen.cell(r, c).sgr, rendition[attr]) << "row " << r << " column " << c;
      }
    EXPECT_EQ(m_screen.row(), m_video.cursor_row());
    EXPECT_EQ(m_screen.col(), m_video.cursor_col());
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
  EXPECT_NE(first.find("m\u2666\u2302"), std::string::npos);
  expect_screen_matches();
  EXPECT_EQ(m_screen.cell(0, 3).sgr, "0;93;44");
  EXPECT_EQ(m_screen.cell(3, 5).sgr, "0;97;41");
  EXPECT_EQ(m_screen.cell(3, 6).sgr, "0;97;41");
  EXPECT_EQ(m_screen.cell(4, 1).sgr, "0;34;40;5");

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

// Received characters one present each, as at a teleprinter's speed: the
// character and the marker after it on the window's last row, the counter
// below, the cursor back in the type window. After the first presents the
// counter's spot is kept in the saved cursor (saved once, restored in
// every present), and every present leaves the terminal showing the video
// memory, colours and cursor included.
TEST_F(TermUiTest, ReceivedCharactersOneAPresentStayShortAndExact) {
  for (const char* term : {"xterm", "xterm-256color"}) {
    SCOPED_TRACE(term);
    start(false, false, term);
    m_screen = MiniTerminal{};
    drain();
    put(0, 70, "12:00:00", 0x70);
    put(15, 0, "RECV BUFF:      0", 0x70);
    put(14, 0, "\x04", 0x0F);
    m_video.set_cursor(23, 0);
    m_ui->present(m_video);
    drain();
    size_t most = 0;
    int saves = 0, restores = 0;
    const std::string text = "CQ CQ DE ZT1ABC ZT1ABC PSE K RYRYRYRYRY 599 73";
    for (size_t i = 0; i < text.size(); ++i) {
      const std::string count = std::to_string(i + 1);
      put(14, static_cast<int>(i), std::string(1, text[i]) + "\x04", 0x0F);
      put(15, 17 - static_cast<int>(count.size()), count, 0x70);
      if (i % 6 == 5) put(0, 77, std::string(1, static_cast<char>('0' + i / 6 % 10)), 0x70);  // the clock's seconds
      m_ui->present(m_video);
      const std::string bytes = drain();
      expect_screen_matches();
      expect_colours_and_cursor_match();
      if (i >= 2 && i % 6 != 5) most = std::max(most, bytes.size());
      for (size_t at = 0; (at = bytes.find("\x1b" "7", at)) != std::string::npos; ++at) ++saves;
      for (size_t at = 0; (at = bytes.find("\x1b" "8", at)) != std::string::npos; ++at) ++restores;
    }
    // One colour change a present (the counter's colours come with the
    // saved cursor): 30 bytes at most in the sixteen colours (two digits
    // of the counter and a column of two digits), clock seconds aside.
    if (std::string(term) == "xterm") {
      EXPECT_LE(most, 30u);
    }
    EXPECT_LE(saves, 3);
    EXPECT_GE(restores, static_cast<int>(text.size()) - 3);
    m_ui.reset();
    drain();
  }
}

// A terminal handed back and taken again may have had its saved cursor
// set by another program: it is saved again before it is restored.
TEST_F(TermUiTest, SavedCursorIsNotRestoredAfterTheTerminalWasHandedBack) {
  start(false, false, "xterm");
  drain();
  m_video.set_cursor(23, 0);
  for (int i = 0; i < 4; ++i) {
    put(15, 19, std::to_string(i), 0x70);
    m_ui->present(m_video);
  }
  EXPECT_NE(drain().find("\x1b" "8"), std::string::npos);
  m_ui->suspend();
  m_ui->resume();
  put(15, 19, "7", 0x70);
  m_ui->present(m_video);
  put(15, 19, "8", 0x70);
  m_ui->present(m_video);
  const std::string after = drain();
  const size_t restore = after.find("\x1b" "8");
  const size_t save = after.find("\x1b" "7");
  EXPECT_TRUE(restore == std::string::npos || (save != std::string::npos && save < restore)) << after;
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

// A terminal whose entry says 16 colours (Debian's xterm runs as TERM=xterm)
// is asked for palette entry 255: one that describes it is drawn in 256
// colours from then on, brown and all, one that answers only the device
// attributes stays with the sixteen. An entry of 256 colours, or the Linux
// console, is not asked.
TEST_F(TermUiTest, SixteenColourEntryAsksThePaletteFor256) {
  const std::string query = "\x1b]4;255;?\a";
  struct PaletteCase {
    const char* name;
    const char* term;
    bool asked;
    std::string answer;
    ColourDepth depth;
    const char* brown;  // white on brown as drawn
  } cases[] = {
      {"xterm that has entry 255", "xterm", true, "\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", ColourDepth::Cube256,
       "0;38;5;231;48;5;130"},
      {"16-colour terminal", "xterm", true, "\x1b[?62;22c", ColourDepth::Ansi16, "0;97;43"},
      {"256-colour entry", "xterm-256color", false, "", ColourDepth::Cube256, "0;38;5;231;48;5;130"},
      {"Linux console", "linux", false, "", ColourDepth::Ansi16, "0;1;37;43"},
  };
  for (const PaletteCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_screen = MiniTerminal();
    start(false, false, c.term);
    std::string in = drain();
    EXPECT_EQ(in.find(query + "\x1b[c") != std::string::npos, c.asked);
    EXPECT_EQ(in.find("\x1b]") != std::string::npos, c.asked);
    if (!c.answer.empty()) type(c.answer);
    EXPECT_EQ(m_ui->colour_depth(), c.depth);
    EXPECT_EQ(m_kbd.pending(), 0);  // the answers are no keys
    put(3, 10, "73", 0x6F);
    m_ui->present(m_video);
    drain();
    EXPECT_EQ(m_screen.cell(3, 10).sgr, c.brown);
    EXPECT_EQ(m_screen.row_text(3).substr(10, 2), "73");
    m_ui.reset();
    drain();
  }
}

TEST_F(TermUiTest, LinuxConsoleGetsNoExtendedKeyRequests) {
  start(true, false, "linux");
  std::string in = drain();
  EXPECT_EQ(in.find("\x1b[>"), std::string::npos);
  EXPECT_EQ(in.find("\x1b[?u"), std::string::npos);
  EXPECT_EQ(in.find("\x1b[?1036"), std::string::npos);  // the console's Alt is its keyboard's meta mode
  put(0, 0, "H", 0x0E);
  put(0, 1, "i", 0x07);
  m_ui->present(m_video);
  drain();
  EXPECT_EQ(m_screen.cell(0, 0).sgr, "0;1;33;40");  // bold for bright
  EXPECT_EQ(m_screen.cell(0, 1).sgr, "0;37;40");    // and off again
}

// Too small: what is wrong and how to get 80 x 25, wrapped at the width,
// until the terminal is large enough.
TEST_F(TermUiTest, TooSmallTerminalSaysHowToGet25RowsUntilLargeEnough) {
  winsize ws{};
  ws.ws_row = 20;
  ws.ws_col = 60;
  ioctl(m_master, TIOCSWINSZ, &ws);
  start(false, true);
  drain();
  put(0, 0, "TITLE", 0x07);
  m_ui->present(m_video);
  std::string s = drain();
  EXPECT_NE(s.find("ZEPHTRON needs an 80 x 25 terminal: this one is 60 x 20."), std::string::npos);
  EXPECT_EQ(s.find("TITLE"), std::string::npos);
  std::string help;
  for (int r = 1; r < 8; ++r) {
    std::string row = m_screen.row_text(r);
    EXPECT_EQ(row.find_first_not_of(' ', 60), std::string::npos) << "row " << r << " wider than 60: " << row;
    row.erase(row.find_last_not_of(' ') + 1);
    if (!row.empty()) help += (help.empty() ? "" : " ") + row;
  }
  for (const char* way : {"Make the window larger", "xterm -geometry 80x25", "run resize", "stty rows 25 cols 80"})
    EXPECT_NE(help.find(way), std::string::npos) << way << " in: " << help;
  m_ui->present(m_video);
  EXPECT_EQ(drain(), "");

  resize(24, 80);  // a default xterm
  s = drain();
  EXPECT_NE(s.find("this one is 80 x 24."), std::string::npos);
  EXPECT_NE(s.find("xterm -geometry 80x25"), std::string::npos);
  EXPECT_EQ(s.find("TITLE"), std::string::npos);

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
