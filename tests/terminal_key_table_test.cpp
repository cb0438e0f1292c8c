// Every key of the terminal loop's two tables, pressed in every state the
// loop can be in when it reads a key: receive, type mode, break mode, a
// port or a block going out from type mode, pix and fill sending, an
// auto-save file open, printer echo on, inside a full-screen mode (the
// message-port editor's passes run in keyboard state 4) and with a line
// input reading the keys (the save prompt). Each cell says what the key
// must do there and runs on a fresh program. Then every key again inside
// each menu and full-screen mode that reads its own keys: none of them
// may do its terminal action there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "frame/program.h"
#include "frame/typing.h"
#include "frame/typing_state.h"
#include "platform/keyboard.h"
#include "platform/uart.h"
#include "tests/harness.h"
#include "tests/operator_keys.h"
#include "tests/screen_rows.h"

namespace zt {
namespace {

// What a key does in a state.
enum class Does {
  take,    // its action (the row's check sees it)
  refuse,  // the refusal tone; the keys typed ahead are discarded; nothing else
  tone,    // the refusal tone only (an acknowledgement); the keys typed ahead stay
  flush,   // no tone; the keys typed ahead are discarded; nothing else
  drop,    // nothing at all
  notice,  // the already-in-auto-save notice on row 17
  type,    // goes to the text being typed (type buffer, break buffer or port)
  own,     // the line input's or the mode's own key: none of the terminal's
           // actions (a line input refuses extended keys but Del)
};
using enum Does;

// The states, in the order of the table's columns.
enum State { R, T, B, P, K, X, F, A, E, M, I, kStates };
const char* const kStateNames[kStates] = {
    "receive", "type mode", "break mode", "port from type mode", "block from type mode", "pix sending",
    "fill sending", "auto-save open", "printer echo on", "port editor (state 4)", "line input"};

// What the checks compare: the screen and the states the keys change.
struct Snap {
  std::vector<std::string> rows;  // rows[1] .. rows[25]
  int kbd = 0, tx = 0, return_presses = 0, server_presses = 0, shells = 0, dtr_changes = 0;
  bool type_follows = false, return_request = false, echo = false, autosave = false, rx_figures = false;
  int speed = 0;
  LineCode code = LineCode::Baudot;
  std::string mode_name, sent;
  const std::string& row(int r) const { return rows[r]; }
};
using Check = std::function<bool(const Snap& before, const Snap& after)>;

bool has(const Snap& s, int r, const std::string& text) { return s.row(r).find(text) != std::string::npos; }
// A check that a row came to hold a text.
Check shows(int r, const std::string& text) {
  return [r, text](const Snap& b, const Snap& a) { return has(a, r, text) && !has(b, r, text); };
}

const std::string kHelpHeading =
    "        DESCRIPTION OF VARIOUS FUNCTION KEY MODES AND OTHER PROGRAM INFO        ";
const std::string kNotice =
    " ╠═════╣   ALREADY IN ═══ AUTO SAVE MODE ═══ PRESS ANY KEY TO CONTINUE  ╠═════╣ ";
constexpr uint16_t kSentinel = 0x1071;  // typed ahead right behind the key: "Q" (Caps Lock is on)

struct Key {
  const char* name;
  uint16_t word;  // the BIOS key word
  Does does[kStates];
  Check taken;                                   // whether its action happened
  std::function<void(OperatorKeys&)> arrange{};  // run just before the key
};

void PrintTo(const Key& k, std::ostream* os) { *os << k.name; }

uint16_t ext(uint8_t scan) { return static_cast<uint16_t>(scan << 8); }
uint16_t chr(uint8_t ch) { return ch; }

Check help = shows(2, kHelpHeading);
Check typed = nullptr;  // Does::type is checked on the text itself
Check changed(int Snap::*field) {
  return [field](const Snap& b, const Snap& a) { return a.*field > b.*field; };
}
Check return_count = [](const Snap& b, const Snap& a) {
  return (b.rx_figures && !a.rx_figures) || a.return_presses > b.return_presses ||
         (a.return_request && !b.return_request);
};
Check type_mode_started = [](const Snap& b, const Snap& a) {
  return (b.tx == kTxReceive && a.tx == kTxType) || (a.type_follows && !b.type_follows);
};
Check tx_became(int tx) {
  return [tx](const Snap& b, const Snap& a) { return b.tx != tx && a.tx == tx; };
}
Check block_sent = [](const Snap& b, const Snap& a) { return a.sent.find("HELLO", b.sent.size()) != std::string::npos; };
// The receive window was drawn again over the cover.
bool covered(const Snap& s) {
  for (int r = 2; r <= 15; ++r)
    if (has(s, r, "####")) return true;
  return false;
}
Check redrawn = [](const Snap& b, const Snap& a) { return covered(b) && !covered(a); };
void cover_receive_window(OperatorKeys& o) {
  for (int r = 2; r <= 15; ++r) write_text(o.h.program(), r, 1, 7, 0, 0, 0, std::string(80, '#').c_str());
}
void type_ab(OperatorKeys& o) { o.keys("AB"); }

// The tables. Columns: receive, type mode, break mode, port from type mode,
// block from type mode, pix sending, fill sending, auto-save open, printer
// echo on, port editor (state 4), line input.
const std::vector<Key> kKeys = {
    // Extended keys
    //                                      R       T       B       P       K       X       F       A       E       M       I
    {"F1",        ext(scan::kF1),          {take,   take,   take,   take,   take,   refuse, refuse, take,   take,   refuse, own}, help},
    {"Shift-F1",  ext(scan::kShiftF1),     {take,   refuse, refuse, refuse, refuse, refuse, refuse, take,   take,   refuse, own}, tx_became(kTxBreak)},
    {"Ctrl-F1",   ext(scan::kCtrlF1),      {take,   refuse, refuse, refuse, refuse, refuse, refuse, take,   take,   refuse, own}, shows(2, "SCREEN # 1")},
    {"Alt-F1",    ext(scan::kAltF1),       {take,   refuse, refuse, refuse, refuse, refuse, refuse, take,   take,   refuse, own}, redrawn, cover_receive_window},
    {"F2",        ext(scan::kF2),          {take,   take,   take,   take,   take,   take,   take,   take,   take,   tone,   own}, return_count},
    {"Shift-F2",  ext(scan::kShiftF1 + 1), {take,   refuse, take,   refuse, refuse, refuse, refuse, take,   take,   refuse, own}, type_mode_started},
    {"F3",        ext(scan::kF3),          {take,   take,   take,   take,   take,   refuse, refuse, take,   take,   refuse, own}, shows(2, "LOAD PIX TRANSMIT BUFFER MODE")},
    {"Shift-F3",  ext(scan::kShiftF1 + 2), {refuse, take,   refuse, refuse, refuse, refuse, refuse, refuse, refuse, refuse, own}, tx_became(kTxPix)},
    {"Ctrl-F3",   ext(scan::kCtrlF1 + 2),  {take,   take,   refuse, take,   take,   refuse, refuse, take,   take,   refuse, own}, shows(1, "SCRIVLET")},
    {"F4",        ext(scan::kF4),          {take,   take,   take,   take,   take,   refuse, refuse, notice, take,   refuse, own}, shows(17, "BUFFER TO DISK FILESPEC:")},
    {"Shift-F4",  ext(scan::kShiftF1 + 3), {type,   type,   type,   type,   type,   type,   type,   type,   type,   type,   own}, typed},
    {"F5",        ext(scan::kF5),          {take,   take,   take,   take,   take,   refuse, refuse, take,   take,   refuse, own}, shows(2, "SELECT EDIT/VIEW MODE")},
    {"F6",        ext(scan::kF6),          {take,   take,   take,   take,   take,   refuse, refuse, take,   take,   refuse, own}, shows(25, "CLEAR BUFFERS - PRESS:")},
    {"Ctrl-F6",   ext(scan::kCtrlF1 + 5),  {take,   take,   take,   take,   take,   refuse, refuse, take,   take,   refuse, own}, shows(17, "INPT FILESPEC TO DELETE:")},
    {"F7",        ext(scan::kF7),          {take,   take,   take,   take,   take,   refuse, refuse, take,   take,   refuse, own}, shows(17, "INPUT FILL START LINE:")},
    {"Shift-F7",  ext(scan::kShiftF1 + 6), {refuse, take,   refuse, refuse, refuse, refuse, refuse, refuse, refuse, refuse, own}, tx_became(kTxFill)},
    {"F8",        ext(scan::kF8),          {take,   take,   take,   take,   take,   refuse, refuse, take,   take,   refuse, own}, shows(2, "BUFFER BLOCK MODE")},
    {"Shift-F8",  ext(scan::kShiftF1 + 7), {refuse, take,   take,   refuse, refuse, refuse, refuse, refuse, refuse, refuse, own}, block_sent},
    {"F9",        ext(scan::kF9),          {take,   take,   take,   take,   take,   refuse, refuse, take,   refuse, refuse, own}, shows(2, "PRINT RX/TX BUFFER OR")},
    {"Ctrl-F9",   ext(scan::kCtrlF1 + 8),  {take,   take,   take,   take,   take,   refuse, refuse, notice, take,   refuse, own}, shows(17, "AUTO_SAVE DISK FILESPEC:")},
    {"Alt-F9",    ext(scan::kAltF1 + 8),   {refuse, refuse, refuse, refuse, refuse, refuse, refuse, take,   refuse, refuse, own},
     [](const Snap& b, const Snap& a) { return b.autosave && !a.autosave; }},
    {"F10",       ext(scan::kF10),         {take,   flush,  flush,  flush,  flush,  flush,  flush,  notice, take,   flush,  own}, changed(&Snap::server_presses)},
    {"Shift-F10", ext(scan::kShiftF1 + 9), {take,   refuse, refuse, refuse, refuse, refuse, refuse, notice, refuse, refuse, own}, shows(2, "PRINT VANT-PIX LOG FILE MODE")},
    {"Alt-F10",   ext(scan::kAltF1 + 9),   {take,   take,   tone,   take,   take,   tone,   tone,   take,   take,   tone,   own}, changed(&Snap::shells)},
    {"Alt-A",     ext(scan::kAltA),        {take,   take,   take,   take,   take,   take,   take,   take,   take,   refuse, own}, shows(17, "CALL SIGN TO -ADD-")},
    {"Alt-R",     ext(scan::kAltR),        {take,   take,   take,   take,   take,   take,   take,   take,   take,   refuse, own}, shows(17, "CALL SIGN TO -REMOVE-")},
    {"Alt-C",     ext(scan::kAltC),        {take,   take,   take,   take,   take,   take,   take,   take,   take,   refuse, own}, shows(17, "DO YOU WANT TO CLEAR MESSAGE PORT #1?")},
    {"Alt-E",     ext(scan::kAltE),        {drop,   drop,   drop,   drop,   drop,   drop,   drop,   drop,   drop,   drop,   own}, typed},
    {"Alt-1",     ext(scan::kAlt1),        {type,   type,   type,   type,   type,   type,   type,   type,   type,   type,   own}, typed},
    {"Alt-0",     ext(scan::kAlt1 + 9),    {type,   type,   type,   type,   type,   type,   type,   type,   type,   type,   own}, typed},
    {"Home",      ext(scan::kHome),        {drop,   drop,   drop,   drop,   drop,   drop,   drop,   drop,   drop,   drop,   own}, typed},
    {"End",       ext(scan::kEnd),         {drop,   drop,   drop,   drop,   drop,   drop,   drop,   drop,   drop,   drop,   own}, typed},
    {"PgUp",      ext(scan::kPgUp),        {drop,   drop,   drop,   drop,   drop,   drop,   drop,   drop,   drop,   drop,   own}, typed},
    {"PgDn",      ext(scan::kPgDn),        {drop,   drop,   drop,   drop,   drop,   drop,   drop,   drop,   drop,   drop,   own}, typed},
    {"Del",       ext(scan::kDelete),      {type,   type,   type,   type,   type,   type,   type,   type,   type,   type,   own}, typed, type_ab},
    // Characters
    //                                      R       T       B       P       K       X       F       A       E       M       I
    {"Ctrl-A",    chr(0x01),               {take,   refuse, refuse, refuse, refuse, refuse, refuse, take,   take,   refuse, own},
     [](const Snap& b, const Snap& a) { return a.mode_name != b.mode_name; }},
    {"Ctrl-B",    chr(0x02),               {take,   refuse, refuse, refuse, refuse, refuse, refuse, take,   take,   refuse, own}, changed(&Snap::speed)},
    {"Ctrl-V",    chr(0x16),               {take,   refuse, refuse, refuse, refuse, refuse, refuse, take,   take,   refuse, own},
     [](const Snap& b, const Snap& a) { return a.code != b.code; }},
    {"Ctrl-D",    chr(0x04),               {type,   type,   type,   type,   type,   type,   type,   type,   type,   type,   own}, typed},
    {"Ctrl-E",    chr(0x05),               {type,   type,   type,   type,   type,   type,   type,   type,   type,   type,   own}, typed},
    {"Ctrl-F",    chr(0x06),               {type,   type,   tone,   type,   type,   type,   type,   type,   type,   type,   own}, typed},
    {"Ctrl-G",    chr(0x07),               {type,   type,   type,   type,   type,   type,   type,   type,   type,   type,   own}, typed},
    {"Backspace", 0x0E08,                  {type,   type,   type,   type,   type,   type,   type,   type,   type,   type,   own}, typed, type_ab},
    {"Tab",       0x0F09,                  {refuse, take,   take,   take,   take,   refuse, refuse, refuse, refuse, refuse, own}, changed(&Snap::dtr_changes)},
    {"Ctrl-J",    chr(0x0A),               {type,   type,   type,   type,   type,   type,   type,   type,   type,   type,   own}, typed},
    {"Enter",     0x1C0D,                  {type,   type,   type,   type,   type,   type,   type,   type,   type,   type,   own}, typed},
    {"Ctrl-O",    chr(0x0F),               {take,   refuse, refuse, refuse, refuse, refuse, refuse, take,   take,   refuse, own}, shows(25, "PRESS  <CTRL> U  KEYS TO ABORT")},
    {"Ctrl-P",    chr(0x1C),               {take,   take,   take,   take,   take,   take,   take,   take,   take,   refuse, own},
     [](const Snap& b, const Snap& a) { return a.echo != b.echo; }},
    {"Ctrl-R",    chr(0x12),               {take,   take,   take,   take,   take,   take,   take,   take,   take,   tone,   own}, return_count},
    {"Ctrl-T",    chr(0x14),               {take,   refuse, take,   refuse, refuse, refuse, refuse, take,   take,   refuse, own}, type_mode_started},
    {"Ctrl-Y",    chr(0x19),               {type,   type,   refuse, type,   type,   type,   type,   type,   type,   type,   own}, typed, type_ab},
    {"Ctrl-^",    chr(0x1E),               {tone,   tone,   tone,   tone,   tone,   tone,   tone,   tone,   tone,   tone,   own}, typed},
    {"X",         0x2D58,                  {type,   type,   type,   type,   type,   type,   type,   type,   type,   type,   own}, typed},
    {"Esc",       0x011B,                  {drop,   drop,   drop,   drop,   drop,   drop,   drop,   drop,   drop,   own,    own}, typed},
};

struct Menu;

// A program on ASCII with a pix loaded and a fill chosen, "HELLO" received
// and chosen as the block, and long texts for the port and block sends;
// put in a state, a key pressed and what it did checked.
class Cell : public OperatorKeys {
 public:
  Cell() : OperatorKeys{m_h}, p(m_h.program()) {}

