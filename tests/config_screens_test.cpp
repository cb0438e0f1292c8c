// The configuration screens (Ctrl-F1): the five screens and their paging,
// the choice rows and their toggles, the text fields, leaving with Enter or
// Esc, the use-now question, the save to RTYCONFG.DAT and the apply step,
// with reception going on in rows 10 to 15 throughout.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/settings.h"
#include "frame/program.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "tests/harness.h"
#include "tests/temp_dir.h"

namespace zt {
namespace {

constexpr int kRefusalHz = 802, kHighHz = 2507, kErrorHz = 704;

// Returns a UTF-8 row text padded with blanks to 80 characters.
std::string pad(const std::string& s) {
  size_t chars = 0;
  for (unsigned char c : s) chars += (c & 0xC0) != 0x80;
  return s + std::string(80 - chars, ' ');
}

const std::string kExitRow = "    PRESS:  <RETURN> TO EXIT & SAVE ANY CHANGES ---- <ESC> TO EXIT - NO SAVE    ";
const std::string kToggleFooter = "=== PLACE CURSOR ON LINE TO CHANGE -- THEN PRESS <SPACE> TO TOGGLE SELECTION ===";
const std::string kTextFooter = "==== PLACE CURSOR ON LINE TO CHANGE --- THEN PRESS <TAB> TO ENTER NEW INPUT ====";
const std::string kPrompt = "DO YOU WANT THESE CHANGES USED IN THIS SESSION? (Y/N/<ESC>) ";

std::string title(int n) {
  return "SCREEN # " + std::to_string(n) + " * PROGRAM VAR. START-UP CONFIGURATION * ^Q/PAGEUP=PREV ^Z/PAGEDN=NEXT";
}

// Rows 3 to 7 of each screen with the default settings (empty texts).
const std::string kScreenRows[5][5] = {
    {pad(" BAUD RATE USED FOR PROGRAM STARTUP ---------------- 45 - 75 - 110"),
     pad(" MODE USED FOR PROGRAM STARTUP --------------------- BAUDOT - ASCII"),
     pad(" YOUR TIME ZONE - FOR DATE TIME XMIT --- EASTERN - CENTRAL - MOUNTAIN - PACIFIC"),
     pad(" TYPE OF TIME FOR DATE-TIME SUB -------------- DAYLITE-SAVING - STANDARD"),
     pad(" RETAIN A CR WITH EACH LINEFEED (IF SENT)? ----------- YES -- NO")},
    {pad(" SERIAL PORT USED FOR INTERFACE  --------------  COM1 - COM2"),
     pad(" PRINTER PORT (PARALLEL OR SERIAL) -- LPT1 - LPT2 - LPT3 - COM1 - COM2 - COM3"),
     pad(" HAVE BORDER AROUND DISPLAY SCREEN? ------------------ YES -- NO"),
     pad(" DISPLAY OPTIONS MENU FOR SHIFT KEY? ----------------- YES -- NO"),
     pad(" ECHO TYPED CHARS & MESSAGE PORTS TO RECV BUFFER? ---- YES -- NO")},
    {pad(" DISK TO XMIT BUFF PATH:  "), pad(" RECV BUFF TO DISK PATH:  "), pad(" AUTO_SAVE DRIVE PATH:    "),
     pad(" DIRECTORY SEARCH PATH:   "), pad(" DELETE DISK FILE PATH:   ")},
    {pad(" VANT_PIX ON ERROR PATH:  "), pad(" VANT_PIX LOGFILE PATH:   "), pad(" VANT_PIX USER_MSG PATH:  "),
     pad(" VANT_PIX XMIT DRV PATH:  "), pad(" VANT_PIX CALL-UP CODE:   MOX")},
    {"ENTER, BELOW, YOUR SPECIAL OR HOLIDAY MESSAGE TO BE SENT DURING VANT-PIX WELCOME", pad(" INPUT: "),
     std::string(80, '='), "ENTER, BELOW, YOUR SPECIAL OR HOLIDAY MESSAGE TO BE SENT DURING VANT-PIX LOG-OFF",
     pad(" INPUT: ")},
};

// Presses keys one at a time, each with time to be served (a tone of the
// line input or a refusal takes a few ticks).
void keys(Harness& h, const std::string& text) {
  for (char c : text) {
    h.type(std::string(1, c));
    h.run_ticks(6);
  }
}
void ext(Harness& h, uint8_t scan) {
  h.ext(scan);
  h.run_ticks(6);
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string image_of(const Settings& s) {
  auto image = settings_image(s);
  return std::string(image.begin(), image.end());
}

// Starts with RTYCONFG.DAT holding the given settings.
HarnessOptions with_settings(const Settings& s) {
  std::string bytes = image_of(s);
  return HarnessOptions{.prepare = [bytes](const std::string& dir) { write_file(dir + "/RTYCONFG.DAT", bytes); }};
}

class ConfigScreens : public ::testing::Test {
 protected:
  explicit ConfigScreens(HarnessOptions o = {}) : h(std::move(o)), p(h.program()) {}

  void open() { ext(h, scan::kCtrlF1); }
  void key(const std::string& text) { keys(h, text); }
  void ctrl(char c) {
    h.ctrl(c);
    h.run_ticks(6);
  }
  void space() { key(" "); }
  void tab() { key("\t"); }
  void enter() { key("\r"); }
  void esc() { key("\x1b"); }
  void down(int n = 1) {
    for (int i = 0; i < n; ++i) ext(h, scan::kDown);
  }
  void page_down(int n = 1) {
    for (int i = 0; i < n; ++i) ext(h, scan::kPgDn);
  }
  int cursor_row() { return h.video().cursor_row() + 1; }
  int cursor_col() { return h.video().cursor_col() + 1; }

  // The text on a row shown in the frame set with foreground and
  // background exchanged: the current choice.
  std::string highlighted(int row) {
    AttrSet f = p.disp.frame;
    uint8_t mark = AttrSet{f.bg, f.fg, f.bright, f.blink}.byte();
    std::string out;
    for (int c = 2; c <= 80; ++c)
      if (h.attr(row, c) == mark) out.push_back(static_cast<char>(h.ch(row, c)));
    return out;
  }

  void expect_screen(int n) {
    EXPECT_EQ(h.row(2), title(n));
    for (int r = 3; r <= 7; ++r) EXPECT_EQ(h.row(r), kScreenRows[n - 1][r - 3]) << "screen " << n << " row " << r;
    EXPECT_EQ(h.row(8), kExitRow);
    EXPECT_EQ(h.row(9), n <= 2 ? kToggleFooter : kTextFooter);
    EXPECT_EQ(cursor_row(), n == 5 ? 4 : 3) << "screen " << n;
    EXPECT_EQ(cursor_col(), 1);
  }

  bool prompt_showing() { return h.row(5).substr(9, kPrompt.size()) == kPrompt; }

  Harness h;
  Program& p;
};

TEST_F(ConfigScreens, CtrlF1ShowsScreen1WhileReceptionGoesOnBelow) {
  p.link.code = LineCode::Ascii;  // the received bytes as they are
  h.receive("BEFORE\r\n");
  h.run_ticks(2);
  open();
  expect_screen(1);
  EXPECT_EQ(h.attr(2, 1), p.disp.heading.byte());
  EXPECT_EQ(h.attr(3, 2), p.disp.frame.byte());
  EXPECT_EQ(h.attr(9, 80), p.disp.heading.byte());
  // The defaults: 75 baud, Baudot, eastern standard time, no CR kept.
  EXPECT_EQ(highlighted(3), "75");
  EXPECT_EQ(highlighted(4), "BAUDOT");
  EXPECT_EQ(highlighted(5), "EASTERN");
  EXPECT_EQ(highlighted(6), "STANDARD");
  EXPECT_EQ(highlighted(7), "NO");
  EXPECT_EQ(h.attr(8, 1), AttrSet({p.disp.frame.bg, p.disp.frame.fg, p.disp.frame.bright, 0}).byte());
  EXPECT_EQ(p.term.kbd_state, kKbdReceive);  // no full-screen mode
  EXPECT_EQ(p.rx.top_row, 10);
  h.receive("ONE\r\nTWO\r\n");
  h.run_ticks(4);
  EXPECT_EQ(h.row(13).substr(0, 3), "ONE");
  EXPECT_EQ(h.row(14).substr(0, 3), "TWO");
  EXPECT_EQ(h.row(3), kScreenRows[0][0]);
  // The clock goes on.
  std::string time = h.row_bytes(1).substr(70, 8);
  h.run_seconds(2);
  EXPECT_NE(h.row_bytes(1).substr(70, 8), time);
}

TEST_F(ConfigScreens, OnlyInReceiveTheKeyOpensThem) {
  ctrl('t');  // type mode, after its settle wait and opening newline
  h.run_ticks(40);
  ASSERT_EQ(p.term.kbd_state, kKbdType);
  int refusals = h.tones_at(kRefusalHz);
  open();
  EXPECT_EQ(h.tones_at(kRefusalHz), refusals + 1);
  EXPECT_NE(h.row(2), title(1));
}

TEST_F(ConfigScreens, PagingGoesRoundInBothDirectionsWithTheCursorOnTheFirstItem) {
  open();
  down(2);
  for (int n : {2, 3, 4, 5, 1}) {
    page_down();
    expect_screen(n);
  }
  ctrl('q');  // from 1 back to 5
  expect_screen(5);
  ctrl('z');  // from 5 on to 1
  expect_screen(1);
  for (int n : {5, 4, 3, 2, 1}) {
    ext(h, scan::kPgUp);
    expect_screen(n);
  }
}

TEST_F(ConfigScreens, UpAndDownWrapOverTheItemRows) {
  open();
  ext(h, scan::kUp);
  EXPECT_EQ(cursor_row(), 7);
  down();
  EXPECT_EQ(cursor_row(), 3);
  ctrl('x');
  EXPECT_EQ(cursor_row(), 4);
  ctrl('w');
  ctrl('w');
  EXPECT_EQ(cursor_row(), 7);
  // Screen 5: only the two input rows.
  ctrl('q');
  EXPECT_EQ(cursor_row(), 4);
  down();
  EXPECT_EQ(cursor_row(), 7);
  down();
  EXPECT_EQ(cursor_row(), 4);
  ext(h, scan::kUp);
  EXPECT_EQ(cursor_row(), 7);
  // Other extended keys and Tab on a choice screen do nothing.
  ext(h, scan::kF1);
  ext(h, scan::kLeft);
  EXPECT_EQ(h.row(2), title(5));
  EXPECT_EQ(cursor_row(), 7);
}

// Space steps each choice row; the highlight follows the stored value.
TEST_F(ConfigScreens, SpaceStepsEveryChoiceRow) {
  struct Row {
    int screen, row;
    std::vector<std::string> seen;  // the highlight after 0, 1, 2 ... presses
    uint16_t SettingNumbers::*field;
  };
  const Row rows[] = {
      {1, 3, {"75", "110", "45", "75"}, &SettingNumbers::speed},
      {1, 4, {"BAUDOT", "ASCII", "BAUDOT"}, &SettingNumbers::code},
      {1, 6, {"STANDARD", "DAYLITE-SAVING", "STANDARD"}, &SettingNumbers::daylight},
      {1, 7, {"NO", "YES", "NO"}, &SettingNumbers::linefeed},
      {2, 3, {"COM2", "COM1", "COM2"}, &SettingNumbers::serial_port},
      {2, 4, {"LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3", "LPT1"}, &SettingNumbers::printer_port},
      {2, 5, {"YES", "NO", "YES"}, &SettingNumbers::border},
      {2, 6, {"YES", "NO", "YES"}, &SettingNumbers::shift_line},
      {2, 7, {"NO", "YES", "NO"}, &SettingNumbers::echo},
  };
  open();
  int screen = 1;
  for (const Row& r : rows) {
    if (r.screen != screen) {
      page_down();
      screen = r.screen;
    }
    while (cursor_row() != r.row) down();
    for (size_t i = 0; i < r.seen.size(); ++i) {
      if (i > 0) space();
      EXPECT_EQ(highlighted(r.row), r.seen[i]) << "screen " << r.screen << " row " << r.row << " press " << i;
    }
    EXPECT_EQ(h.row(r.row), kScreenRows[r.screen - 1][r.row - 3]);
  }
  // The zone letter is one byte.
  ext(h, scan::kPgUp);
  down(2);
  for (const char* zone : {"CENTRAL", "MOUNTAIN", "PACIFIC", "EASTERN"}) {
    space();
    EXPECT_EQ(highlighted(5), zone);
  }
  EXPECT_EQ(p.cfg.stored.zone, 'E');
  space();
  EXPECT_EQ(p.cfg.stored.zone, 'C');
  // The screens change the stored copy only.
  EXPECT_EQ(p.cfg.working.zone, 'E');
  EXPECT_EQ(p.cfg.stored.speed, 75);
  EXPECT_EQ(p.cfg.stored.printer_port, 1);
}

// Values written elsewhere: the cycling rows and the serial port show no
// choice and stay as they are; a two-way row goes to its first choice.
class ConfigScreensOddValues : public ConfigScreens {
 protected:
  static Settings odd() {
    Settings s;
    s.stored.speed = 135;
    s.stored.zone = 'X';
    s.stored.code = 7;
    s.stored.serial_port = 3;
    s.stored.printer_port = 9;
    s.stored.daylight = 5;
    return s;
  }
  ConfigScreensOddValues() : ConfigScreens(with_settings(odd())) {}
};

TEST_F(ConfigScreensOddValues, OutsideTheChoicesNothingIsShownAndTheCyclesStay) {
  open();
  EXPECT_EQ(highlighted(3), "");
  EXPECT_EQ(highlighted(4), "");
  EXPECT_EQ(highlighted(5), "");
  EXPECT_EQ(highlighted(6), "");
  space();  // speed 135
  EXPECT_EQ(highlighted(3), "");
  EXPECT_EQ(p.cfg.stored.speed, 135);
  down();
  space();  // code 7: to the first choice
  EXPECT_EQ(highlighted(4), "BAUDOT");
  EXPECT_EQ(p.cfg.stored.code, 1);
  down();
  space();
  EXPECT_EQ(p.cfg.stored.zone, 'X');
  down();
  space();
  EXPECT_EQ(highlighted(6), "DAYLITE-SAVING");
  page_down();
  EXPECT_EQ(highlighted(3), "");
  EXPECT_EQ(highlighted(4), "");
  space();
  down();
  space();
  EXPECT_EQ(p.cfg.stored.serial_port, 3);
  EXPECT_EQ(p.cfg.stored.printer_port, 9);
  // Space on a value left alone still counts as a change.
  esc();
  EXPECT_TRUE(prompt_showing());
}

TEST_F(ConfigScreens, PathsAreStoredInCapitalsWithOneTrailingBackslash) {
  open();
  page_down(2);
  tab();
  EXPECT_EQ(cursor_row(), 3);
  EXPECT_EQ(cursor_col(), 27);
  key("c:ham\r");
  EXPECT_STREQ(p.cfg.text.pix_load_path, "C:HAM\\");
  EXPECT_EQ(h.row(3), pad(" DISK TO XMIT BUFF PATH:  C:HAM\\"));
  down();
  tab();
  key("c:\\ham\\\r");
  EXPECT_STREQ(p.cfg.text.recv_save_path, "C:\\HAM\\");
  EXPECT_EQ(h.row(4), pad(" RECV BUFF TO DISK PATH:  C:\\HAM\\"));
  // Tab on a preset: the cursor after it, the text kept with Enter.
  ext(h, scan::kUp);
  tab();
  EXPECT_EQ(cursor_col(), 27 + 6);
  key("\b\bx\r");
  EXPECT_STREQ(p.cfg.text.pix_load_path, "C:HAX\\");
  // A path of blanks only is accepted as empty.
  down(2);
  tab();
  key("   \r");
  EXPECT_STREQ(p.cfg.text.autosave_path, "");
  EXPECT_EQ(h.row(5), kScreenRows[2][2]);
}

TEST_F(ConfigScreens, TabThenEscEmptiesThePathAndCountsAsAChange) {
  std::strcpy(p.cfg.text.directory_path, "C:\\DIR\\");
  open();
  page_down(2);
  EXPECT_EQ(h.row(6), pad(" DIRECTORY SEARCH PATH:   C:\\DIR\\"));
  down(3);
  tab();
  esc();
  EXPECT_STREQ(p.cfg.text.directory_path, "");
  EXPECT_EQ(h.row(6), kScreenRows[2][3]);
  esc();
  EXPECT_TRUE(prompt_showing());
}

TEST_F(ConfigScreens, CallUpCodeAndMessagesTakeTheirLimits) {
  open();
  ctrl('q');
  ctrl('q');  // screen 4
  ext(h, scan::kUp);
  tab();
  EXPECT_EQ(cursor_col(), 30);
  int refusals = h.tones_at(kRefusalHz);
  key("qrv1234567X");  // the eleventh is refused
  EXPECT_EQ(h.tones_at(kRefusalHz), refusals + 1);
  enter();
  EXPECT_STREQ(p.cfg.text.callup_code, "QRV1234567");
  EXPECT_EQ(h.row(7), pad(" VANT_PIX CALL-UP CODE:   MOXQRV1234567"));
  page_down();  // screen 5
  tab();
  EXPECT_EQ(cursor_col(), 9);
  std::string welcome(70, 'h');
  key(welcome + "z\r");
  EXPECT_EQ(h.tones_at(kRefusalHz), refusals + 2);
  EXPECT_EQ(std::string(p.cfg.text.welcome), std::string(70, 'H'));
  EXPECT_EQ(h.row(4), pad(" INPUT: " + std::string(70, 'H')));
  down();
  tab();
  key("73 es gd dx\r");
  EXPECT_STREQ(p.cfg.text.logoff, "73 ES GD DX");
  // A message keeps no backslash.
  EXPECT_EQ(h.row(7), pad(" INPUT: 73 ES GD DX"));
}

TEST_F(ConfigScreens, EscWithoutAChangeGoesStraightBackToTheTerminalScreen) {
  p.link.code = LineCode::Ascii;
  h.receive("CQ CQ DE K2XYZ\r\n");
  h.run_ticks(2);
  open();
  h.receive("QRZ?\r\n");
  h.run_ticks(2);
  tab();  // Tab on a choice row and Space on a text row change nothing
  page_down(3);
  down();
  space();
  int high = h.tones_at(kHighHz);
  esc();
  EXPECT_EQ(h.tones_at(kHighHz), high);  // no question
  EXPECT_EQ(p.term.kbd_state, kKbdReceive);
  EXPECT_EQ(p.rx.top_row, 2);
  EXPECT_EQ(h.row(13).substr(0, 14), "CQ CQ DE K2XYZ");
  EXPECT_EQ(h.row(14).substr(0, 4), "QRZ?");
  for (int r = 2; r <= 12; ++r) EXPECT_EQ(h.row(r), std::string(80, ' ')) << "row " << r;
  EXPECT_EQ(h.row_bytes(16).substr(0, 13), cp437("╞╡ RECV BUFF:"));
  EXPECT_EQ(h.row_bytes(18).substr(0, 13), cp437("╞╡ TYPE BUFF:"));
  EXPECT_EQ(h.row(25), "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═");
  EXPECT_EQ(cursor_row(), 24);
  // Typing goes to the type buffer again.
  key("A");
  EXPECT_EQ(p.buf.type.count, 1);
}

TEST_F(ConfigScreens, SpaceTwiceThenEnterRewritesTheFileAndAsks) {
  std::string before = h.file("RTYCONFG.DAT");
  write_file(h.dir() + "/RTYCONFG.DAT", "stale");
  open();
  down();  // the code: Baudot, ASCII, Baudot
  space();
  space();
  enter();
  EXPECT_EQ(h.file("RTYCONFG.DAT"), before);
  EXPECT_FALSE(h.file_exists("RTYCONFG.$$$"));
  EXPECT_TRUE(prompt_showing());
  EXPECT_EQ(h.row(2), "  ══════════════  RTTY PROGRAM VARIABLE START-UP CONFIGURATION  ══════════════  ");
  EXPECT_EQ(h.row(9), std::string(80, '='));
  for (int r : {3, 4, 6, 7, 8}) EXPECT_EQ(h.row(r), std::string(80, ' ')) << "row " << r;
  EXPECT_EQ(cursor_row(), 5);
  EXPECT_EQ(cursor_col(), 69);
  // Only Y, N and Esc answer.
  int high = h.tones_at(kHighHz);
  enter();
  ext(h, scan::kF1);
  key("x ");
  EXPECT_TRUE(prompt_showing());
  EXPECT_EQ(h.tones_at(kHighHz), high);
  key("Y");
  EXPECT_FALSE(prompt_showing());
  EXPECT_EQ(p.term.kbd_state, kKbdReceive);
}

TEST_F(ConfigScreens, EnterWithoutAChangeNeitherSavesNorAsks) {
  write_file(h.dir() + "/RTYCONFG.DAT", "as it was");
  open();
  int high = h.tones_at(kHighHz);
  enter();
  EXPECT_EQ(h.file("RTYCONFG.DAT"), "as it was");
  EXPECT_EQ(h.tones_at(kHighHz), high);
  for (int r = 2; r <= 9; ++r) EXPECT_EQ(h.row(r), std::string(80, ' ')) << "row " << r;
  EXPECT_EQ(p.rx.top_row, 2);
}

// The three answers: Y or y uses the changes, N, n or Esc does not.
TEST(ConfigScreensAnswers, YUsesTheChangesNAndEscDoNot) {
  for (const std::string answer : {"Y", "y", "N", "n", "\x1b"}) {
    Harness h;
    ext(h, scan::kCtrlF1);
    keys(h, " \r");  // 75 -> 110, Enter
    keys(h, answer);
    bool used = answer == "Y" || answer == "y";
    EXPECT_EQ(h.program().cfg.working.speed, used ? 110 : 75) << answer;
    EXPECT_EQ(h.cells(16, 61, 3), used ? "110" : " 75") << answer;
    EXPECT_EQ(h.row(5).find(kPrompt), std::string::npos) << answer;
  }
}

TEST_F(ConfigScreens, EscAfterASpeedChangeThenYRunsAtTheNewSpeedWhileTheFileKeepsTheOld) {
  std::string before = h.file("RTYCONFG.DAT");
  open();
  space();  // 75 -> 110
  esc();
  ASSERT_TRUE(prompt_showing());
  key("y");
  EXPECT_EQ(p.cfg.working.speed, 110);
  EXPECT_EQ(p.link.divisor, 1047);
  EXPECT_EQ(p.pf.com[1]->line(), line_params(1047, 0x04));
  EXPECT_EQ(h.cells(16, 61, 3), "110");
  EXPECT_EQ(h.file("RTYCONFG.DAT"), before);
  // Codes go out at 110 baud.
  h.serial().clear_records();
  ctrl('t');
  key("E\r");
  ctrl('e');
  h.run_seconds(2);
  std::vector<SimSerial::Sent> sent = h.serial().sent();
  ASSERT_FALSE(sent.empty());
  for (const SimSerial::Sent& s : sent) EXPECT_EQ(s.line.divisor, 1047u);
}

TEST_F(ConfigScreens, NAfterASaveKeepsTheRunningProgramAndTheNextStartUsesTheFile) {
  open();
  space();  // 110 baud
  down();
  space();  // ASCII
  page_down();
  space();  // COM1
  down(2);
  space();  // no border
  down();
  space();  // no Shift key line
  enter();
  key("n");
  EXPECT_EQ(p.cfg.working.speed, 75);
  EXPECT_EQ(p.cfg.working.code, 1);
  EXPECT_EQ(p.link.port, 2);
  EXPECT_EQ(p.link.divisor, 1536);
  EXPECT_STREQ(p.link.mode_name, "BAUDOT");
  EXPECT_EQ(h.cells(16, 61, 3), " 75");
  EXPECT_TRUE(h.wiring().is_open(2));
  std::string saved = h.file("RTYCONFG.DAT");
  Harness next(HarnessOptions{.prepare = [&](const std::string& dir) { write_file(dir + "/RTYCONFG.DAT", saved); }});
  const Program& q = next.program();
  EXPECT_EQ(q.cfg.working.speed, 110);
  EXPECT_EQ(q.link.code, LineCode::Ascii);
  EXPECT_EQ(q.link.port, 1);
  EXPECT_EQ(q.cfg.working.border, 2);
  EXPECT_EQ(q.cfg.working.shift_line, 2);
}

// Every setting changed on the screens, saved with Enter: the file byte
// for byte.
TEST_F(ConfigScreens, TheSavedFileHoldsEveryFieldAtItsPlace) {
  open();
  space();  // speed 110
  down();
  space();  // ASCII: 0
  down();
  space();
  space();  // zone M
  down();
  space();  // daylight 1
  down();
  space();  // line feed 1
  page_down();
  space();  // COM1
  down();
  space();  // LPT2
  down();
  space();  // border 2
  down();
  space();  // Shift key line 2
  down();
  space();  // echo 1
  page_down();
  const char* paths3[] = {"a:\\pix", "b:\\rx\\", "c:\\auto", "d:\\dir", "e:\\del"};
  for (const char* path : paths3) {
    tab();
    key(std::string(path) + "\r");
    down();
  }
  page_down();
  const char* paths4[] = {"f:\\err", "g:\\log", "h:\\msg", "i:\\pix"};
  for (const char* path : paths4) {
    tab();
    key(std::string(path) + "\r");
    down();
  }
  tab();
  key("zt\r");
  page_down();
  tab();
  key("happy new year\r");
  down();
  tab();
  key("73\r");
  enter();

  std::string want(781, '\0');
  auto word = [&](int at, int v) {
    want[at] = static_cast<char>(v & 0xFF);
    want[at + 1] = static_cast<char>(v >> 8);
  };
  auto text = [&](int at, const std::string& s) { want.replace(at, s.size(), s); };
  word(0, 2);      // LPT2
  word(2, 110);
  word(4, 0);      // ASCII
  want[6] = 'M';
  word(7, 1);      // daylight-saving time
  word(9, 1);      // COM1
  word(11, 1);     // keep a CR
  word(13, 1);     // echo
  word(15, 2);     // no border
  word(17, 2);     // no Shift key line
  const char* stored[] = {"A:\\PIX\\", "B:\\RX\\", "C:\\AUTO\\", "D:\\DIR\\", "E:\\DEL\\",
                          "F:\\ERR\\", "G:\\LOG\\", "H:\\MSG\\", "I:\\PIX\\"};
  for (int i = 0; i < 9; ++i) text(19 + 66 * i, stored[i]);
  text(613, "ZT");
  text(627, "HAPPY NEW YEAR");
  text(700, "73");
  EXPECT_EQ(h.file("RTYCONFG.DAT"), want);
  EXPECT_TRUE(prompt_showing());
  EXPECT_EQ(p.cfg.working.speed, 75);  // until the answer
}

// Y: the numbers into the working copy and into effect.
TEST_F(ConfigScreens, YAppliesBorderCodeShiftLineAndTheOtherNumbers) {
  p.link.ascii_lcr = 0x06;  // ASCII7 from the keys before: ASCII comes back as ASCII8
  open();
  down();
  space();  // ASCII
  page_down();
  down();
  space();  // LPT2
  down();
  space();  // no border
  down();
  space();  // no Shift key line
  enter();
  key("y");
  EXPECT_EQ(p.cfg.working.printer_port, 2);
  EXPECT_EQ(p.cfg.working.shift_line, 2);
  EXPECT_EQ(p.link.code, LineCode::Ascii);
  EXPECT_STREQ(p.link.mode_name, "ASCII8");
  EXPECT_EQ(p.pf.com[1]->line(), line_params(1536, 0x07));
  EXPECT_EQ(h.cells(16, 72, 6), "ASCII8");
  EXPECT_EQ(h.video().border(), 0);
  EXPECT_EQ(h.row(25), "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═");
}

TEST_F(ConfigScreens, YMovesTheTerminalUnitToTheOtherPort) {
  open();
  page_down();
  space();  // COM1
  enter();
  key("y");
  h.run_ticks(16);
  EXPECT_EQ(p.link.port, 1);
  EXPECT_EQ(p.cfg.working.serial_port, 1);
  EXPECT_FALSE(h.wiring().is_open(2));
  EXPECT_EQ(h.wiring().releases(2), 1);
  EXPECT_EQ(h.serial(2).modem_changes().back().mcr, 0);
  EXPECT_EQ(p.pf.com[0]->line(), line_params(1536, 0x04));
  // What COM1 receives appears; COM2 is not listened to.
  h.serial(2).inject(h.now(), 0x03);
  h.run_ticks(2);
  h.serial(1).inject(h.now(), 0x1F);
  h.serial(1).inject(h.now() + 200000, 0x18);  // LTRS O
  h.run_ticks(8);
  EXPECT_EQ(p.buf.recv.received, 1);
  EXPECT_EQ(h.row(15).substr(0, 1), "O");
}

TEST_F(ConfigScreens, APortThatCannotBeOpenedIsSaidOnRow17AndTheProgramStays) {
  h.wiring().refuse(1, "/dev/ttyS0: permission denied (is the user in the dialout group?)");
  open();
  space();  // 110 baud
  page_down();
  space();  // COM1
  enter();
  int errors = h.tones_at(kErrorHz);
  key("y");
  h.run_ticks(2);
  EXPECT_EQ(h.row(17), pad(" COM1: /dev/ttyS0: permission denied ═ STILL ON COM2 ═ PRESS ANY KEY "));
  EXPECT_EQ(h.attr(17, 1), 0x4F);
  EXPECT_EQ(h.tones_at(kErrorHz), errors + 1);
  key(" ");
  EXPECT_EQ(h.row(17), std::string(80, ' '));
  EXPECT_EQ(p.link.port, 2);
  EXPECT_EQ(p.cfg.working.serial_port, 2);
  EXPECT_EQ(p.cfg.stored.serial_port, 1);  // the operator's choice, as saved
  EXPECT_TRUE(h.wiring().is_open(2));
  EXPECT_FALSE(p.pf.com[1]->irq_masked());
  // The rest was applied on the old port.
  EXPECT_EQ(p.cfg.working.speed, 110);
  EXPECT_EQ(p.pf.com[1]->line(), line_params(1047, 0x04));
  EXPECT_EQ(p.term.kbd_state, kKbdReceive);
}

// Row 17 stays the terminal's while the screens are open: a lost line is
// said there at once, and cleared when it works again.
TEST_F(ConfigScreens, ALineLostMeanwhileIsSaidOnRow17) {
  open();
  h.serial().set_problem("/dev/ttyUSB0: device lost (Input/output error); retrying");
  h.run_seconds(1.1);
  EXPECT_EQ(h.row(17), pad(" /dev/ttyUSB0: device lost (Input/output error); retrying"));
  EXPECT_EQ(h.attr(17, 1), p.disp.notice.byte());
  EXPECT_EQ(h.row(2), title(1));
  h.serial().set_problem("");
  h.run_seconds(1.1);
  EXPECT_EQ(h.row(17), std::string(80, ' '));
}

// Printer echo runs on through the screens; the apply step meets its job.
class ConfigScreensPrinting : public ConfigScreens {
 protected:
  static Settings station(uint16_t printer_port) {
    Settings s;
    s.stored.code = 0;  // ASCII: test bytes are received as they are
    s.stored.printer_port = printer_port;
    return s;
  }
  explicit ConfigScreensPrinting(uint16_t printer_port = 6) : ConfigScreens(with_settings(station(printer_port))) {}
  // Printer echo on, tested by the clock update, and a line echoed.
  void echo(const std::string& line) {
    h.type("\x1c");  // Ctrl-P as the keyboard filter hands it on
    h.run_seconds(1.1);
    ASSERT_TRUE(p.term.printer_echo);
    h.receive(line);
    h.run_ticks(4);
  }
  static constexpr uint8_t kLines = kMcrDtr | kMcrRts;
};

// Echo on a serial printer (COM3), the printer changed to LPT1 and used at
// once: COM3's job ends, its port let go with DTR and RTS down, and the
// echo goes on to LPT1.
TEST_F(ConfigScreensPrinting, LeavingASerialPrinterEndsItsJobAndEchoGoesToTheNewOne) {
  echo("ONE\r\n");
  ASSERT_EQ(h.serial(3).sent_codes(), (std::vector<uint8_t>{'\r', '\n', 'O', 'N', 'E', '\r', '\n'}));
  ASSERT_EQ(p.pf.com[2]->modem_control() & kLines, kLines);
  open();
  page_down();
  down();
  space();  // COM3 -> LPT1
  enter();
  key("y");
  EXPECT_EQ(p.cfg.working.printer_port, 1);
  EXPECT_EQ(h.wiring().releases(3), 1);
  EXPECT_FALSE(h.wiring().is_open(3));
  EXPECT_EQ(h.serial(3).modem_changes().back().mcr & kLines, 0);
  EXPECT_TRUE(p.term.printer_echo);
  h.receive("TWO\r\n");
  h.run_ticks(4);
  EXPECT_EQ(h.file("lpt1.out"), "TWO\r\n");
  EXPECT_EQ(h.serial(3).sent_codes().size(), 7u);
}

// The terminal unit moved from COM2 to COM1 with the printer on COM2: the
// port it leaves is given back unset, so the printer there is set up for
// printing (9,600 8N1) rather than fed at the terminal unit's 75 baud in
// its code.
class ConfigScreensPrinterOnCom2 : public ConfigScreensPrinting {
 protected:
  ConfigScreensPrinterOnCom2() : ConfigScreensPrinting(5) {}
};

TEST_F(ConfigScreensPrinterOnCom2, ThePortTheTerminalUnitLeavesIsAPrinterPortAfter) {
  open();
  page_down();
  space();  // COM2 -> COM1
  enter();
  key("y");
  h.run_ticks(16);
  ASSERT_EQ(p.link.port, 1);
  EXPECT_EQ(p.pf.com[1]->line().divisor, 0u);
  EXPECT_EQ(p.pf.com[1]->modem_control(), 0);
  echo("OK\r\n");
  std::vector<SimSerial::Sent> sent = h.serial(2).sent();
  ASSERT_EQ(sent.size(), 6u);  // CR LF from the printer test, then the line
  for (const SimSerial::Sent& s : sent) EXPECT_EQ(s.line, line_params(12, 0x03));
  EXPECT_TRUE(h.serial(1).sent_codes().empty());
}

// A settings file written elsewhere, with bytes of every kind and texts
// without an end: every screen shows without running past a field.
TEST(ConfigScreensDamagedFile, EveryScreenShowsWithinItsFields) {
  std::string bytes(781, '\0');
  for (int i = 0; i < 781; ++i) bytes[i] = static_cast<char>(i % 2 ? 0xFF : 'a' + i % 26);
  Harness h(HarnessOptions{.prepare = [&](const std::string& dir) { write_file(dir + "/RTYCONFG.DAT", bytes); }});
  Program& p = h.program();
  ext(h, scan::kCtrlF1);
  for (int n = 1; n <= 5; ++n) {
    EXPECT_EQ(h.row(2), title(n));
    EXPECT_EQ(h.row(8), kExitRow);
    for (int r = 3; r <= 7; ++r) {
      const std::string& plain = kScreenRows[n - 1][r - 3];
      if (n <= 2 || (n == 5 && r != 4 && r != 7)) {
        EXPECT_EQ(h.row(r), plain) << "screen " << n << " row " << r;
        continue;
      }
      // A label, then the text no wider than its field's blanked cells.
      int label = n == 5 ? 8 : r == 7 && n == 4 ? 29 : 26;
      int end = n == 5 ? 80 : r == 7 && n == 4 ? 29 + 17 : 26 + 50;
      EXPECT_EQ(h.row_bytes(r).substr(0, label), plain.substr(0, label)) << "screen " << n << " row " << r;
      EXPECT_EQ(h.row_bytes(r).substr(end), std::string(80 - end, ' ')) << "screen " << n << " row " << r;
    }
    ext(h, scan::kPgDn);
  }
  // Tab and Enter on a path longer than the line input takes: cut to its
  // 48 characters and ended with the backslash.
  ext(h, scan::kPgDn);
  ext(h, scan::kPgDn);
  keys(h, "\t\r");
  EXPECT_EQ(std::strlen(p.cfg.text.pix_load_path), 49u);
  EXPECT_EQ(p.cfg.text.pix_load_path[48], '\\');
  keys(h, "\x1b");
  keys(h, "n");
  EXPECT_FALSE(h.exited());
}

TEST(ConfigScreensSave, AReadOnlyStartDirectoryIsSilentAndKeepsTheChanges) {
  Harness h(HarnessOptions{.read_only_dir = true});
  Program& p = h.program();
  keys(h, "\r");  // past the notice that MSG-PORT.DAT cannot be created
  h.run_ticks(50);
  ext(h, scan::kCtrlF1);
  keys(h, " \r");
  EXPECT_FALSE(h.file_exists("RTYCONFG.DAT"));
  EXPECT_EQ(h.row(5).substr(9, kPrompt.size()), kPrompt);
  EXPECT_EQ(p.cfg.stored.speed, 110);
  keys(h, "y");
  EXPECT_EQ(p.cfg.working.speed, 110);
}

// A full disk: the record cannot be written whole, so the file on disk
// stays as it was (its temporary copy is where the disk fills).
TEST(ConfigScreensSave, AFullDiskLeavesTheOldFileWhole) {
  Settings s;
  s.stored.speed = 45;
  std::string old = image_of(s);
  Harness h(HarnessOptions{.prepare = [&](const std::string& dir) { write_file(dir + "/RTYCONFG.DAT", old); }});
  Program& p = h.program();
  h.dos().add_fault({.call = DosCall::kWrite, .err = ENOSPC, .partial = 300});
  ext(h, scan::kCtrlF1);
  keys(h, " \r");  // 45 -> 75, Enter
  EXPECT_EQ(h.file("RTYCONFG.DAT"), old);
  EXPECT_FALSE(h.file_exists("RTYCONFG.$$$"));
  EXPECT_EQ(p.cfg.stored.speed, 75);
  EXPECT_EQ(h.row(5).substr(9, kPrompt.size()), kPrompt);
}

// Whatever is left under the temporary name goes first: a link planted
// there is not written through, and the save goes on.
TEST(ConfigScreensSave, ALinkInTheTemporaryNameIsNotWrittenThrough) {
  TempDir other{"/tmp/zt-other-XXXXXX"};
  const std::string elsewhere = other.path + "/keep.txt";
  write_file(elsewhere, "KEEP");
  Harness h(HarnessOptions{.prepare = [&](const std::string& dir) {
    std::filesystem::create_symlink(elsewhere, dir + "/RTYCONFG.$$$");
  }});
  Program& p = h.program();
  ext(h, scan::kCtrlF1);
  keys(h, " \r");
  EXPECT_EQ(p.cfg.stored.speed, 110);
  EXPECT_EQ(h.file("RTYCONFG.DAT"), image_of(p.cfg));
  EXPECT_EQ(file_text(elsewhere), "KEEP");
  EXPECT_FALSE(std::filesystem::is_symlink(h.dir() + "/RTYCONFG.$$$"));
}

// A folder left where the temporary copy goes cannot stop the save: the
// record is then written over RTYCONFG.DAT itself.
TEST(ConfigScreensSave, AFolderInTheTemporaryNameStillSaves) {
  Harness h(HarnessOptions{.prepare = [&](const std::string& dir) {
    std::filesystem::create_directory(dir + "/RTYCONFG.$$$");
  }});
  Program& p = h.program();
  ext(h, scan::kCtrlF1);
  keys(h, " \r");
  EXPECT_EQ(p.cfg.stored.speed, 110);
  EXPECT_EQ(h.file("RTYCONFG.DAT"), image_of(p.cfg));
}

}  // namespace
}  // namespace zt
