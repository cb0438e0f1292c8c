// A station's evening across the modes: text keeps arriving while the
// operator opens one mode after another, and after each the receive buffer,
// its count, the auto-save file and the printer hold exactly what arrived;
// the receive buffer wraps under each mode; what the modes share (the
// chosen block, the pix buffer with its name, path and fill) survives them;
// the status lines, row 17 and the function-key line come back, and the
// screen windows are saved and restored once each.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "frame/buffers.h"
#include "frame/program.h"
#include "link/serial.h"
#include "platform/keyboard.h"
#include "tests/harness.h"
#include "tests/operator_keys.h"
#include "tests/screen_rows.h"

namespace zt {
namespace {

constexpr uint8_t kCtrlF1 = scan::kCtrlF1, kCtrlF3 = scan::kCtrlF1 + 2, kCtrlF6 = scan::kCtrlF1 + 5,
                  kCtrlF9 = scan::kCtrlF1 + 8, kAltF9 = scan::kAltF1 + 8, kAltF10 = scan::kAltF1 + 9;

const std::string kNormalKeys =
    "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═";
const std::string kReceiveLine =
    "╞╡ RECV BUFF:        ╞═════════╡  RECEIVE MODE  ╞═════════╡  75 BAUD - ASCII8 ╞╡";
const std::string kEchoLine =
    "╞╡ RECV BUFF:        ╞╡  PRINTER ECHO ════ RECEIVE MODE  ╞╡  75 BAUD - ASCII8 ╞╡";
const std::string kTypeStatus =
    "╞╡ TYPE BUFF:      0 ╞════════════════════════════════════╡ ROW -  1 COL -  1 ╞╡";
const std::string kPix = "  SHIP\r\n ~~~~~ \r\nLINE 3\r\nLINE 4\r\nLINE 5\r\n";

// What sets a mode apart from the others.
enum ModeFlag {
  kChangesFill = 1,     // the fill prompt begins by clearing the fill
  kNotWithEcho = 2,     // refused while printer echo is on, or turns it off
  kNotInTypeMode = 4,   // refused in type mode
  kNotInBreakMode = 8,  // refused in break mode
  kBlanksRow17 = 16,    // leaves row 17 blank (the call-list prompts)
};

// A mode the operator opens and leaves again with keys.
struct Mode {
  const char* name;
  std::function<void(OperatorKeys&)> open, close;
  int flags = 0;
  bool is(ModeFlag f) const { return flags & f; }
};

void PrintTo(const Mode& m, std::ostream* os) { *os << m.name; }

void keys(OperatorKeys& o, uint8_t scan, const std::string& text = "") {
  o.ext(scan);
  o.keys(text);
}

// Every mode the terminal opens without transmitting, left the usual way.
using O = OperatorKeys&;
const std::vector<Mode> kModes = {
    {"help pages", [](O o) { keys(o, scan::kF1); }, [](O o) { o.esc(); }},
    {"edit/view menu", [](O o) { keys(o, scan::kF5); }, [](O o) { o.esc(); }},
    {"receive viewer", [](O o) { keys(o, scan::kF5, "R"); }, [](O o) { o.esc(); o.esc(); }},
    {"pix viewer", [](O o) { keys(o, scan::kF5, "T"); }, [](O o) { o.esc(); o.esc(); }},
    {"directory", [](O o) { keys(o, scan::kF5, "DC:\\\r"); }, [](O o) { o.esc(); o.esc(); }},
    {"port editor", [](O o) { keys(o, scan::kF5, "M3"); }, [](O o) { o.esc(); o.esc(); }},
    {"block menu", [](O o) { keys(o, scan::kF8); }, [](O o) { o.esc(); }},
    // F8 without marks keeps the block chosen before.
    {"receive block view", [](O o) { keys(o, scan::kF8, "R"); }, [](O o) { o.ext(scan::kF8); o.esc(); }},
    {"print menu", [](O o) { keys(o, scan::kF9); }, [](O o) { o.esc(); }, kNotWithEcho},
    {"print of the pix", [](O o) { keys(o, scan::kF9, "TA"); }, [](O o) { o.esc(); }, kNotWithEcho},
    {"load menu", [](O o) { keys(o, scan::kF3); }, [](O o) { o.esc(); }},
    {"configuration screens", [](O o) { keys(o, kCtrlF1); }, [](O o) { o.esc(); }, kNotInTypeMode | kNotInBreakMode},
    {"editor", [](O o) { keys(o, kCtrlF3); }, [](O o) { o.esc(); }, kNotWithEcho | kNotInBreakMode},
    {"save prompt", [](O o) { keys(o, scan::kF4); }, [](O o) { o.esc(); }},
    {"delete prompt", [](O o) { keys(o, kCtrlF6); }, [](O o) { o.esc(); }},
    {"call add", [](O o) { keys(o, scan::kAltA); }, [](O o) { o.esc(); }, kBlanksRow17},
    {"call clear", [](O o) { keys(o, scan::kAltC); }, [](O o) { o.keys("N"); }, kBlanksRow17},
    {"clear-buffers menu", [](O o) { keys(o, scan::kF6); }, [](O o) { o.esc(); }},
    {"exit question", [](O o) { o.ctrl('o'); }, [](O o) { o.keys("X"); }, kNotInTypeMode | kNotInBreakMode},
    {"shell", [](O o) { keys(o, kAltF10); }, [](O) {}, kNotInBreakMode},
    {"fill prompt", [](O o) { keys(o, scan::kF7); }, [](O o) { o.esc(); }, kChangesFill},
};

// An ASCII station with a pix file loaded from the disk, a fill chosen
// and a block chosen in the receive buffer.
class Evening : public ::testing::Test, protected OperatorKeys {
 protected:
  Evening() : OperatorKeys{m_h}, p(m_h.program()) {
    std::filesystem::create_directories(h.dir() + "/PIX");
    std::ofstream(h.dir() + "/PIX/SHIP.PIX", std::ios::binary) << kPix;
    ctrl('v');  // ASCII8: the bytes handed in are the text received
    keys(scan::kF3, "DC:\\PIX\\SHIP.PIX\r ");
    keys(scan::kF7, "2\r4\rY");
    arrive("FIRST LINE OF THE EVENING\r\n");
    h.run_seconds(1);
    p.tx.block = BlockChoice{2, 0, 4};  // "FIRST"
  }
  void keys(uint8_t scan, const std::string& text) { zt::keys(*this, scan, text); }