  // Opens a menu or full-screen mode with its own key loop, presses the
  // key there and checks that the terminal took none of it.
  void run_in(const Key& key, const Menu& menu);

  void run(const Key& key, State s) {
    prepare();
    enter(s);
    if (::testing::Test::HasFatalFailure()) return;
    if (key.arrange) key.arrange(*this);
    Snap before = snap();
    std::string text = entry_text();
    int tones = refusals();
    typing_state(p).port_changed = false;

    Does does = key.does[s];
    bool ahead = does == refuse || does == tone || does == flush || does == drop;
    p.pf.keyboard.press(key.word);
    if (ahead) p.pf.keyboard.press(kSentinel);
    h.settle();
    h.run_seconds(2);

    Snap after = snap();
    bool taken = key.taken && key.taken(before, after);
    bool stored = typing_state(p).port_changed;
    int tone_count = refusals() - tones;
    switch (does) {
      case take: EXPECT_TRUE(taken); break;
      case refuse:
      case tone:
      case flush:
      case drop:
        EXPECT_FALSE(taken);
        EXPECT_EQ(tone_count, does == refuse || does == tone ? 1 : 0);
        EXPECT_EQ(entry_text(), does == refuse || does == flush ? text : text + "Q") << "the key typed ahead";
        EXPECT_EQ(after.kbd, before.kbd);
        EXPECT_EQ(after.tx, before.tx);
        break;
      case notice: EXPECT_EQ(after.row(17), kNotice); break;
      case type: EXPECT_TRUE(stored); break;
      case own: {
        EXPECT_FALSE(taken);
        EXPECT_FALSE(stored);
        bool extended = (key.word & 0xFF) == 0 && key.word != zt::ext(scan::kDelete);
        if (s == I) {
          EXPECT_EQ(tone_count, extended ? 1 : 0);
        }
        break;
      }
    }
  }

