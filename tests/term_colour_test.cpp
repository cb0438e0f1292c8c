// Colours in the terminal: the depth taken from what the terminal reports
// (COLORTERM, terminfo), the nearest entry of the 256-colour palette, and
// the SGR sequences the front end writes for the PC's sixteen colours at
// each depth.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/keyboard.h"
#include "platform/linux/term_caps.h"
#include "platform/linux/term_colour.h"
#include "platform/linux/term_ui.h"
#include "platform/video.h"
#include "tests/mini_terminal.h"
#include "tests/temp_dir.h"

namespace zt {
namespace {

// ---- the depth ----

// A terminfo entry compiled into a folder of its own, which TERMINFO
// names while the object lives.
class CompiledTerminfo {
 public:
  explicit CompiledTerminfo(const std::string& source) {
    const std::string file = m_dir.path + "/entries.src";
    std::ofstream(file) << source;
    m_ok = std::system(("tic -x -o " + m_dir.path + " " + file + " 2>/dev/null").c_str()) == 0;
    const char* old = std::getenv("TERMINFO");
    m_had_old = old != nullptr;
    if (old) m_old = old;
    setenv("TERMINFO", m_dir.path.c_str(), 1);
  }
  ~CompiledTerminfo() {
    if (m_had_old) setenv("TERMINFO", m_old.c_str(), 1);
    else unsetenv("TERMINFO");
  }
  bool ok() const { return m_ok; }

