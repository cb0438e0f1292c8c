// Printing a month of the picture server's caller log: the month asked for
// in the menu area, then the day files 01 to 31 of that month printed in
// order, three lines per caller under a page header, a form feed after 60
// lines. While a month prints, received characters wait in the receive
// ring; they are taken into the receive buffer when the mode ends.
#include "transmit/log_print.h"

#include <cctype>
#include <cstring>
#include <string>

#include "console/input.h"
#include "console/screen.h"
#include "frame/program.h"
#include "frame/receive.h"
#include "frame/status.h"
#include "frame/typing.h"
#include "link/dosio.h"
#include "link/serial.h"
#include "link/timers.h"
#include "server/log_name.h"
#include "view/menu_area.h"
#include "view/print_mode.h"

namespace zt {

namespace {

constexpr uint8_t kEsc = 27;
constexpr int kMonthLength = 5;      // "MM-YY"
constexpr int kRecordWidths[3] = {15, 40, 40};
constexpr int kLinesPerPage = 60;
constexpr uint8_t kFormFeed = 12;

const char* const kAbortLine = "ABORT LOG-FILE PRINT --------------------- <ESC>";
const char* const kNotFound = " ******** FILE NOT FOUND - FOR THIS DATE *******";

// One day file read as text: CR LF comes as LF, a Ctrl-Z ends the text.
class TextFile {
 public:
  TextFile(Program& p, int handle) : m_p(p), m_handle(handle) {}
  // Reads up to n characters into out; returns how many.
  int read(char* out, int n) {
    int got = 0;
    while (got < n) {
      int c = next();
      if (c < 0) break;
      out[got++] = static_cast<char>(c);
    }
    return got;
  }
  bool at_end() { return peek() < 0; }

 private:
  int raw() {
    if (m_pos == m_len) {
      if (m_eof) return -1;
      m_len = m_p.pf.dos.read(m_handle, m_buf, sizeof m_buf);
      m_pos = 0;
      if (m_len <= 0) {
        m_len = 0;
        m_eof = true;
        return -1;
      }
    }
    return static_cast<uint8_t>(m_buf[m_pos++]);
  }
  int peek() {
    if (m_peeked == kNone) m_peeked = translated();
    return m_peeked;
  }
  int next() {
    int c = peek();
    m_peeked = kNone;
    return c;
  }
  int translated() {
    int c = m_held != kNone ? m_held : raw();
    m_held = kNone;
    if (c == 0x1A) {
      m_eof = true;
      m_pos = m_len;
      return -1;
    }
    if (c != '\r') return c;
    int after = raw();
    if (after == '\n') return '\n';
    m_held = after;
    return c;
  }

