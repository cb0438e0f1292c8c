// The configuration visit: the screens in turn, the save, the use-now
// question and the apply step, and the terminal screen put back.
#include "config/configure.h"

#include <string>

#include "config/config_screens.h"
#include "config/settings.h"
#include "console/input.h"
#include "console/screen.h"
#include "frame/program.h"
#include "frame/status.h"
#include "frame/typing.h"
#include "link/serial.h"
#include "link/timers.h"

namespace zt {

namespace {

constexpr int kMenuTop = 10;  // receive window top while the screens show
constexpr int kNormalTop = 2;

// Row 17, bright white on red with the error tone, as the disk errors say
// theirs: the host's reason, cut to fit (a hint in brackets goes first),
// and that the terminal unit stays where it was.
void port_not_opened(Program& p, const std::string& error) {
  std::string tail = cp437(" ═ STILL ON COM" + std::to_string(p.link.port) + " ═ PRESS ANY KEY ");
  std::string head = " " + error;
  size_t room = 80 - tail.size();
  if (head.size() > room) {
    size_t hint = head.rfind(" (");
    if (hint != std::string::npos && head.back() == ')') head.erase(hint);
  }
  if (head.size() > room) head.resize(room);
  std::string text = head + tail;
  text.resize(80, ' ');
  row17_notice(p, text.c_str(), 7, 4, 1, true);
}

// Asks whether the changes are used now; returns true for Y or y, false
// for N, n or Esc. Every other key is ignored.
bool use_now(Program& p) {
  clear_upper_area(p);
  write_text(p, 2, 1, p.disp.heading,
             cp("  ══════════════  RTTY PROGRAM VARIABLE START-UP CONFIGURATION  ══════════════  "));
  write_text(p, 9, 1, p.disp.heading, std::string(80, '=').c_str());
  write_text(p, 5, 10, p.disp.frame, "DO YOU WANT THESE CHANGES USED IN THIS SESSION? (Y/N/<ESC>) ");
  high_tone(p);
  for (;;) {
    KeyPress k = key_wait_at(p, 5, 69);
    if (k.is_char('Y') || k.is_char('y')) return true;
    if (k.is_char('N') || k.is_char('n') || k.is_char(kConfigEsc)) return false;
  }
}

}  // namespace

void apply_settings(Program& p, uint16_t port_setting) {
  SettingNumbers& w = p.cfg.working;
  const SettingNumbers& s = p.cfg.stored;
  // A print job open on the printer that is left (printer echo runs on
  // through the screens) ends here: nothing else would end it, and a
  // spooler would hold what it got, or a serial printer's port would stay
  // taken with DTR and RTS up, until the program ends. Echo goes on with a
  // job of its own on the new printer.
  if (s.printer_port != w.printer_port) {
    printer_job_end(p);
    printer_new_attempt(p);
  }
  w = s;
  int port = com_port_for(w.serial_port);
  if (port != p.link.port) {
    if (std::string error = change_port(p, port); !error.empty()) {
      w.serial_port = port_setting;
      port_not_opened(p, error);
    }
  }
  take_working_line(p);
  uart_setup(p);
  set_border(p, w.border == 1 ? 7 : 0);
}

void configuration(Program& p) {
  const uint16_t port_setting = p.cfg.working.serial_port;
  // The keyboard state stays as it is (receive): the screens are no
  // full-screen mode, and row 17 and row 25 stay the terminal's, where a
  // lost line or an ended auto-save is said meanwhile.
  const int saved_kbd = p.term.kbd_state;
  p.rx.top_row = kMenuTop;

  int screen = 1;
  bool changed = false;
  uint8_t key;
  for (;;) {
    key = run_config_screen(p, screen, changed);
    if (key == kConfigNext) screen = screen % 5 + 1;
    else if (key == kConfigPrevious) screen = (screen + 3) % 5 + 1;
    else break;
  }
  if (key == kConfigEnter && changed) save_settings(p);
  if (changed && use_now(p)) apply_settings(p, port_setting);

  p.rx.top_row = kNormalTop;
  restore_upper_screen(p, saved_kbd);
  draw_type_status(p);  // with the function-key line, which the Shift key-line setting shapes
  if (!p.buf.recv.wrapped) redraw_receive_window(p);
  put_entry_cursor(p);
}

}  // namespace zt