 private:
  TempDir m_dir;
  bool m_ok = false;
  bool m_had_old = false;
  std::string m_old;
};

TEST(TermColour, DepthComesFromWhatTheTerminalReports) {
  struct Case {
    const char* term;
    const char* colorterm;
    ColourDepth want;
  };
  const Case cases[] = {
      {"xterm", "", ColourDepth::Ansi16},                     // colors#8
      {"linux", "", ColourDepth::Ansi16},
      {"xterm-256color", "", ColourDepth::Cube256},           // colors#256
      {"tmux-256color", "", ColourDepth::Cube256},
      {"xterm-256color", "truecolor", ColourDepth::Direct},
      {"tmux-256color", "24bit", ColourDepth::Direct},
      {"xterm", "truecolor", ColourDepth::Direct},            // the variable wins over a small entry
      {"xterm-256color", "yes", ColourDepth::Cube256},        // a value that promises nothing
      {"", "", ColourDepth::Ansi16},                          // no TERM
      {"zt-no-such-terminal", "", ColourDepth::Ansi16},
      // Terminfo's own word for direct colour, as a flag, a number or a
      // string, and tmux's Tc; a name that sounds like it says nothing.
      {"zt-rgb-flag", "", ColourDepth::Direct},
      {"zt-rgb-number", "", ColourDepth::Direct},
      {"zt-rgb-string", "", ColourDepth::Direct},
      {"zt-tc", "", ColourDepth::Direct},
      {"zt-truecolor-direct", "", ColourDepth::Cube256},
  };
  CompiledTerminfo entries(
      "zt-rgb-flag|test,\n\tRGB, colors#256, use=xterm-256color,\n"
      "zt-rgb-number|test,\n\tRGB#8, colors#256, use=xterm-256color,\n"
      "zt-rgb-string|test,\n\tRGB=8/8/8, colors#256, use=xterm-256color,\n"
      "zt-tc|test,\n\tTc, colors#256, use=xterm-256color,\n"
      "zt-truecolor-direct|test,\n\tuse=xterm-256color,\n");
  ASSERT_TRUE(entries.ok()) << "tic could not compile the test entries";
  for (const Case& c : cases)
    EXPECT_EQ(term_caps(c.term, false, c.colorterm).colours, c.want) << c.term << " COLORTERM=" << c.colorterm;
}

// ---- the nearest 256-colour entry ----

Rgb palette_256(int i) {
  if (i >= 232) {
    const uint8_t v = static_cast<uint8_t>(8 + 10 * (i - 232));
    return {v, v, v};
  }
  static const int levels[] = {0, 95, 135, 175, 215, 255};
  const int n = i - 16;
  return {static_cast<uint8_t>(levels[n / 36]), static_cast<uint8_t>(levels[n / 6 % 6]),
          static_cast<uint8_t>(levels[n % 6])};
}

int distance(Rgb a, Rgb b) {
  auto sq = [](int v) { return v * v; };
  return sq(a.r - b.r) + sq(a.g - b.g) + sq(a.b - b.b);
}

// Against a search of all 240 entries: the chosen one is never farther
// than the best (grid points across the whole cube and the greys), and
// the PC colours that lie near the grey ramp take a grey.
TEST(TermColour, Nearest256IsTheNearestOfTheCubeAndTheGreys) {
  for (int r = 0; r < 256; r += 17)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 13) {
        const Rgb c{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
        int best = 16;
        for (int i = 17; i < 256; ++i)
          if (distance(c, palette_256(i)) < distance(c, palette_256(best))) best = i;
        const int got = nearest_256(c);
        ASSERT_GE(got, 16);
        ASSERT_LE(got, 255);
        EXPECT_EQ(distance(c, palette_256(got)), distance(c, palette_256(best))) << r << "," << g << "," << b;
      }
  for (int v = 0; v < 256; ++v) {
    const Rgb c{static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)};
    int best = 16;
    for (int i = 17; i < 256; ++i)
      if (distance(c, palette_256(i)) < distance(c, palette_256(best))) best = i;
    EXPECT_EQ(distance(c, palette_256(nearest_256(c))), distance(c, palette_256(best))) << v;
  }
  EXPECT_EQ(nearest_256({0xAA, 0xAA, 0xAA}), 248);  // A8A8A8, where the cube has AFAFAF
  EXPECT_EQ(nearest_256({0x55, 0x55, 0x55}), 240);  // 585858, where the cube has 5F5F5F
  EXPECT_EQ(nearest_256({0x5F, 0x5F, 0x5F}), 59);   // the cube's own grey
  EXPECT_EQ(nearest_pc_colour({0xB0, 0x60, 0x10}), 6);
  EXPECT_EQ(nearest_pc_colour({0xF0, 0xF0, 0x60}), 14);
}

// ---- what the front end writes ----

class QuietMachine : public Machine {
 public:
  int64_t now_us() const override { return 0; }
  void idle() override {}
  void wake() override {}
  void wake_at(int64_t) override {}
};

// The front end on a pseudo-terminal of a given type and COLORTERM.
class FrontEnd {
 public:
  FrontEnd(const char* term, const char* colorterm) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&m_master, &m_slave, nullptr, nullptr, &ws) != 0) return;
    TerminalUi::Options o;
    o.in_fd = m_slave;
    o.out_fd = m_slave;
    o.term = term;
    o.colorterm = colorterm;
    o.handle_signals = false;
    o.probe_kitty = false;
    m_ui = std::make_unique<TerminalUi>(o);
    drain();
  }
  ~FrontEnd() {
    m_ui.reset();
    if (m_master >= 0) ::close(m_master);
    if (m_slave >= 0) ::close(m_slave);
  }
  bool ok() const { return m_ui != nullptr; }
  TerminalUi& ui() { return *m_ui; }

  // Draws one cell and returns the rendition the terminal shows it in, as
  // a full SGR sequence would give it ("0;93;44"): what the front end sent
  // is followed from its start, so that a change of only some colours
  // counts as what it leaves on the screen.
  std::string draw(uint8_t ch, uint8_t attr, bool blink_mode) {
    m_video.out(0x3D8, static_cast<uint8_t>(kModeHighRes | kModeVideoOn | (blink_mode ? kModeBlink : 0)));
    uint8_t* p = m_video.page(m_video.active_page());
    p[0] = ch;
    p[1] = attr;
    m_ui->present(m_video);
    drain();
    return m_screen.cell(0, 0).sgr;
  }

 private:
  // Everything written so far: a marker written behind it shows the end.
  std::string drain() {
    static const std::string kMark = "\x01\x02mark\x03";
    if (::write(m_slave, kMark.data(), kMark.size()) != static_cast<ssize_t>(kMark.size())) return {};
    std::string got;
    while (got.size() < kMark.size() || got.compare(got.size() - kMark.size(), kMark.size(), kMark) != 0) {
      pollfd p{m_master, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) break;
      char buf[8192];
      ssize_t n = ::read(m_master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    if (got.size() >= kMark.size()) got.resize(got.size() - kMark.size());
    m_screen.feed(got);
    return got;
  }

  int m_master = -1, m_slave = -1;
  MiniTerminal m_screen;
  QuietMachine m_machine;
  VideoAdapter m_video;
  std::unique_ptr<TerminalUi> m_ui;
};

// Each of the sixteen colours as foreground (on black) and as background
// (under light grey, the blink bit as bright background), in the three
// cases: an 8-colour xterm entry, a 256-colour one, and true colour said by
// COLORTERM.
TEST(TermColour, SixteenColoursAtEachDepth) {
  struct Colour {
    int pc;
    const char* ansi_fg;  // the ANSI foreground; the background is 10 more
    const char* cube;     // the 256-colour entry
    const char* rgb;      // the PC's own
  };
  const Colour colours[] = {
      {0, "30", "16", "0;0;0"},         {1, "34", "19", "0;0;170"},     {2, "32", "34", "0;170;0"},
      {3, "36", "37", "0;170;170"},     {4, "31", "124", "170;0;0"},    {5, "35", "127", "170;0;170"},
      {6, "33", "130", "170;85;0"},     {7, "37", "248", "170;170;170"}, {8, "90", "240", "85;85;85"},
      {9, "94", "63", "85;85;255"},     {10, "92", "83", "85;255;85"},  {11, "96", "87", "85;255;255"},
      {12, "91", "203", "255;85;85"},   {13, "95", "207", "255;85;255"}, {14, "93", "227", "255;255;85"},
      {15, "97", "231", "255;255;255"},
  };
  auto ansi_bg = [](const char* fg) { return std::to_string(std::atoi(fg) + 10); };
  struct Depth {
    const char* term;
    const char* colorterm;
    ColourDepth depth;
  };
  for (const Depth& d : {Depth{"xterm", "", ColourDepth::Ansi16}, Depth{"xterm-256color", "", ColourDepth::Cube256},
                         Depth{"xterm-256color", "truecolor", ColourDepth::Direct}}) {
    FrontEnd fe(d.term, d.colorterm);
    ASSERT_TRUE(fe.ok());
    EXPECT_EQ(fe.ui().colour_depth(), d.depth) << d.term;
    auto fg = [&](const Colour& c) {
      return d.depth == ColourDepth::Ansi16    ? std::string(c.ansi_fg)
             : d.depth == ColourDepth::Cube256 ? "38;5;" + std::string(c.cube)
                                               : "38;2;" + std::string(c.rgb);
    };
    auto bg = [&](const Colour& c) {
      return d.depth == ColourDepth::Ansi16    ? ansi_bg(c.ansi_fg)
             : d.depth == ColourDepth::Cube256 ? "48;5;" + std::string(c.cube)
                                               : "48;2;" + std::string(c.rgb);
    };
    for (const Colour& c : colours) {
      const std::string on_black = "0;" + fg(c) + ";" + bg(colours[0]);
      EXPECT_EQ(fe.draw('A', static_cast<uint8_t>(c.pc), true), on_black)
          << d.term << " " << d.colorterm << ": colour " << c.pc;
      const std::string under_grey = "0;" + fg(colours[7]) + ";" + bg(c);
      EXPECT_EQ(fe.draw('B', static_cast<uint8_t>(c.pc << 4 | 7), false), under_grey)
          << d.term << " " << d.colorterm << ": background " << c.pc;
    }
    // With the blink bit of the mode register, bit 7 blinks over the dark
    // background.
    const std::string blinking = "0;" + fg(colours[15]) + ";" + bg(colours[1]) + ";5";
    EXPECT_EQ(fe.draw('C', 0x9F, true), blinking) << d.term << " " << d.colorterm;
  }
}

// The Linux console's sixteen: bright by bold, bit 7 by blink.
TEST(TermColour, LinuxConsoleBrightIsBoldAndBit7Blinks) {
  FrontEnd fe("linux", "");
  ASSERT_TRUE(fe.ok());
  EXPECT_EQ(fe.draw('A', 0x0E, true), "0;1;33;40");
  EXPECT_EQ(fe.draw('B', 0xE1, false), "0;34;43;5");
  EXPECT_EQ(fe.draw('C', 0x07, true), "0;37;40");  // bold and blink off again
}

// From one attribute to another only what differs is sent; the whole
// sequence (after a reset) when the terminal's attribute is not known.
TEST(TermColour, AChangeOfAttributeSendsWhatDiffers) {
  struct Change {
    uint8_t from, to;
    bool blink_mode;
    ColourDepth depth;
    bool console;
    const char* sgr;
  };
  const Change changes[] = {
      {0x07, 0x0F, true, ColourDepth::Ansi16, false, "\x1b[97m"},                      // the foreground alone
      {0x0F, 0x70, true, ColourDepth::Ansi16, false, "\x1b[30;47m"},                   // both colours
      {0x70, 0x0F, true, ColourDepth::Cube256, false, "\x1b[38;5;231;48;5;16m"},
      {0x07, 0x17, true, ColourDepth::Direct, false, "\x1b[48;2;0;0;170m"},            // the background alone
      {0x07, 0x87, true, ColourDepth::Ansi16, false, "\x1b[5m"},                       // blink on
      {0x87, 0x07, true, ColourDepth::Ansi16, false, "\x1b[25m"},                      // and off
      {0x07, 0x87, false, ColourDepth::Ansi16, false, "\x1b[100m"},                    // bit 7: bright background
      {0x07, 0x0E, true, ColourDepth::Ansi16, true, "\x1b[1;33m"},                     // the console's bold
      {0x0E, 0x06, true, ColourDepth::Ansi16, true, "\x1b[22m"},
      {0x87, 0x07, false, ColourDepth::Ansi16, true, "\x1b[25m"},                      // the console blinks bit 7
      {0x17, 0x97, true, ColourDepth::Cube256, false, "\x1b[5m"},
      {0x07, 0x07, true, ColourDepth::Ansi16, false, ""},
  };
  for (const Change& c : changes) {
    std::string o;
    append_attribute_change(o, c.from, c.to, c.blink_mode, c.depth, c.console);
    EXPECT_EQ(o, c.sgr) << std::hex << int(c.from) << " -> " << int(c.to);
    // And it leaves the terminal as the whole sequence would.
    std::string whole_from, whole_to;
    append_attribute_sgr(whole_from, c.from, c.blink_mode, c.depth, c.console);
    append_attribute_sgr(whole_to, c.to, c.blink_mode, c.depth, c.console);
    MiniTerminal changed, whole;
    changed.feed(whole_from + o + "x");
    whole.feed(whole_to + "x");
    EXPECT_EQ(changed.cell(0, 0).sgr, whole.cell(0, 0).sgr);
  }
}

TEST(TermColour, AnyColourAtEachDepth) {
  const Rgb orange{0xFF, 0x60, 0x40};
  std::string o;
  append_colour(o, orange, false, ColourDepth::Direct);
  EXPECT_EQ(o, "38;2;255;96;64");
  o.clear();
  append_colour(o, orange, true, ColourDepth::Cube256);
  EXPECT_EQ(o, "48;5;203");  // FF5F5F
  o.clear();
  append_colour(o, orange, false, ColourDepth::Ansi16);
  EXPECT_EQ(o, "91");  // FF5555, the nearest PC colour
  o.clear();
  append_colour(o, {0x10, 0x10, 0xA0}, true, ColourDepth::Ansi16);
  EXPECT_EQ(o, "44");
}

}  // namespace
}  // namespace zt