  // Text arriving on the line, spaced so that it spans what follows.
  void arrive(const std::string& text, int64_t spacing_us = 0) {
    h.receive(text, spacing_us);
    m_sent += text;
  }
  std::string received() const {
    const RecvBuffer& r = p.buf.recv;
    const char* d = reinterpret_cast<const char*>(r.data.get());
    if (!r.wrapped) return std::string(d, r.write_pos);
    return std::string(d + r.oldest_pos, kRecvLast + 1 - r.oldest_pos) + std::string(d, r.write_pos);
  }
  // The receive buffer holds what arrived (its last 65,500 characters),
  // its count says so on row 16, and the terminal is back as it was.
  void expect_terminal_back(const std::string& mode, uint8_t key_line_attr = 0x70) {
    SCOPED_TRACE(mode);
    std::string want = m_sent.size() > kRecvLast ? m_sent.substr(m_sent.size() - kRecvLast) : m_sent;
    EXPECT_EQ(received(), want);
    EXPECT_EQ(p.buf.recv.received, p.buf.recv.wrapped ? kRecvLast : m_sent.size());
    EXPECT_FALSE(ring_has_data(p));
    char count[8];
    std::snprintf(count, sizeof count, "%6u", static_cast<unsigned>(p.buf.recv.received));
    const std::string& line16 = p.term.printer_echo ? kEchoLine : kReceiveLine;
    EXPECT_EQ(h.row(16), std::string(line16).replace(line16.find("BUFF:") + 6, 6, count));
    EXPECT_EQ(h.row(17), std::string(80, ' '));
    EXPECT_EQ(h.row(18), kTypeStatus);
    EXPECT_EQ(h.row(25), kNormalKeys);
    // Black on light grey, the ticker row light grey on black, the key line
    // black on its background: every cell.
    for (auto [row, attr] : {std::pair{16, 0x70}, {17, 0x07}, {18, 0x70}, {25, key_line_attr}})
      for (int c = 1; c <= 80; ++c) ASSERT_EQ(h.attr(row, c), attr) << "row " << row << ", column " << c;
    for (int c : {1, 17, 64, 80}) EXPECT_EQ(h.attr(1, c), 0x70) << "row 1, column " << c;
    EXPECT_EQ(p.scr.swindow_nest, 0);
    EXPECT_EQ(p.scr.lwindow_nest, 0);
    EXPECT_EQ(p.term.kbd_state, kKbdReceive);
    EXPECT_EQ(p.term.tx_state, kTxReceive);
    EXPECT_EQ(p.rx.top_row, 2);
    EXPECT_FALSE(p.in.line_input_active);
  }
  // The last line that arrived stands on the receive window's row 14.
  void expect_last_line_shown(const std::string& line) { EXPECT_EQ(h.row(14), window_line(line)); }
  void expect_shared_kept(const std::string& mode) {
    SCOPED_TRACE(mode);
    EXPECT_STREQ(p.pix.name, "SHIP.PIX");
    EXPECT_STREQ(p.pix_file.path, "C:\\PIX\\SHIP.PIX");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.buf.pix.get()), p.buf.pix_length), kPix);
    EXPECT_EQ(p.pix.fill_start, 2);
    EXPECT_EQ(p.pix.fill_end, 5);
    EXPECT_EQ(h.cells(1, 43, 19), "* FILL S:   2 E:   ");
    EXPECT_EQ(p.tx.block.buffer, 2);
    EXPECT_EQ(p.tx.block.start, 0);
    EXPECT_EQ(p.tx.block.end, 4);
  }
  void evening(bool with_echo, uint8_t key_line_attr);
  void from_transmission(const Mode& m, bool brk);
  // A row's attribute bytes.
  std::string attrs(int row) const {
    std::string a;
    for (int c = 1; c <= 80; ++c) a += static_cast<char>(h.attr(row, c));
    return a;
  }
  std::string line_of(const std::string& mode, int n) { return "LINE " + std::to_string(n) + " UNDER THE " + mode; }

  Harness m_h;
  Program& p;
  std::string m_sent;  // everything that arrived, in order
};

