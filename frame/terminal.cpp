#include "frame/terminal.h"

#include <cstring>

#include "console/input.h"
#include "console/screen.h"
#include "files/autosave.h"
#include "frame/help.h"
#include "frame/program.h"
#include "frame/receive.h"
#include "frame/startup.h"
#include "frame/status.h"
#include "frame/typing.h"
#include "link/codes.h"
#include "link/cwid.h"
#include "link/dosio.h"
#include "link/serial.h"
#include "link/timers.h"
#include "platform/keyboard.h"
#include "transmit/typemode.h"
#include "view/editview.h"

namespace zt {

namespace {

// Characters the pass acts on.
constexpr uint8_t kCtrlA = 0x01, kCtrlB = 0x02, kCtrlD = 0x04, kCtrlE = 0x05, kCtrlF = 0x06,
                  kCtrlG = 0x07, kBackspace = 0x08, kTab = 0x09, kCtrlJ = 0x0A, kEnter = 0x0D,
                  kCtrlO = 0x0F, kCtrlR = 0x12, kCtrlT = 0x14, kCtrlU = 0x15, kCtrlV = 0x16,
                  kCtrlY = 0x19, kCtrlP = 0x1C,  // Ctrl-P as the keyboard filter hands it on
                  kCtrlCaret = 0x1E, kEscape = 0x1B;

const char* const kAutoSaveNotice =
    " ╠═════╣   ALREADY IN ═══ AUTO SAVE MODE ═══ PRESS ANY KEY TO CONTINUE  ╠═════╣ ";
const char* const kClearMenu =
    "CLEAR BUFFERS - PRESS:  R FOR RECV    T FOR TYPE    P FOR PIX  **  <ESC> TO EXIT";
const char* const kExitQuestion =
    "   PRESS  <CTRL> U  KEYS TO ABORT  ----  ANY OTHER TO RETURN TO PROGRAM   ";

// The refusal: tone, and the keys typed ahead are discarded.
void refuse(Program& p) {
  refusal_tone(p);
  flush_keys(p);
}

bool receive_only(const Program& p) { return p.term.kbd_state == kKbdReceive; }
bool sending_pix(const Program& p) { return p.term.tx_state == kTxPix || p.term.tx_state == kTxFill; }
bool not_busy(const Program& p) { return p.term.kbd_state != kKbdFull && !sending_pix(p); }
bool type_only(const Program& p) { return p.term.kbd_state == kKbdType && p.term.tx_state == kTxType; }

// Row 25 alarm bar: bright white on red on colour screens, black on light
// grey on monochrome ones.
void alarm_bar(Program& p, int col, const char* text) {
  if (p.disp.colour) write_text(p, 25, col, 7, 4, 1, 0, text);
  else write_text(p, 25, col, 0, 7, 0, 0, text);
}

void autosave_notice(Program& p) { row17_notice(p, cp(kAutoSaveNotice), 7, 4, 1, true); }

// Waits for a key, keeping the clock and reception going.
KeyPress wait_key(Program& p) {
  for (;;) {
    clock_update(p);
    terminal_receive_step(p);
    if (key_waiting(p)) return read_key(p);
  }
}

int shift_state_now(Program& p) {
  uint16_t s = p.pf.keyboard.extended_shift_state();
  if (s & (kShiftRight | kShiftLeft)) return kShiftShift;
  if (s & kShiftCtrl) return kShiftCtrlKey;
  if (s & kShiftAlt) return kShiftAltKey;
  return kShiftNone;
}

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

// Empties a text that the typing keys edit (the break buffer).
void empty_text(TypeText& t) {
  std::memset(t.text, 0, static_cast<size_t>(t.capacity));
  for (int i = 0; i < t.table_entries; ++i) t.line_start[i] = t.line_words[i] = t.line_end_col[i] = 0;
  t.count = 0;
  t.line = 1;
  t.column = 1;
  t.pending_words = t.pending_lines = 0;
  t.end_mark = false;
  t.open_file_marks = 0;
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

void ctrl_t(Program& p) {
  if (p.term.kbd_state == kKbdFull || (p.term.tx_state != kTxReceive && p.term.tx_state != kTxBreak)) {
    refuse(p);
    return;
  }
  if (p.term.tx_state == kTxBreak) {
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
  empty_text(b.brk);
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
  } else {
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
  KeyPress k = wait_key(p);
  if (k.is_char(kCtrlU)) exit_procedure(p);
  draw_function_key_line(p);
}

void clear_buffers_menu(Program& p) {
  alarm_bar(p, 1, kClearMenu);
  high_tone(p);
  for (;;) {
    KeyPress k = wait_key(p);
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
        // The block marks of block mode are cleared here too once block
        // mode keeps them.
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
          draw_title_line(p);
        }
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
  set_cursor(p, p.buf.entry.text->cursor_row, p.buf.entry.text->column);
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

void call_list_key(Program& p, void (*action)(Program&)) {
  if (p.term.kbd_state == kKbdFull || p.in.line_input_active) {
    refuse(p);
    return;
  }
  action(p);
}

// Keys whose modes are not built yet: their conditions, then the refusal.
void not_yet(Program& p, bool allowed) {
  (void)allowed;
  refuse(p);
}

void character_key(Program& p, uint8_t ch) {
  switch (ch) {
    case kCtrlA:
      if (receive_only(p) && p.link.code == LineCode::Ascii) {
        toggle_ascii_bits(p);
        show_mode_name(p);
      } else {
        refuse(p);
      }
      return;
    case kCtrlB:
      if (!receive_only(p)) return refuse(p);
      step_speed(p);
      show_speed(p);
      return;
    case kCtrlV:
      if (!receive_only(p)) return refuse(p);
      toggle_code(p);
      show_mode_name(p);
      return;
    case kCtrlD:
    case kCtrlE:
    case kCtrlF:
    case kCtrlG:
      typing_append(p, ch);
      return;
    case kBackspace: typing_backspace(p); return;
    case kTab: identify_on_demand(p); return;
    case kCtrlJ:
    case kEnter:
      typing_line_end(p, ch);
      return;
    case kCtrlO: exit_confirmation(p); return;
    case kCtrlP: printer_echo_key(p); return;
    case kCtrlR: return_key(p); return;
    case kCtrlT: ctrl_t(p); return;
    case kCtrlY: typing_delete_line(p); return;
    case kCtrlCaret: break_mode(p); return;
    default:
      if (ch >= 32 && ch <= 126) typing_append(p, ch);
      return;  // keys without an entry are dropped
  }
}

void extended_key(Program& p, uint8_t code) {
  using namespace scan;
  const TermState& t = p.term;
  if (code >= kAlt1 && code <= kAlt1 + 9) {
    // Alt-1..Alt-9, Alt-0: message-port marks 1..9 and 0.
    typing_append(p, static_cast<uint8_t>(kMarkPort0 + (code - kAlt1 + 1) % 10));
    return;
  }
  switch (code) {
    case kF1:
      if (not_busy(p)) help_pages(p);
      else refuse(p);
      return;
    case kShiftF1: character_key(p, kCtrlCaret); return;
    case kCtrlF1: not_yet(p, receive_only(p)); return;       // configuration screens
    case kAltF1: redraw_key(p); return;
    case kF2: character_key(p, kCtrlR); return;
    case kShiftF1 + 1: character_key(p, kCtrlT); return;      // Shift-F2
    case kF3: not_yet(p, not_busy(p)); return;                 // load the pix buffer
    case kShiftF1 + 2: not_yet(p, type_only(p)); return;       // Shift-F3: send the pix buffer
    case kCtrlF1 + 2: not_yet(p, not_busy(p)); return;         // Ctrl-F3: edit the pix buffer
    case kF4:                                                  // save the receive buffer
      if (not_busy(p) && p.files.autosave_open) autosave_notice(p);
      else not_yet(p, not_busy(p));
      return;
    case kShiftF1 + 3: character_key(p, kCtrlE); return;      // Shift-F4
    case kF5:
      if (not_busy(p)) edit_view_key(p);
      else refuse(p);
      return;
    case kF6:
      if (not_busy(p)) clear_buffers_menu(p);
      else refuse(p);
      return;
    case kCtrlF1 + 5: not_yet(p, not_busy(p)); return;         // Ctrl-F6: delete a file
    case kF7: not_yet(p, not_busy(p)); return;                 // the fill's lines
    case kShiftF1 + 6: not_yet(p, type_only(p)); return;       // Shift-F7: send the fill
    case kF8: not_yet(p, not_busy(p)); return;                 // block mode
    case kShiftF1 + 7:                                         // Shift-F8: send the marked block
      not_yet(p, t.kbd_state == kKbdType && !sending_pix(p) && p.buf.type.count == 0);
      return;
    case kF9: not_yet(p, not_busy(p) && !t.printer_echo); return;  // print mode
    case kCtrlF1 + 8:                                          // Ctrl-F9: start auto-save
      if (not_busy(p) && p.files.autosave_open) autosave_notice(p);
      else not_yet(p, not_busy(p));
      return;
    case kAltF1 + 8:                                           // Alt-F9: close auto-save
      if (not_busy(p) && p.files.autosave_open) {
        close_autosave(p);
        draw_function_key_line(p);
      } else {
        refuse(p);
      }
      return;
    case kF10: picture_server_key(p); return;
    case kShiftF1 + 9:                                         // Shift-F10: print the server log
      if (receive_only(p) && !t.printer_echo && p.files.autosave_open) autosave_notice(p);
      else not_yet(p, receive_only(p) && !t.printer_echo);
      return;
    case kAltF1 + 9: shell_procedure(p); return;              // Alt-F10
    case kAltA: call_list_key(p, call_list_add); return;
    case kAltR: call_list_key(p, call_list_remove); return;
    case kAltC: call_list_key(p, call_list_clear); return;
    case kHome:  // become Ctrl-Q, Ctrl-Z, Ctrl-W, Ctrl-X, which the pass ignores
    case kEnd:
    case kPgUp:
    case kPgDn:
      return;
    case kDelete: typing_backspace(p); return;
    default: return;  // Alt-E and keys without an entry
  }
}

}  // namespace

void run_picture_server(Program&) {}

int terminal_pass(Program& p) {
  TermState& t = p.term;
  const TypeText& entry = *p.buf.entry.text;
  set_cursor(p, entry.cursor_row, entry.column);
  follow_shift_state(p);

  if (!key_waiting(p)) return 0;
  KeyPress k = read_key(p);
  t.extended = k.extended;
  t.key = k.code();

  if (t.printing && k.is_char(kEscape)) {
    t.print_abort = true;
    return 0;
  }
  bool return_key_pressed = k.is_char(kCtrlR) || k.is_ext(scan::kF2);
  if (!return_key_pressed) t.return_presses = 0;
  if (!k.is_ext(scan::kF10)) t.server_presses = 0;

  if ((k.is_char(kCtrlF) && t.tx_state == kTxBreak) || k.is_char(kCtrlCaret)) {
    refusal_tone(p);
    return 0;
  }
  if (k.extended) extended_key(p, k.scan);
  else character_key(p, k.ch);
  return 0;
}

}  // namespace zt
