// The terminal loop's pass and its two key tables: characters and
// extended keys, each with its condition.
#include "frame/terminal.h"

#include "config/configure.h"
#include "editor/load_menu.h"
#include "editor/scrivlet.h"
#include "files/autosave.h"
#include "files/file_prompt.h"
#include "files/save.h"
#include "frame/help.h"
#include "frame/program.h"
#include "frame/status.h"
#include "frame/startup.h"
#include "frame/terminal_actions.h"
#include "frame/typing.h"
#include "link/cwid.h"
#include "link/dosio.h"
#include "link/serial.h"
#include "link/timers.h"
#include "platform/keyboard.h"
#include "transmit/pix.h"
#include "transmit/log_print.h"
#include "transmit/typemode.h"
#include "view/block.h"
#include "view/print_mode.h"

namespace zt {

namespace {

using namespace term_keys;

// Characters the pass acts on.
constexpr uint8_t kCtrlA = 0x01, kCtrlB = 0x02, kCtrlD = 0x04, kCtrlE = 0x05, kCtrlF = 0x06,
                  kCtrlG = 0x07, kBackspace = 0x08, kTab = 0x09, kCtrlJ = 0x0A, kEnter = 0x0D,
                  kCtrlO = 0x0F, kCtrlR = 0x12, kCtrlT = 0x14, kCtrlV = 0x16,
                  kCtrlY = 0x19, kCtrlP = 0x1C,  // Ctrl-P as the keyboard filter hands it on
                  kCtrlCaret = 0x1E, kEscape = 0x1B;

void call_list_key(Program& p, void (*action)(Program&)) {
  if (p.term.kbd_state == kKbdFull || p.in.line_input_active) {
    refuse(p);
    return;
  }
  action(p);
}

bool has_pix(const Program& p) { return p.pix.name[0] != 0; }

// F4, Ctrl-F9: refused while busy; the already-in-auto-save notice while an
// auto-save file is open.
bool disk_key_allowed(Program& p) {
  if (!not_busy(p)) {
    refuse(p);
    return false;
  }
  if (p.files.autosave_open) {
    autosave_notice(p);
    return false;
  }
  return true;
}

void autosave_key(Program& p) {
  if (!disk_key_allowed(p)) return;
  p.disp.fkey_background = 3;
  start_autosave(p);
  draw_function_key_line(p);
}

void delete_key(Program& p) {
  if (!not_busy(p)) return refuse(p);
  p.files.delete_mode = true;
  delete_file(p);
  p.files.delete_mode = false;
}

void fill_lines_key(Program& p) {
  if (!not_busy(p) || !has_pix(p)) return refuse(p);
  if (enter_fill_lines(p) == 0) draw_pix_fields(p);
}

// Shift-F7: type mode, a pix loaded with a fill chosen, print mode not
// open.
void send_fill_key(Program& p) {
  const PixState& x = p.pix;
  if (!type_only(p) || !has_pix(p) || !x.fill_start || !x.fill_end || p.term.printing) return refuse(p);
  send_fill(p);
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
    case kCtrlF1:                                              // configuration screens
      if (receive_only(p)) configuration(p);
      else refuse(p);
      return;
    case kAltF1: redraw_key(p); return;
    case kF2: character_key(p, kCtrlR); return;
    case kShiftF1 + 1: character_key(p, kCtrlT); return;      // Shift-F2
    case kF3:                                                  // load the pix buffer
      if (not_busy(p)) load_menu(p);
      else refuse(p);
      return;
    case kShiftF1 + 2:                                         // Shift-F3: send the pix buffer
      if (type_only(p) && has_pix(p)) send_pix(p);
      else refuse(p);
      return;
    case kCtrlF1 + 2:                                          // Ctrl-F3: edit the pix buffer
      // Departure: not while break mode holds the type window, which the
      // editor keeps aside too.
      if (not_busy(p) && !break_mode_running(p)) pix_editor(p);
      else refuse(p);
      return;
    case kF4:                                                  // save the receive buffer
      if (disk_key_allowed(p)) save_receive_buffer(p);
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
    case kCtrlF1 + 5: delete_key(p); return;                   // Ctrl-F6: delete a file
    case kF7: fill_lines_key(p); return;                       // the fill's lines
    case kShiftF1 + 6: send_fill_key(p); return;               // Shift-F7: send the fill
    case kF8:                                                  // block mode
      if (not_busy(p)) block_mode(p);
      else refuse(p);
      return;
    case kShiftF1 + 7:                                         // Shift-F8: send the marked block
      // Not while a port, the date and time or a block is going out (they
      // run in transmit state 5): the block would go out in the middle.
      if (t.kbd_state == kKbdType && (t.tx_state == kTxType || t.tx_state == kTxBreak) &&
          p.tx.block.buffer != 0 && p.buf.type.count == 0)
        send_marked_block(p, p.tx.block.buffer);
      else
        refuse(p);
      return;
    case kF9:                                                  // print mode
      if (not_busy(p) && !t.printer_echo) print_mode(p);
      else refuse(p);
      return;
    case kCtrlF1 + 8: autosave_key(p); return;                 // Ctrl-F9: start auto-save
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
      if (!receive_only(p) || t.printer_echo) refuse(p);
      else if (p.files.autosave_open) autosave_notice(p);
      else print_server_log(p);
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

bool break_mode_running(const Program& p) {
  return p.term.tx_state == kTxBreak || (p.term.tx_state == kTxPort && p.buf.entry.text == &p.buf.brk);
}

int terminal_pass(Program& p) {
  TermState& t = p.term;
  // While the picture server runs, its key check is the pass, wherever a
  // pass runs nested (between sent codes, in the pix sending loop).
  if (t.server_on && p.link.server_pass) {
    p.link.server_pass(p);
    return 0;
  }
  put_entry_cursor(p);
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

  if ((k.is_char(kCtrlF) && break_mode_running(p)) || k.is_char(kCtrlCaret)) {
    refusal_tone(p);
    return 0;
  }
  if (k.extended) extended_key(p, k.scan);
  else character_key(p, k.ch);
  return 0;
}

}  // namespace zt