// Runs the modes one after another, text arriving under each; checks the
// terminal after each.
void Evening::evening(bool with_echo, uint8_t key_line_attr) {
  int n = 0;
  for (const Mode& m : kModes) {
    if (with_echo && m.is(kNotWithEcho)) continue;
    std::string text, last;
    for (int i = 0; i < 8; ++i) text += (last = line_of(m.name, ++n)) + "\r\n";
    arrive(text, 4000000 / static_cast<int64_t>(text.size()));  // over the next 4 s: the mode's life
    m.open(*this);
    h.run_seconds(2);
    m.close(*this);
    h.run_seconds(3);
    expect_terminal_back(m.name, key_line_attr);
    expect_last_line_shown(last);
    if (!m.is(kChangesFill)) expect_shared_kept(m.name);
    EXPECT_EQ(p.term.printer_echo, with_echo) << m.name;
  }
}

// Reception goes on under every mode, and an auto-save file takes exactly
// what arrived.
TEST_F(Evening, AnAutoSaveFileTakesAllThatArrivesUnderTheModes) {
  keys(kCtrlF9, "AUTO.TXT\r");
  ASSERT_TRUE(p.files.autosave_open);
  size_t before = m_sent.size();
  evening(false, 0x30);
  EXPECT_TRUE(p.files.autosave_open);
  ext(kAltF9);
  EXPECT_EQ(h.file("AUTO.TXT"), m_sent.substr(before));
}

// Printer echo stays on under the modes that allow it and prints exactly
// what arrived; the editor turns it off for good.
TEST_F(Evening, PrinterEchoPrintsAllThatArrivesUnderTheModes) {
  h.press(0x1910);  // Ctrl-P
  h.run_seconds(1);
  ASSERT_TRUE(p.term.printer_echo);
  size_t before = m_sent.size();
  evening(true, 0x70);
  EXPECT_EQ(h.file("lpt1.out"), "\r\n" + m_sent.substr(before));
  ext(kCtrlF3);
  esc();
  EXPECT_FALSE(p.term.printer_echo);
}

// The picture server with no caller: it shows and stores what arrives
// like the terminal; leaving it gives the terminal back without the pix
// (the server drops it) but with the block.
TEST_F(Evening, ThePictureServerKeepsReceiving) {
  SettingTexts& t = p.cfg.text;
  std::snprintf(t.callup_code, sizeof t.callup_code, "%s", "ABC");
  for (char* path : {t.server_pix_path, t.server_log_path, t.server_msg_path, t.server_error_path})
    std::snprintf(path, kPathField, "%s", "C:\\PIX\\");
  std::ofstream(h.dir() + "/PIX/DISK.DAT") << "DISK 1\r\n";
  std::string text, last;
  for (int i = 1; i <= 8; ++i) text += (last = line_of("picture server", i)) + "\r\n";
  arrive(text, 4000000 / static_cast<int64_t>(text.size()));
  for (int i = 0; i < 3; ++i) ext(scan::kF10);
  ASSERT_TRUE(p.term.server_on);
  h.run_seconds(2);
  EXPECT_NE(h.row(14).find("UNDER THE picture server"), std::string::npos);  // shown as it comes
  for (int i = 0; i < 3; ++i) ext(scan::kF10);
  h.run_seconds(3);
  EXPECT_FALSE(p.term.server_on);
  expect_terminal_back("picture server");
  expect_last_line_shown(last);
  EXPECT_EQ(p.pix.name[0], 0);
  EXPECT_EQ(p.tx.block.buffer, 2);
}

