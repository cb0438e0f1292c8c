// The key loop and its key table.
#include "editor/scrivlet_keys.h"

#include "console/input.h"
#include "editor/scrivlet_edit.h"
#include "editor/scrivlet_ops.h"
#include "editor/scrivlet_screen.h"
#include "frame/program.h"
#include "link/dosio.h"
#include "link/timers.h"
#include "platform/keyboard.h"

namespace zt {

namespace {

constexpr uint8_t kCtrlB = 2, kCtrlD = 4, kCtrlE = 5, kBackspace = 8, kCtrlJ = 10, kEnter = 13, kCtrlN = 14,
                  kCtrlO = 15, kCtrlR = 18, kCtrlY = 25, kEsc = 27;
constexpr uint8_t kScanM = 0x32;

enum class Next { kStay, kLeave };

// A refused key: its tone, and the keys typed ahead are dropped.
void refuse(Program& p, bool error) {
  if (error) error_tone(p);
  else refusal_tone(p);
  flush_keys(p);
}

// The tone or row-25 message of a result.
void report(Program& p, EdResult r) {
  switch (r) {
    case EdResult::kDone: return;
    case EdResult::kRefusal: refusal_tone(p); return;
    case EdResult::kError: refuse(p, true); return;
    case EdResult::kFieldFull:
      show_editor_message(p, " INPUT FIELD IS FULL ");
      refuse(p, true);
      return;
    case EdResult::kBufferFull:
      show_editor_message(p, "  PIX BUFFER IS FULL ");
      refuse(p, true);
      return;
  }
}

// Departure: keys typed ahead are kept rather than discarded before every
// key read, so that text pasted into the terminal arrives whole; refused
// keys still drop what was typed after them.
//
// Reads the next key, storing received text while it waits. A CR typed
// with Ctrl (the M key's CR, or a CR while the Ctrl key is held) is
// Ctrl-M.
KeyPress next_key(Program& p, bool* ctrl_m) {
  KeyPress k = key_wait_unseen(p);
  bool ctrl = p.pf.keyboard.extended_shift_state() & kShiftCtrl;
  *ctrl_m = k.is_char(kEnter) && (k.scan == kScanM || ctrl);
  return k;
}

void set_block_mode(Program& p, bool on) {
  if (!on) {
    p.ed.text.clear_mark(kBeginMark);
    p.ed.text.clear_mark(kEndMark);
  }
  p.scr.editor_block_mode = on;
  draw_editor_key_line(p);
}

Next extended_key(Program& p, uint8_t scan) {
  using namespace scan;
  ScrivletText& t = p.ed.text;
  bool block = p.scr.editor_block_mode;
  switch (scan) {
    case kLeft: move_left(t); break;
    case kRight: move_right(t); break;
    case kUp: move_up(t); break;
    case kDown: move_down(t); break;
    case kHome: move_home(t); break;
    case kEnd: move_end(t); break;
    case kPgUp: page_up(t); break;
    case kPgDn: page_down(t); break;
    case kCtrlHome: screen_top(t); break;
    case kCtrlEnd: screen_end(t); break;
    case kCtrlPgUp:
      if (t.head_remains()) {
        show_working_box(p);
        t.to_start();
      }
      break;
    case kCtrlPgDn:
      if (t.tail_remains()) {
        show_working_box(p);
        t.to_end();
      }
      break;
    case kInsert: p.ed.insert = !p.ed.insert; break;
    case kDelete: report(p, delete_char(t)); break;
    case kF1: editor_help(p); break;
    case kF3:
      if (block) refuse(p, false);
      else read_in_key(p);
      break;
    case kF4:
      if (block) save_block_key(p);
      else save_key(p);
      break;
    case kF8: set_block_mode(p, !block); break;
    case kAltR:
      if (block) restore_block_key(p);
      else refuse(p, false);
      break;
    default: break;  // other keys are ignored
  }
  return Next::kStay;
}

Next character_key(Program& p, uint8_t ch, bool ctrl_m) {
  ScrivletText& t = p.ed.text;
  bool block = p.scr.editor_block_mode;
  switch (ch) {
    case kBackspace: report(p, backspace(t)); break;
    case kEnter: report(p, new_line(t, ctrl_m ? NewLine::kCtrlM : NewLine::kEnter, p.ed.insert)); break;
    case kCtrlJ: report(p, new_line(t, NewLine::kCtrlJ, p.ed.insert)); break;
    case kCtrlN: report(p, new_line(t, NewLine::kCtrlN, p.ed.insert)); break;
    case kCtrlY: report(p, delete_row(t)); break;
    case kCtrlR: report(p, restore_row(t)); break;
    case kCtrlB:
    case kCtrlE:
      if (block) report(p, toggle_mark(t, ch == kCtrlB ? kBeginMark : kEndMark));
      else refuse(p, false);
      break;
    case kCtrlD:
      if (block) delete_block_key(p);
      else refuse(p, true);
      break;
    case kCtrlO:
      if (block) copy_block_key(p);
      else refuse(p, true);
      break;
    case kEsc:
      if (!block) return Next::kLeave;
      refusal_tone(p);
      set_block_mode(p, false);
      break;
    default:
      if (ch >= 32 && ch <= 126) report(p, type_char(t, ch, p.ed.insert));
      break;  // other control characters and bytes above 126 are ignored
  }
  return Next::kStay;
}

}  // namespace

void edit_pix_text(Program& p) {
  ScrivletText& t = p.ed.text;
  t.bak = p.buf.block_bak.get();
  t.load(p.buf.pix.get(), p.buf.pix_length);
  p.scr.editor_block_mode = false;
  draw_editor_screen(p);
  for (;;) {
    refresh_editor_screen(p);
    bool ctrl_m = false;
    KeyPress k = next_key(p, &ctrl_m);
    // Departure: a message on row 25 gives way to the key line of the mode
    // the editor is in (not always edit mode's).
    if (p.ed.shown.message) draw_editor_key_line(p);
    Next n = k.extended ? extended_key(p, k.scan) : character_key(p, k.ch, ctrl_m);
    if (n == Next::kLeave) break;
  }
  p.buf.pix_length = static_cast<uint16_t>(t.flatten());
}

}  // namespace zt
