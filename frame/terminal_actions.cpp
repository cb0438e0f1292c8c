#include "frame/terminal_actions.h"

#include <cstring>

#include "console/input.h"
#include "console/screen.h"
#include "files/file_prompt.h"
#include "frame/program.h"
#include "frame/receive.h"
#include "frame/startup.h"
#include "frame/status.h"
#include "frame/terminal.h"
#include "frame/typing.h"
#include "link/dosio.h"
#include "link/serial.h"
#include "link/timers.h"
#include "server/server.h"
#include "platform/keyboard.h"
#include "transmit/typemode.h"
#include "view/block.h"
#include "view/editview.h"

namespace zt {
namespace term_keys {

namespace {

constexpr uint8_t kCtrlU = 0x15, kEscape = 0x1B;

const char* const kClearMenu =
    "CLEAR BUFFERS - PRESS:  R FOR RECV    T FOR TYPE    P FOR PIX  **  <ESC> TO EXIT";
const char* const kExitQuestion =
    "   PRESS  <CTRL> U  KEYS TO ABORT  ----  ANY OTHER TO RETURN TO PROGRAM   ";

// Row 25 alarm bar: bright white on red on colour screens, black on light
// grey on monochrome ones.
void alarm_bar(Program& p, int col, const char* text) {
  if (p.disp.colour) write_text(p, 25, col, 7, 4, 1, 0, text);
  else write_text(p, 25, col, 0, 7, kNoIntensity, 0, text);
}

int shift_state_now(Program& p) {
  uint16_t s = p.pf.keyboard.extended_shift_state();
  if (s & (kShiftRight | kShiftLeft)) return kShiftShift;
  if (s & kShiftCtrl) return kShiftCtrlKey;
  if (s & kShiftAlt) return kShiftAltKey;
  return kShiftNone;
}

// Back to receive after type or break mode.
void back_to_receive(Program& p) {
  p.term.kbd_state = kKbdReceive;
  p.term.tx_state = kTxReceive;
  p.term.return_request = false;
  p.term.return_presses = 0;
}

// Type mode from receive or from break mode (the transmitter then is still
// keyed).
void type_mode_session(Program& p, bool keyed) {
  if (!keyed) transmitter_on(p);
  p.term.kbd_state = kKbdType;
  p.term.tx_state = kTxType;
  p.term.return_request = false;
  type_mode(p);
  transmitter_off(p);
  back_to_receive(p);
  p.term.type_follows = false;
  show_receive_state(p);
}

}  // namespace

// The refusal: tone, and the keys typed ahead are discarded.
void refuse(Program& p) {
  refusal_tone(p);
  flush_keys(p);
}

bool receive_only(const Program& p) { return p.term.kbd_state == kKbdReceive; }
bool sending_pix(const Program& p) { return p.term.tx_state == kTxPix || p.term.tx_state == kTxFill; }
bool not_busy(const Program& p) { return p.term.kbd_state != kKbdFull && !sending_pix(p); }
bool type_only(const Program& p) { return p.term.kbd_state == kKbdType && p.term.tx_state == kTxType; }

void follow_shift_state(Program& p) {
  int shift = shift_state_now(p);
  if (shift == p.term.last_shift || p.term.id_request_showing) return;
  p.term.last_shift = shift;
  if (p.term.kbd_state == kKbdFull) {
    fill_cells(p, 25, 1, 80, 0, 7, 0, 0, ' ');
    return;
  }
  // Without the Shift key-line setting, holding Shift leaves row 25 alone.
  if (shift == kShiftShift && p.cfg.working.shift_line != 1) return;
  draw_key_line(p, shift);
}

void ctrl_t(Program& p) {
  bool in_break = break_mode_running(p);
  if (p.term.kbd_state == kKbdFull || (p.term.tx_state != kTxReceive && !in_break)) {
    refuse(p);
    return;
  }
  if (in_break) {
    p.term.type_follows = true;
    return;
  }
  type_mode_session(p, false);
}

void break_mode(Program& p) {
  if (!receive_only(p)) {
    refuse(p);
    return;
  }
  Buffers& b = p.buf;
  p.term.kbd_state = kKbdType;
  p.term.tx_state = kTxBreak;
  p.term.type_follows = false;
  reset_type_text(b.brk);
  b.entry.text = &b.brk;
  type_window(p, 0);
  draw_type_status(p);
  clear_type_window(p);

  transmitter_on(p);
  type_mode(p);

  b.entry.text = &b.type;
  type_window(p, 1);
  if (p.term.type_follows) {
    type_mode_session(p, true);
    return;
  }
  back_to_receive(p);
  show_receive_state(p);
  transmitter_off(p);
}

// Ctrl-R and F2: letters shift in receive, the return to receive during a
// transmission (twice in a row, three times while pix or fill is sent).
void return_key(Program& p) {
  TermState& t = p.term;
  if (t.kbd_state == kKbdReceive) p.codes.rx_figures = false;
  if (t.kbd_state == kKbdType && !t.return_request) {
    ++t.return_presses;
    if (t.return_presses > (sending_pix(p) ? 2 : 1)) {
      t.return_request = true;
      t.return_presses = 0;
    }
  }
  refusal_tone(p);  // the acknowledgement
}

void printer_echo_key(Program& p) {
  if (p.term.kbd_state == kKbdFull) {
    refuse(p);
    return;
  }
  if (p.term.printer_echo) {
    p.term.printer_echo = false;
    if (printer_ready(p)) {
      print_char(p, '\r');
      print_char(p, '\n');
    }
    printer_job_end(p);  // the echo session was one print job
  } else {
    printer_new_attempt(p);
    p.term.printer_echo = true;  // the clock update tests the printer
  }
}

void exit_confirmation(Program& p) {
  if (!receive_only(p)) {
    refuse(p);
    return;
  }
  fill_cells(p, 25, 1, 80, 0, 7, 0, 0, ' ');
  alarm_bar(p, 4, kExitQuestion);
  chime(p);
  KeyPress k = key_wait(p);
  if (k.is_char(kCtrlU)) exit_procedure(p);
  draw_function_key_line(p);
}

void clear_buffers_menu(Program& p) {
  alarm_bar(p, 1, kClearMenu);
  high_tone(p);
  for (;;) {
    KeyPress k = key_wait(p);
    if (k.extended) continue;
    switch (k.ch) {
      case kEscape:
        draw_function_key_line(p);
        return;
      case 'R':
      case 'r':
        clear_receive_window(p);
        draw_function_key_line(p);
        clear_recv_buffer(p.buf);
        clear_block(p);
        p.codes.rx_figures = false;
        p.term.return_request = false;
        p.rx.column = 1;
        show_received_count(p);
        return;
      case 'T':
      case 't':
        clear_type_window(p);
        draw_function_key_line(p);
        clear_type_buffer(p);
        show_type_fields(p);
        return;
      case 'P':
      case 'p':
        if (!p.pix.name[0]) {
          refusal_tone(p);
        } else {
          p.buf.pix_length = 0;
          std::memset(p.pix.name, 0, sizeof p.pix.name);
          std::memset(p.pix.load_name, 0, sizeof p.pix.load_name);
          p.pix_file = PixFileState{};  // and the path it came from
          draw_title_line(p);
        }
        // Departure: the function-key line is redrawn here too, as after R
        // and T; without it the menu's bar stayed on row 25, offering keys
        // no longer read, until the next change of the shift state.
        draw_function_key_line(p);
        return;
      default:
        break;
    }
  }
}

void picture_server_key(Program& p) {
  TermState& t = p.term;
  if (p.files.autosave_open) {
    autosave_notice(p);
    return;
  }
  if (!receive_only(p) || t.server_on) {
    flush_keys(p);
    return;
  }
  refusal_tone(p);
  if (++t.server_presses < 3) return;
  t.server_presses = 0;
  run_picture_server(p);
  t.server_on = false;
  p.buf.entry.text->cursor_row = 24;
  put_entry_cursor(p);
}

void edit_view_key(Program& p) {
  int saved = p.term.kbd_state;
  p.term.kbd_state = kKbdFull;
  edit_view_menu(p);
  p.term.kbd_state = saved;
  p.buf.entry.text->cursor_row = 24;
}

void redraw_key(Program& p) {
  if (!receive_only(p) || p.buf.recv.wrapped) {
    refuse(p);
    return;
  }
  draw_type_status(p);
  redraw_receive_window(p);
}

}  // namespace term_keys
}  // namespace zt
