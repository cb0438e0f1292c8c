// The configuration screens: their rows as tables (the choice rows of
// screens 1 and 2, the text rows of screens 3 to 5), drawing a screen, the
// toggle of a choice row, the entry of a text row, and the key loop.
#include "config/config_screens.h"

#include <cstring>
#include <string>

#include "config/settings.h"
#include "console/input.h"
#include "console/screen.h"
#include "frame/program.h"
#include "frame/status.h"
#include "link/dosio.h"
#include "platform/keyboard.h"

namespace zt {

namespace {

constexpr uint8_t kSpace = 32, kTab = 9, kCtrlW = 23, kCtrlX = 24;

// One choice of a choice row: its value, its option word and the column
// of that word.
struct Choice {
  uint16_t value;
  const char* word;
  int col;
};

// How Space steps a row: a cycle goes to the next choice and leaves a value
// that is none of them alone; a two-way row goes from the first value to
// the second and from any other value to the first.
enum class Step { kCycle, kTwoWay };

struct ChoiceRow {
  int screen, row;
  const char* text;                 // from column 2
  uint16_t SettingNumbers::*field;  // null: the one-byte time-zone letter
  Step step;
  int count;
  Choice choices[6];
};

const ChoiceRow kChoiceRows[] = {
    {1, 3, "BAUD RATE USED FOR PROGRAM STARTUP ---------------- 45 - 75 - 110", &SettingNumbers::speed,
     Step::kCycle, 3, {{45, "45", 54}, {75, "75", 59}, {110, "110", 64}}},
    {1, 4, "MODE USED FOR PROGRAM STARTUP --------------------- BAUDOT - ASCII", &SettingNumbers::code,
     Step::kTwoWay, 2, {{1, "BAUDOT", 54}, {0, "ASCII", 63}}},
    {1, 5, "YOUR TIME ZONE - FOR DATE TIME XMIT --- EASTERN - CENTRAL - MOUNTAIN - PACIFIC", nullptr,
     Step::kCycle, 4, {{'E', "EASTERN", 42}, {'C', "CENTRAL", 52}, {'M', "MOUNTAIN", 62}, {'P', "PACIFIC", 73}}},
    {1, 6, "TYPE OF TIME FOR DATE-TIME SUB -------------- DAYLITE-SAVING - STANDARD", &SettingNumbers::daylight,
     Step::kTwoWay, 2, {{1, "DAYLITE-SAVING", 48}, {0, "STANDARD", 65}}},
    {1, 7, "RETAIN A CR WITH EACH LINEFEED (IF SENT)? ----------- YES -- NO", &SettingNumbers::linefeed,
     Step::kTwoWay, 2, {{1, "YES", 56}, {2, "NO", 63}}},
    // The serial port changes only between its two values.
    {2, 3, "SERIAL PORT USED FOR INTERFACE  --------------  COM1 - COM2", &SettingNumbers::serial_port,
     Step::kCycle, 2, {{1, "COM1", 50}, {2, "COM2", 57}}},
    {2, 4, "PRINTER PORT (PARALLEL OR SERIAL) -- LPT1 - LPT2 - LPT3 - COM1 - COM2 - COM3",
     &SettingNumbers::printer_port, Step::kCycle, 6,
     {{1, "LPT1", 39}, {2, "LPT2", 46}, {3, "LPT3", 53}, {4, "COM1", 60}, {5, "COM2", 67}, {6, "COM3", 74}}},
    {2, 5, "HAVE BORDER AROUND DISPLAY SCREEN? ------------------ YES -- NO", &SettingNumbers::border,
     Step::kTwoWay, 2, {{1, "YES", 56}, {2, "NO", 63}}},
    {2, 6, "DISPLAY OPTIONS MENU FOR SHIFT KEY? ----------------- YES -- NO", &SettingNumbers::shift_line,
     Step::kTwoWay, 2, {{1, "YES", 56}, {2, "NO", 63}}},
    {2, 7, "ECHO TYPED CHARS & MESSAGE PORTS TO RECV BUFFER? ---- YES -- NO", &SettingNumbers::echo,
     Step::kTwoWay, 2, {{1, "YES", 56}, {2, "NO", 63}}},
};

// One text row: its label, its field in the texts, where the field stands,
// how many characters the line input takes, and how many cells are blanked
// for it (the text is shown no wider than that).
struct TextRow {
  int screen, row;
  const char* label;  // from column 1
  char* (*field)(SettingTexts&);
  int size;           // bytes of the field
  int col, limit, blank;
  bool path;          // a path ends with "\"
};

constexpr int kPathCol = 27, kPathLimit = 48, kPathBlank = 50;
constexpr int kCallCol = 30, kCallLimit = 10, kCallBlank = 17;
constexpr int kMessageCol = 9, kMessageLimit = 70, kMessageBlank = 72;

const TextRow kTextRows[] = {
    {3, 3, " DISK TO XMIT BUFF PATH:  ", [](SettingTexts& t) { return t.pix_load_path; },
     kPathField, kPathCol, kPathLimit, kPathBlank, true},
    {3, 4, " RECV BUFF TO DISK PATH:  ", [](SettingTexts& t) { return t.recv_save_path; },
     kPathField, kPathCol, kPathLimit, kPathBlank, true},
    {3, 5, " AUTO_SAVE DRIVE PATH:    ", [](SettingTexts& t) { return t.autosave_path; },
     kPathField, kPathCol, kPathLimit, kPathBlank, true},
    {3, 6, " DIRECTORY SEARCH PATH:   ", [](SettingTexts& t) { return t.directory_path; },
     kPathField, kPathCol, kPathLimit, kPathBlank, true},
    {3, 7, " DELETE DISK FILE PATH:   ", [](SettingTexts& t) { return t.delete_path; },
     kPathField, kPathCol, kPathLimit, kPathBlank, true},
    {4, 3, " VANT_PIX ON ERROR PATH:  ", [](SettingTexts& t) { return t.server_error_path; },
     kPathField, kPathCol, kPathLimit, kPathBlank, true},
    {4, 4, " VANT_PIX LOGFILE PATH:   ", [](SettingTexts& t) { return t.server_log_path; },
     kPathField, kPathCol, kPathLimit, kPathBlank, true},
    {4, 5, " VANT_PIX USER_MSG PATH:  ", [](SettingTexts& t) { return t.server_msg_path; },
     kPathField, kPathCol, kPathLimit, kPathBlank, true},
    {4, 6, " VANT_PIX XMIT DRV PATH:  ", [](SettingTexts& t) { return t.server_pix_path; },
     kPathField, kPathCol, kPathLimit, kPathBlank, true},
    // The code typed is what follows the fixed "MOX".
    {4, 7, " VANT_PIX CALL-UP CODE:   MOX", [](SettingTexts& t) { return t.callup_code; },
     static_cast<int>(sizeof SettingTexts::callup_code), kCallCol, kCallLimit, kCallBlank, false},
    {5, 4, " INPUT: ", [](SettingTexts& t) { return t.welcome; }, static_cast<int>(sizeof SettingTexts::welcome),
     kMessageCol, kMessageLimit, kMessageBlank, false},
    {5, 7, " INPUT: ", [](SettingTexts& t) { return t.logoff; }, static_cast<int>(sizeof SettingTexts::logoff),
     kMessageCol, kMessageLimit, kMessageBlank, false},
};

// Screen 5's fixed rows around its two fields.
const char* const kWelcomeHeader = "ENTER, BELOW, YOUR SPECIAL OR HOLIDAY MESSAGE TO BE SENT DURING VANT-PIX WELCOME";
const char* const kLogoffHeader = "ENTER, BELOW, YOUR SPECIAL OR HOLIDAY MESSAGE TO BE SENT DURING VANT-PIX LOG-OFF";

const char* const kExitRow = "    PRESS:  <RETURN> TO EXIT & SAVE ANY CHANGES ---- <ESC> TO EXIT - NO SAVE    ";
const char* const kToggleFooter = "=== PLACE CURSOR ON LINE TO CHANGE -- THEN PRESS <SPACE> TO TOGGLE SELECTION ===";
const char* const kTextFooter = "==== PLACE CURSOR ON LINE TO CHANGE --- THEN PRESS <TAB> TO ENTER NEW INPUT ====";

// The frame set with foreground and background exchanged: the current
// choice and the exit row.
AttrSet exchanged(const AttrSet& a) { return {a.bg, a.fg, a.bright, a.blink}; }

int value_of(const ChoiceRow& r, const SettingNumbers& n) { return r.field ? n.*r.field : n.zone; }

void set_value(const ChoiceRow& r, SettingNumbers& n, uint16_t value) {
  if (r.field) n.*r.field = value;
  else n.zone = static_cast<uint8_t>(value);
}

// Returns the index of the row's current choice, or -1 when the stored
// value is none of them.
int current_choice(const ChoiceRow& r, const SettingNumbers& n) {
  int v = value_of(r, n);
  for (int i = 0; i < r.count; ++i)
    if (r.choices[i].value == v) return i;
  return -1;
}

void draw_choice(Program& p, const ChoiceRow& r, int i, const AttrSet& a) {
  if (i >= 0) write_text(p, r.row, r.choices[i].col, a, r.choices[i].word);
}

// Space on a choice row: the old option word back in the frame set, the
// new one exchanged, the stored value changed.
void toggle(Program& p, const ChoiceRow& r) {
  SettingNumbers& n = p.cfg.stored;
  int old = current_choice(r, n);
  int next;
  if (r.step == Step::kCycle) {
    if (old < 0) return;  // a value from elsewhere: left as it is
    next = (old + 1) % r.count;
  } else {
    next = old == 0 ? 1 : 0;
  }
  draw_choice(p, r, old, p.disp.frame);
  set_value(r, n, r.choices[next].value);
  draw_choice(p, r, next, exchanged(p.disp.frame));
}

// Shows a text row's text at its column. Departure: no wider than its
// blanked cells; a longer text from a file written elsewhere would run on
// into the rows below.
void draw_text_field(Program& p, const TextRow& r) {
  std::string shown(r.field(p.cfg.text), 0, static_cast<size_t>(r.blank));
  write_text(p, r.row, r.col, p.disp.frame, shown.c_str());
}

// Tab on a text row: the line input on the field; Esc or an empty field
// empties it. A path that is not empty ends with "\"; every text is
// stored in capitals.
void enter_text(Program& p, const TextRow& r) {
  char* text = r.field(p.cfg.text);
  if (line_input(p, text, r.col, r.row, r.limit) == kConfigEsc) std::memset(text, 0, static_cast<size_t>(r.size));
  const AttrSet& f = p.disp.frame;
  fill_cells(p, r.row, r.col, r.blank, f.fg, f.bg, f.bright, f.blink, ' ');
  size_t n = std::strlen(text);
  if (n == 0) return;
  if (r.path && text[n - 1] != '\\') std::strcat(text, "\\");
  upper_case(text);
  draw_text_field(p, r);
}

void draw_screen(Program& p, int n) {
  std::string title = "SCREEN # " + std::to_string(n) +
                      " * PROGRAM VAR. START-UP CONFIGURATION * ^Q/PAGEUP=PREV ^Z/PAGEDN=NEXT";
  write_text(p, 2, 1, p.disp.heading, title.c_str());
  clear_upper_area(p);
  const AttrSet& f = p.disp.frame;
  for (const ChoiceRow& r : kChoiceRows) {
    if (r.screen != n) continue;
    write_text(p, r.row, 2, f, r.text);
    draw_choice(p, r, current_choice(r, p.cfg.stored), exchanged(f));
  }
  if (n == 5) {
    write_text(p, 3, 1, f, kWelcomeHeader);
    write_text(p, 5, 1, f, std::string(80, '=').c_str());
    write_text(p, 6, 1, f, kLogoffHeader);
  }
  for (const TextRow& r : kTextRows) {
    if (r.screen != n) continue;
    write_text(p, r.row, 1, f, r.label);
    draw_text_field(p, r);
  }
  write_text(p, 8, 1, exchanged(f), kExitRow);
  write_text(p, 9, 1, p.disp.heading, n <= 2 ? kToggleFooter : kTextFooter);
}

template <typename Row, size_t N>
const Row* row_at(const Row (&rows)[N], int screen, int row) {
  for (const Row& r : rows)
    if (r.screen == screen && r.row == row) return &r;
  return nullptr;
}

}  // namespace

void upper_case(char* text) {
  for (; *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

uint8_t run_config_screen(Program& p, int n, bool& changed) {
  draw_screen(p, n);
  // The rows the cursor visits: on screen 5 only the two input rows.
  const int first = n == 5 ? 4 : 3, last = 7;
  int row = first;
  for (;;) {
    KeyPress k = key_wait_at(p, row, 1);
    uint8_t c = k.ch;
    if (k.extended) {
      switch (k.scan) {
        case scan::kPgDn: c = kConfigNext; break;
        case scan::kPgUp: c = kConfigPrevious; break;
        case scan::kUp: c = kCtrlW; break;
        case scan::kDown: c = kCtrlX; break;
        default: continue;
      }
    }
    switch (c) {
      case kCtrlW: row = row == first ? last : n == 5 ? first : row - 1; break;
      case kCtrlX: row = row == last ? first : n == 5 ? last : row + 1; break;
      case kSpace:
        if (const ChoiceRow* r = row_at(kChoiceRows, n, row)) {
          changed = true;
          toggle(p, *r);
        }
        break;
      case kTab:
        if (const TextRow* r = row_at(kTextRows, n, row)) {
          changed = true;
          enter_text(p, *r);
        }
        break;
      case kConfigEnter:
      case kConfigEsc:
      case kConfigPrevious:
      case kConfigNext:
        cursor_normal(p);
        return c;
      default: break;
    }
  }
}

}  // namespace zt