  void prepare() {
    h.on_shell = [this] { ++m_shells; };
    std::string pix;
    for (int i = 1; i <= 60; ++i) pix += "PIX LINE " + std::to_string(i) + "\r\n";
    std::ofstream(h.dir() + "/SHIP.PIX", std::ios::binary) << pix;
    ctrl('v');  // ASCII8: the codes on the line are the characters
    OperatorKeys::ext(scan::kF3);
    keys("DSHIP.PIX\r");
    keys(" ");
    OperatorKeys::ext(scan::kF7);
    keys("5\r40\rY");
    h.receive("HELLO" + std::string(250, 'Z') + "\r\n");
    p.codes.rx_figures = true;
    h.set_port(2, std::string(300, 'R'));
    ASSERT_STREQ(p.pix.name, "SHIP.PIX");
    ASSERT_EQ(p.pix.fill_start, 5);
  }

  void enter(State s) {
    auto type_mode = [this] {
      ctrl('t');
      h.run_seconds(2);
    };
    switch (s) {
      case R: break;
      case T: type_mode(); break;
      case B:
        OperatorKeys::ext(scan::kShiftF1);
        h.run_seconds(2);
        break;
      case P:
        type_mode();
        OperatorKeys::ext(scan::kAlt1 + 1);  // Alt-2: the port goes out at once
        h.run_seconds(1);
        break;
      case K:
        p.tx.block = BlockChoice{2, 0, 254};
        type_mode();
        OperatorKeys::ext(scan::kShiftF1 + 7);
        h.run_seconds(2);
        break;
      case X:
        type_mode();
        OperatorKeys::ext(scan::kShiftF1 + 2);
        h.run_seconds(1);
        break;
      case F:
        type_mode();
        OperatorKeys::ext(scan::kShiftF1 + 6);
        h.run_seconds(1);
        break;
      case A:
        OperatorKeys::ext(scan::kCtrlF1 + 8);
        keys("AUTO.TXT\r");
        ASSERT_TRUE(p.files.autosave_open);
        break;
      case E:
        h.press(chr(0x1C));
        h.run_seconds(1);
        ASSERT_TRUE(p.term.printer_echo);
        break;
      case M:
        OperatorKeys::ext(scan::kF5);
        keys("M3");
        ASSERT_EQ(p.term.kbd_state, kKbdFull);
        break;
      case I:
        OperatorKeys::ext(scan::kF4);
        ASSERT_TRUE(p.in.line_input_active);
        break;
      default: break;
    }
    // The block the state does not send itself: the received "HELLO".
    p.tx.block = BlockChoice{2, 0, 4};
    static const int tx_of[kStates] = {kTxReceive, kTxType, kTxBreak, kTxPort, kTxPort, kTxPix,
                                       kTxFill, kTxReceive, kTxReceive, kTxReceive, kTxReceive};
    ASSERT_EQ(p.term.tx_state, tx_of[s]);
  }

