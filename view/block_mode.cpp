// The block menu in the menu area (rows 2 to 9) while the receive window
// goes on in rows 10 to 15: the two views, the save of the chosen block,
// the delete of a receive block, the help page.
#include <cstring>

#include "console/input.h"
#include "console/screen.h"
#include "files/file_prompt.h"
#include "files/save.h"
#include "frame/program.h"
#include "frame/receive.h"
#include "frame/status.h"
#include "link/dosio.h"
#include "link/timers.h"
#include "platform/keyboard.h"
#include "view/block.h"
#include "view/block_view.h"
#include "view/menu_area.h"

namespace zt {

namespace {

constexpr uint8_t kEsc = 27;

const char* const kTitle = "                     ═══════   BUFFER BLOCK MODE   ═══════                      ";
const char* const kFooter = "                    BLOCK BUFFER CURRENTLY SELECTED:                            ";

// Row 9 names the ring of the chosen block.
void show_chosen_ring(Program& p) {
  const char* ring = p.tx.block.buffer == 1 ? "TRANSMIT" : p.tx.block.buffer == 2 ? "RECEIVE" : "NOTHING";
  write_text(p, 9, 55, p.disp.heading, ring);
}

void draw_menu(Program& p) {
  open_menu_page(p, kTitle, kFooter,
                 {{3, 17, "TYPE SENT BUFFER DISPLAY ------------------- T"},
                  {4, 17, "RECEIVE BUFFER DISPLAY --------------------- R"},
                  {5, 17, "SAVE RECEIVE BLOCK TO DISK ----------------- S"},
                  {6, 17, "DELETE 'MARKED' BLOCK FROM RECEIVE BUFFER -- D"},
                  {7, 17, "HELP/INFORMATION -------------------------- F1"},
                  {8, 17, "ABORT BLOCK MODE ------------------------- <ESC>"}});
  show_chosen_ring(p);
}

void help_page(Program& p) {
  show_help_page(p, "               ═════  KEY INFORMATION FOR USING BLOCK MODE  ═════               ",
                 "════════════════════ PRESS ANY KEY TO RETURN TO BLOCK MENU ═════════════════════",
                 {{3, 1, "ARROW KEYS: MOVE CURSOR AROUND SCREEN  | CTRL Q/Z (RX BUFF): START/END SCRN PAGE"},
                  {4, 1, "CTRL W/X (RX BUFF): PREV/NEXT SCRN PAGE| CTRL B/E: SET/CLR START/END TEMP BLOCK "},
                  {5, 1, " HOME=CTRL Q - END=CTRL Z -:- PAGEUP=CTRL W - PAGEDN=CTRL X -IN- RECV BUFF ONLY "},
                  {6, 1, "F8 KEY: CREATES ACTUAL BLOCK-RTRN MENU | <ESCAPE>: EXITS TO MENU WITHOUT BLOCK  "},
                  {7, 1, "   ABOVE KEYBOARD INPUT IS ACCEPTED WHILE VIEWING THE TYPE_SENT AND RECV BUFF   "}});
}

void view(Program& p, BlockRing ring, int saved_kbd) {
  if (ring == BlockRing::kReceive && p.buf.recv.wrapped) {
    // Over the menu, which stays around the two lines.
    write_text(p, 4, 16, p.disp.frame, kRolloverText);
    write_text(p, 5, 16, p.disp.frame, kPressAnyKeyText);
    error_tone(p);
    menu_key(p);
    return;
  }
  block_view(p, ring);
  cursor_normal(p);
  restore_receive_screen(p, saved_kbd);
  if (ring == BlockRing::kReceive && p.buf.recv.wrapped) {
    // Departure: the rollover notice stands under block mode's own title
    // and footer, not the Edit/View menu's that the notice brings along
    // there: the operator is in block mode.
    menu_heading(p, kTitle, kFooter);
    show_chosen_ring(p);
    rollover_notice(p);
  }
}

// Writes the chosen block, start to end (both included), to the file the
// create step left open, going on at position 0 after the ring's last one.
// Departure: in at most two writes, not one a character, and a write that
// fails says so with the notices of the receive buffer's save.
void save_block(Program& p) {
  const BlockChoice& b = p.tx.block;
  bool sent = b.buffer == 1;
  const uint8_t* data = sent ? p.buf.sent.data.get() : p.buf.recv.data.get();
  int positions = (sent ? kXmitSentLast : kRecvLast) + 1;
  if (b.start <= b.end) write_save_file(p, data + b.start, b.end - b.start + 1);
  else write_save_file(p, data + b.start, positions - b.start, data, b.end + 1);
}

void save_key(Program& p, int saved_kbd) {
  if (p.files.autosave_open) return autosave_notice(p);
  if (p.tx.block.buffer == 0) return refusal_tone(p);
  if (file_prompt(p, FileForm::kSave) == 0) {
    p.link.critical_error = 0;
    if (create_step(p) == 0) save_block(p);
  }
  std::memset(p.files.save_field, 0, kFileField);
  cursor_normal(p);
  restore_upper_screen(p, saved_kbd);
}

// Returns whether the chosen block lies in the receive buffer's text, as
// the delete wants it: before the buffer's first wrap (once it has wrapped
// the buffer is held at its last 65,500 characters, which a delete would
// break).
bool deletable(const Program& p) {
  const BlockChoice& b = p.tx.block;
  const RecvBuffer& r = p.buf.recv;
  return b.buffer == 2 && !r.wrapped && b.start <= b.end && b.end < r.write_pos;
}

// Removes the block (start to end, both included) from the receive buffer:
// the text after it moves up and the write position and the count go back
// by its length.
void delete_block(Program& p) {
  RecvBuffer& r = p.buf.recv;
  const BlockChoice& b = p.tx.block;
  uint32_t after = static_cast<uint32_t>(b.end) + 1;
  uint32_t length = after - b.start;
  std::memmove(r.data.get() + b.start, r.data.get() + after, r.write_pos - after);
  r.write_pos = static_cast<uint16_t>(r.write_pos - length);
  r.received -= length;
  show_received_count(p);
  clear_block(p);
}

void delete_key(Program& p) {
  // Departure: a block in a receive buffer that has wrapped is not
  // deleted (the refusal tone): the ring then holds exactly its last
  // 65,500 characters, and moving text up would leave stale characters
  // between the new write position and the oldest one.
  if (!deletable(p) || p.files.autosave_open) {
    refusal_tone(p);
    return;
  }
  clear_upper_area(p);
  write_text(p, 5, 17, p.disp.frame, "ARE YOU SURE YOU WANT TO DELETE BLOCK? (Y/N) ");
  // Y or N in either case; every other key is ignored. No tone.
  for (;;) {
    KeyPress k = key_wait_at(p, 5, 63);
    if (k.is_char('Y') || k.is_char('y')) return delete_block(p);
    if (k.is_char('N') || k.is_char('n')) return;
  }
}

// Waits for one of the menu's keys (T, R, S, D in either case, F1, Esc)
// and returns it; the others are ignored.
KeyPress block_menu_key(Program& p) {
  for (;;) {
    KeyPress k = menu_key(p);
    if (k.is_ext(scan::kF1) || k.is_char(kEsc)) return k;
    if (!k.extended && k.ch && std::strchr("TtRrSsDd", k.ch)) return k;
  }
}

}  // namespace

void clear_block(Program& p) { p.tx.block = BlockChoice{}; }

void block_mode(Program& p) {
  int saved_kbd = p.term.kbd_state;
  p.term.kbd_state = kKbdFull;
  for (;;) {
    draw_menu(p);
    KeyPress k = block_menu_key(p);
    if (k.is_ext(scan::kF1)) {
      help_page(p);
      continue;
    }
    switch (k.ch) {
      case 'T': case 't':
        view(p, BlockRing::kSent, saved_kbd);
        break;
      case 'R': case 'r':
        view(p, BlockRing::kReceive, saved_kbd);
        break;
      case 'S': case 's':
        save_key(p, saved_kbd);
        break;
      case 'D': case 'd':
        delete_key(p);
        break;
      default:  // Esc
        leave_menu_area(p, saved_kbd);
        p.term.kbd_state = saved_kbd;
        return;
    }
  }
}

}  // namespace zt