  static constexpr int kNone = -2;
  Program& m_p;
  int m_handle;
  char m_buf[512];
  int m_len = 0, m_pos = 0;
  bool m_eof = false;
  int m_held = kNone, m_peeked = kNone;
};

struct LogPrint {
  std::string dir;       // the server log path taken at the start
  char month[kMonthLength + 1] = {};
  int lines = 0;         // printed on the current page
  bool stop = false;     // Esc while a month prints
  bool disk_error = false;  // DOS reported a critical error this month
};

// Blanks n cells of a row in the frame set.
void blank(Program& p, int row, int col, int n) {
  const AttrSet& f = p.disp.frame;
  fill_cells(p, row, col, n, f.fg, f.bg, f.bright, 0, ' ');
}

void print_text(Program& p, const std::string& text) {
  for (char c : text) print_char(p, static_cast<uint8_t>(c));
}

void print_header(Program& p, const LogPrint& lp) {
  print_text(p, std::string(71, ' ') + lp.month + "\r\n");
}

// A disk error on row 8: the alarm bar and the notice, both tones, a key,
// then the abort line again.
void row8_error(Program& p, const char* text) {
  refusal_tone(p);
  error_tone(p);
  fill_cells(p, 8, 1, 80, 4, 0, 0, 1, 0xDB);
  write_text(p, 8, 9, 7, 4, 1, 0, text);
  read_key(p);
  blank(p, 8, 1, 80);
  write_text(p, 8, 17, p.disp.frame, kAbortLine);
}

// Prints the day file's caller groups; the file is open.
void print_records(Program& p, LogPrint& lp, int handle) {
  TextFile file(p, handle);
  for (;;) {
    char rec[3][41] = {};
    p.link.critical_error = 0;
    int first = file.read(rec[0], kRecordWidths[0]);
    if (p.link.critical_error) {
      lp.disk_error = true;
      row8_error(p, " ERROR #2 TRYING TO ACCESS DISK --- PRESS ANY KEY TO CONTINUE ");
      return;
    }
    if (first < kRecordWidths[0]) return;
    file.read(rec[1], kRecordWidths[1]);
    file.read(rec[2], kRecordWidths[2]);
    if (printer_ready(p)) {
      for (char* text : rec) {
        text[std::strcspn(text, "\r\n")] = 0;
        print_text(p, "            " + std::string(text) + "\r\n");
      }
    }
    lp.lines += 3;
    if (lp.lines >= kLinesPerPage) {
      print_char(p, kFormFeed);
      print_header(p, lp);
      lp.lines = 0;
    }
    if (file.at_end()) return;
  }
}

// Prints the month's day files 01 to 31 (31 tries; a critical error at an
// open tries the same day again).
void print_month(Program& p, LogPrint& lp) {
  blank(p, 8, 17, 48);
  print_header(p, lp);
  lp.lines = 0;
  lp.stop = lp.disk_error = false;
  int month = (lp.month[0] - '0') * 10 + (lp.month[1] - '0');
  int year = (lp.month[3] - '0') * 10 + (lp.month[4] - '0');
  int day = 1;
  for (int tries = 0; tries < 31 && day <= 31 && !lp.stop; ++tries) {
    if (key_waiting(p)) {
      KeyPress k = read_key(p);
      if (k.is_char(kEsc)) break;
    }
    std::string path = in_folder(lp.dir.c_str(), log_file_name(month, day, year));
    // Departure: the path's row is blanked first (here and after a disk
    // error notice), so that no piece of the abort line or of the alarm bar
    // is left standing beside the path.
    blank(p, 8, 17, 64);
    write_text(p, 8, 17, p.disp.frame, path.substr(0, 64).c_str());
    p.link.critical_error = 0;
    int handle = p.pf.dos.open(path, kOpenRead);
    if (handle < 0) {
      // A critical error under a failed open still keeps the form feed
      // from the month's end.
      if (p.link.critical_error) lp.disk_error = true;
      p.link.critical_error = 0;
      refusal_tone(p);
      error_tone(p);
      write_text(p, 7, 17, p.disp.frame, kNotFound);
      one_second_wait(p);
      blank(p, 7, 17, static_cast<int>(std::strlen(kNotFound)));
      ++day;
      continue;
    }
    if (p.link.critical_error) {
      lp.disk_error = true;
      row8_error(p, " ERROR #1 TRYING TO ACCESS DISK --- PRESS ANY KEY TO CONTINUE ");
      p.pf.dos.close(handle);
      continue;  // the same day again
    }
    print_records(p, lp, handle);
    print_text(p, "\r\n");
    ++lp.lines;
    p.pf.dos.close(handle);
    ++day;
  }
  // Departure: the flag is cleared before each DOS call here and a
  // critical error is remembered for the month instead, so that a retried
  // open does not find the old error again (which would use up the month's
  // tries on one day).
  p.link.critical_error = 0;
  if (!lp.disk_error) print_char(p, kFormFeed);
  std::memset(lp.month, 0, sizeof lp.month);
  // One print job a month; a printer command that loses it leaves the
  // printer not ready, which the next month's menu says.
  printer_job_finish(p);
}

void clear_notice_row(Program& p) {
  blank(p, 7, 10, 62);
}

bool month_form(const char* m) {
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  return digit(m[0]) && digit(m[1]) && m[2] == '-' && digit(m[3]) && digit(m[4]);
}

// Asks for a month until one is confirmed (true) or Esc (false).
bool ask_month(Program& p, LogPrint& lp) {
  const char* question = "══════ IS THE ABOVE INPUT CORRECT?  (Y/N) | | ══════";
  for (;;) {
    clock_update(p);
    if (line_input(p, lp.month, 45, 6, kMonthLength) == 27) return false;
    if (!month_form(lp.month)) {
      write_text(p, 7, 10, p.disp.frame, cp("════════ IMPROPER INPUT - MUST BE IN THE FORM:  MM-YY ════════"));
      error_tone(p);
      continue;
    }
    // Departure: row 7 is blanked before the question (the improper-input
    // notice is wider) and after Y (the day notices go over its middle), so
    // that no piece of an earlier text is left on it.
    clear_notice_row(p);
    for (;;) {
      write_text(p, 7, 14, p.disp.frame, cp(question));
      set_cursor(p, 7, 57);
      high_tone(p);
      KeyPress k = read_key(p);
      if (k.is_char('Y') || k.is_char('y')) {
        clear_notice_row(p);
        return true;
      }
      if (k.is_char(kEsc)) return false;
      if (k.is_char('N') || k.is_char('n')) {
        blank(p, 7, 14, 52);
        break;
      }
    }
  }
}

// The menu for one month. Returns false when the mode is to end.
bool month_menu(Program& p, LogPrint& lp) {
  menu_page(p, "                    ════  PRINT VANT-PIX LOG FILE MODE  ════                    ",
            " IMPORTANT:  PRINTER MUST BE ON LINE AND READY -- ROUTINE DOES NOT CHECK STATUS ");
  const AttrSet& f = p.disp.frame;
  if (!printer_ready(p)) {
    printer_not_ready_page(p);
    return false;
  }
  write_text(p, 4, 20, f, "ENTER MONTH AND YEAR OF LOG FILE TO PRINT");
  write_text(p, 5, 31, f, "IN THE FORM:  MM-YY");
  write_text(p, 6, 31, f, "      INPUT:  ");
  write_text(p, 6, 45, f, lp.month);
  write_text(p, 8, 17, f, kAbortLine);
  fill_cells(p, 25, 1, 80, 0, 7, 0, 0, ' ');
  if (!ask_month(p, lp)) return false;
  print_month(p, lp);
  return true;
}

void leave(Program& p) {
  clear_top_block(p, true);
  const char* processing = "═══ PROCESSING SERIAL PORT DATA ═══";
  write_text(p, 12, 22, p.disp.receive, cp(processing));
  while (ring_has_data(p)) receive_path_step(p);
  fill_cells(p, 12, 22, 35, p.disp.receive.fg, p.disp.receive.bg, p.disp.receive.bright, 0, ' ');
  leave_menu_area(p, kKbdReceive);
}

}  // namespace

void print_server_log(Program& p) {
  LogPrint lp;
  lp.dir = p.cfg.text.server_log_path;
  clear_receive_window(p);
  write_text(p, 12, 22, p.disp.receive, cp("════ RECEIVED TEXT BEING SAVED ════"));
  set_cursor(p, 26, 82);
  printer_new_attempt(p);
  // Departure: while the month is typed, received text scrolls in rows 10
  // to 15 (as under the other menus), not over the menu.
  p.rx.top_row = kMenuWindowTop;
  // A printer that stalls is waited for until Esc, which ends the month.
  p.link.printer_wait = [&lp](Program& q) {
    if (!lp.stop && key_waiting(q) && read_key(q).is_char(kEsc)) lp.stop = true;
    return !lp.stop;
  };
  while (month_menu(p, lp)) {
  }
  p.link.printer_wait = nullptr;
  printer_job_end(p);
  leave(p);
}

}  // namespace zt