// The receive buffer wraps while a mode is open: it then holds the last
// 65,500 characters, the chosen block that the wrap overwrote is dropped,
// the auto-save file has every character, and the mode ends cleanly.
class EveningModes : public Evening, public ::testing::WithParamInterface<Mode> {};

TEST_P(EveningModes, TheReceiveBufferWrapsUnderTheMode) {
  const Mode& m = GetParam();
  keys(kCtrlF9, "AUTO.TXT\r");
  ASSERT_TRUE(p.files.autosave_open);
  size_t before = m_sent.size();
  // Nearly full: stored as the receive path stores it.
  std::string line(62, 'W');
  line += "\r\n";
  while (m_sent.size() + line.size() < kRecvLast - 100) {
    for (char c : line) store_received(p, static_cast<uint8_t>(c));
    m_sent += line;
  }
  ASSERT_FALSE(p.buf.recv.wrapped);
  std::string text, last;
  for (int i = 1; i <= 8; ++i) text += (last = line_of(m.name, i)) + "\r\n";
  arrive(text, 4000000 / static_cast<int64_t>(text.size()));
  m.open(*this);
  h.run_seconds(2);
  m.close(*this);
  for (int i = 0; i < 3; ++i) esc();  // the rollover notices a wrap brings
  h.run_seconds(3);
  ASSERT_TRUE(p.buf.recv.wrapped);
  expect_terminal_back(m.name, 0x30);
  EXPECT_EQ(p.tx.block.buffer, 0);  // "FIRST" was overwritten
  ext(kAltF9);
  EXPECT_EQ(h.file("AUTO.TXT"), m_sent.substr(before));
}

// Opened from type or break mode, a mode gives the transmission back its
// rows as they were: the receive status line, the ticker, the type status
// line, the typed text and the function-key line; and the typed text goes
// on being sent.
void Evening::from_transmission(const Mode& m, bool brk) {
  if (brk) ext(scan::kShiftF1);
  else ctrl('t');
  h.run_seconds(2);
  OperatorKeys::keys("CQ DE SAMPLE QRZ");  // "QRZ" waits for its word end
  h.run_seconds(5);
  auto lower_rows = [this] {
    std::vector<std::string> r;
    for (int row = 16; row <= 25; ++row) r.push_back(h.row(row));
    return r;
  };
  auto lower_attrs = [this] {
    std::vector<std::string> r;
    for (int row = 16; row <= 25; ++row) r.push_back(attrs(row));
    return r;
  };
  std::vector<std::string> rows = lower_rows(), attributes = lower_attrs();
  if (m.is(kBlanksRow17)) rows[1] = std::string(80, ' ');
  m.open(*this);
  h.run_seconds(2);
  m.close(*this);
  h.run_seconds(2);
  EXPECT_EQ(lower_rows(), rows);
  EXPECT_EQ(lower_attrs(), attributes);
  EXPECT_EQ(p.term.kbd_state, kKbdType);
  EXPECT_EQ(p.term.tx_state, brk ? kTxBreak : kTxType);
  EXPECT_EQ(p.buf.entry.text, brk ? &p.buf.brk : &p.buf.type);
  EXPECT_EQ(p.scr.swindow_nest, brk ? 1 : 0);
  EXPECT_EQ(p.scr.lwindow_nest, 0);
  h.serial().clear_records();
  OperatorKeys::keys(" ");
  h.run_seconds(2);
  std::vector<uint8_t> sent = h.serial().sent_codes();
  EXPECT_EQ(std::string(sent.begin(), sent.end()), "QRZ ");
}

class FromTypeMode : public EveningModes {};
class FromBreakMode : public EveningModes {};

TEST_P(FromTypeMode, TheModeGivesTheRowsBack) { from_transmission(GetParam(), false); }
TEST_P(FromBreakMode, TheModeGivesTheRowsBack) { from_transmission(GetParam(), true); }

// The modes without a flag.
std::vector<Mode> modes_but(ModeFlag flag) {
  std::vector<Mode> out;
  for (const Mode& m : kModes)
    if (!m.is(flag)) out.push_back(m);
  return out;
}

std::string mode_name(const ::testing::TestParamInfo<Mode>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Modes, EveningModes, ::testing::ValuesIn(kModes), mode_name);
INSTANTIATE_TEST_SUITE_P(Modes, FromTypeMode, ::testing::ValuesIn(modes_but(kNotInTypeMode)), mode_name);
INSTANTIATE_TEST_SUITE_P(Modes, FromBreakMode, ::testing::ValuesIn(modes_but(kNotInBreakMode)), mode_name);

}  // namespace
}  // namespace zt