  Snap snap() {
    Snap s;
    s.rows.resize(26);
    for (int r = 1; r <= 25; ++r) s.rows[r] = h.row(r);
    s.kbd = p.term.kbd_state;
    s.tx = p.term.tx_state;
    s.return_presses = p.term.return_presses;
    s.server_presses = p.term.server_presses;
    s.shells = m_shells;
    s.type_follows = p.term.type_follows;
    s.return_request = p.term.return_request;
    s.echo = p.term.printer_echo;
    s.autosave = p.files.autosave_open;
    s.rx_figures = p.codes.rx_figures;
    s.speed = p.cfg.working.speed;
    s.code = p.link.code;
    s.mode_name = p.link.mode_name;
    std::vector<uint8_t> codes = h.serial().sent_codes();
    s.sent.assign(codes.begin(), codes.end());
    for (const SimSerial::ModemChange& c : h.serial().modem_changes()) s.dtr_changes += (c.mcr & kMcrDtr) != 0;
    return s;
  }
  // The text the keys type into now.
  std::string entry_text() {
    const TypeText& t = *p.buf.entry.text;
    return std::string(reinterpret_cast<const char*>(t.text), static_cast<size_t>(t.count));
  }
  int refusals() { return h.tones_at(802); }

  Harness m_h;
  Program& p;
  int m_shells = 0;
};

// The menus and full-screen modes that read their keys themselves.
struct Menu {
  const char* name;
  std::function<void(Cell&)> open;
  int row;           // where it shows that it is open
  const char* text;
  std::vector<std::string> same_use{};  // terminal keys it takes for the same action itself
};

void PrintTo(const Menu& m, std::ostream* os) { *os << m.name; }

void lay_out_server(Cell& c) {
  Program& p = c.p;
  SettingTexts& t = p.cfg.text;
  std::snprintf(t.callup_code, sizeof t.callup_code, "%s", "ABC");
  std::snprintf(t.server_pix_path, kPathField, "%s", "C:\\PIX\\");
  std::snprintf(t.server_log_path, kPathField, "%s", "C:\\LOG\\");
  std::snprintf(t.server_msg_path, kPathField, "%s", "C:\\MSG\\");
  std::snprintf(t.server_error_path, kPathField, "%s", "C:\\ERR\\");
  for (const char* f : {"PIX", "LOG", "MSG", "ERR"}) std::filesystem::create_directories(c.h.dir() + "/" + f);
  std::ofstream(c.h.dir() + "/PIX/DISK.DAT") << "DISK 1\r\n";
}

const std::vector<Menu> kMenus = {
    {"help pages", [](Cell& c) { c.ext(scan::kF1); }, 2, "DESCRIPTION OF VARIOUS FUNCTION KEY MODES"},
    {"clear-buffers menu", [](Cell& c) { c.ext(scan::kF6); }, 25, "CLEAR BUFFERS - PRESS:"},
    {"exit confirmation", [](Cell& c) { c.ctrl('o'); }, 25, "PRESS  <CTRL> U  KEYS TO ABORT"},
    {"edit/view menu", [](Cell& c) { c.ext(scan::kF5); }, 2, "SELECT EDIT/VIEW MODE"},
    {"receive viewer", [](Cell& c) { c.ext(scan::kF5); c.keys("R"); }, 1, "RECEIVE BUFFER VIEW MODE"},
    {"pix viewer", [](Cell& c) { c.ext(scan::kF5); c.keys("T"); }, 1, "XBUFFER: SHIP.PIX"},
    {"directory", [](Cell& c) { c.ext(scan::kF5); c.keys("DC:\\\r"); }, 2, "DIR: C:\\", {"Ctrl-F6"}},
    {"port number prompt", [](Cell& c) { c.ext(scan::kF5); c.keys("M"); }, 4, "ENTER MESSAGE PORT NUMBER:"},
    {"block menu", [](Cell& c) { c.ext(scan::kF8); }, 2, "BUFFER BLOCK MODE"},
    // F8 ends a block view with the chosen block.
    {"receive block view", [](Cell& c) { c.ext(scan::kF8); c.keys("R"); }, 1, "RX BUFF BLOK MODE", {"F8"}},
    {"transmit block view", [](Cell& c) { c.ext(scan::kF8); c.keys("T"); }, 1, "TYPE_SENT BUFFER  BLOCK MODE", {"F8"}},
    {"print menu", [](Cell& c) { c.ext(scan::kF9); }, 3, "PRINT TRANSMIT BUFFER"},
    {"print sub-menu", [](Cell& c) { c.ext(scan::kF9); c.keys("R"); }, 5, "TOGGLE AUTO LINEFEED"},
    {"load menu", [](Cell& c) { c.ext(scan::kF3); }, 2, "LOAD PIX TRANSMIT BUFFER MODE"},
    {"configuration screens", [](Cell& c) { c.ext(scan::kCtrlF1); }, 2, "SCREEN # 1"},
    {"editor", [](Cell& c) { c.ext(scan::kCtrlF1 + 2); }, 1, "SCRIVLET"},
    {"log print", [](Cell& c) { c.ext(scan::kShiftF1 + 9); }, 4, "ENTER MONTH AND YEAR OF LOG FILE TO PRINT"},
    {"picture server", [](Cell& c) {
       lay_out_server(c);
       for (int i = 0; i < 3; ++i) c.ext(scan::kF10);
     }, 21, "IN VANT_PIX MODE"},
};

void Cell::run_in(const Key& key, const Menu& menu) {
  prepare();
  menu.open(*this);
  ASSERT_NE(h.row(menu.row).find(menu.text), std::string::npos) << "not open";
  Snap before = snap();
  typing_state(p).port_changed = false;
  h.press(key.word);
  h.run_seconds(2);
  EXPECT_FALSE(key.taken && key.taken(before, snap()));
  EXPECT_FALSE(typing_state(p).port_changed) << "typed into the type buffer";
}

class KeyTable : public ::testing::TestWithParam<Key> {};

TEST_P(KeyTable, DoesInEveryStateWhatTheTableSays) {
  const Key& key = GetParam();
  for (int s = 0; s < kStates; ++s) {
    SCOPED_TRACE(std::string(key.name) + " in " + kStateNames[s]);
    Cell().run(key, static_cast<State>(s));
  }
}

// None of the terminal's keys does its terminal action inside a menu or a
// full-screen mode with a key loop of its own: each is the mode's to take
// or ignore.
class KeysInMenus : public ::testing::TestWithParam<Menu> {};

TEST_P(KeysInMenus, AreTheMenusOwn) {
  const Menu& menu = GetParam();
  for (const Key& key : kKeys) {
    if (std::find(menu.same_use.begin(), menu.same_use.end(), key.name) != menu.same_use.end()) continue;
    SCOPED_TRACE(std::string(key.name) + " in the " + menu.name);
    Cell().run_in(key, menu);
  }
}

// A test name from a key's or a menu's name.
template <typename T>
std::string param_name(const ::testing::TestParamInfo<T>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(TerminalKeys, KeyTable, ::testing::ValuesIn(kKeys), param_name<Key>);
INSTANTIATE_TEST_SUITE_P(TerminalKeys, KeysInMenus, ::testing::ValuesIn(kMenus), param_name<Menu>);

}  // namespace
}  // namespace zt

