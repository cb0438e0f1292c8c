// The load menu in the menu area: its page and information page, the load
// from disk with the filespec field and the existence test, the loads from
// the receive buffer and the chosen block, and the loaded notice.
#include "editor/load_menu.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "console/input.h"
#include "console/screen.h"
#include "files/file_prompt.h"
#include "frame/program.h"
#include "frame/status.h"
#include "link/timers.h"
#include "platform/keyboard.h"
#include "transmit/pix.h"
#include "view/menu_area.h"
#include "view/text_range.h"

namespace zt {

namespace {

constexpr uint8_t kEsc = 27;
constexpr int kFieldColumn = 27, kFieldRow = 5, kFieldLimit = 52;

const char* const kPressKey = "══════════════════════════════════ PRESS KEY ═══════════════════════════════════";

void draw_menu(Program& p) {
  open_menu_page(p, "                   ════  LOAD PIX TRANSMIT BUFFER MODE  ════                    ", kPressKey,
                 {{3, 17, "LOAD X-BUFFER FROM DISK -------------------- D"},
                  {4, 17, "LOAD X-BUFFER WITH RECEIVE BUFFER ---------  R"},
                  {5, 17, "LOAD X-BUFFER WITH RECV 'SELECTED' BLOCK --- B"},
                  {6, 17, "HELP/INFORMATION -------------------------- F1"},
                  {8, 17, "ABORT BUFFER LOADING SUB ----------------- <ESC>"}});
}

void info_page(Program& p) {
  show_help_page(p, "                    INFORMATION FOR LOADING PIX XMIT BUFFER                     ",
                 " ═══════════════ PRESS ANY KEY TO RETURN TO XMIT BUFF LOAD MENU ═══════════════ ",
                 {{4, 1, "WHEN LOADING FROM DISK:  YOU CAN -ONLY- ENTER DISK FILENAMES THAT ALREADY EXIST "},
                  {5, 1, "LOADING THE RECEIVE BUFFER: WILL TRANSFER THE CURRENT CONTENTS OF THE RECV BUFF "},
                  {6, 1, "LOADING 'SELECTED BLOCK': YOU MUST FIRST USE RECEIVE BLOCK MODE TO 'SELECT' AREA"},
                  {8, 1, " YOU WILL NOT LOSE ANY RECEIVE CHARACTERS WHILE YOU ARE EDITING TRANSMIT BUFFER "}});
}

void loaded_notice(Program& p) {
  clear_upper_area(p);
  write_text(p, 4, 16, p.disp.frame, "TRANSMIT (PIX) BUFFER LOADED WITH SELECTED DATA");
  write_text(p, 6, 16, p.disp.frame, kPressAnyKeyText);
  high_tone(p);
  menu_key(p);
}

// The existence test's notice on row 6.
void row6_notice(Program& p, int col, const char* text) {
  write_text(p, 6, col, 7, 0, 1, 0, text);
  error_tone(p);
  menu_key(p);
}

void from_disk(Program& p) {
  char field[kPixPathLength + 1] = {};
  const char* preset = p.cfg.text.pix_load_path;
  if (static_cast<signed char>(preset[0]) > 32) std::snprintf(field, sizeof field, "%.*s", kFieldLimit, preset);
  menu_page(p, "                   ═════ LOAD PIX XMIT BUFFER FROM DISK ═════                   ",
            "═════════════════════════ PRESS <ESC> TO RETURN TO MENU ════════════════════════",
            {{3, 1, "        YOUR INPUT MUST BE THE COMPLETE FILESPEC (DRIVE:\\PATH\\FILENAME)       "},
             {7, 7, "TO USE OTHER THAN DEFAULT PATH - JUST BACKSPACE AND ENTER NEW PATH"}});
  char line[96];  // the field's text is the operator's: written as it is
  std::snprintf(line, sizeof line, "INPUT COMPLETE FILESPEC: %s", field);
  write_text(p, kFieldRow, 2, p.disp.frame, line);
  if (line_input(p, field, kFieldColumn, kFieldRow, kFieldLimit) == 27) return;

  FindData found;
  if (existence_test(p, field, false, &found) != Existence::kFound) return;

  // The pix-file load reports its own trouble on row 17 and leaves the
  // pix buffer as it was; only when it loaded does it name the pix buffer
  // and set the pix path and directory (the field's directory part and
  // the name DOS reported).
  save_row(p, 4, 17);
  std::snprintf(p.files.load_field, sizeof p.files.load_field, "%.*s", kFileField - 1, field);
  p.files.found = found;
  char before[sizeof p.pix.name];
  std::memcpy(before, p.pix.name, sizeof before);
  p.pix.name[0] = 0;
  pix_file_load(p);
  if (!p.pix.name[0]) {
    // Departure: a failed load keeps the earlier name, path and directory
    // (the text in the pix buffer is still theirs, and the editor saves to
    // the path) and shows no loaded notice: its own notice said what went
    // wrong.
    std::memcpy(p.pix.name, before, sizeof before);
    return;
  }
  loaded_notice(p);
}

// A received text into the pix buffer under a name of its own.
void load_text(Program& p, const TextRange& r, const char* name) {
  r.copy_to(p.buf.pix.get());
  p.buf.pix_length = static_cast<uint16_t>(r.length);
  p.pix_file = PixFileState{};  // no file on disk behind it
  pix_loaded(p, name);
  loaded_notice(p);
}

void from_receive_buffer(Program& p) {
  if (p.buf.recv.received <= 1) {
    menu_notice(p, kRecvEmptyText);
    return;
  }
  load_text(p, recv_text(p), "RX-BUFFER");
}

void from_block(Program& p) {
  TextRange r;
  if (recv_block(p, &r, false)) load_text(p, r, "RX-BLOCK.BUF");
}

}  // namespace

Existence existence_test(Program& p, const char* spec, bool not_found_answer, FindData* found) {
  p.link.critical_error = 0;
  bool any = p.pf.dos.find_first(spec, 0, found);
  bool critical = p.link.critical_error != 0;
  p.link.critical_error = 0;
  if (any && !critical) return Existence::kFound;
  if (any) row6_notice(p, 9, " ERROR #2 TRYING TO ACCESS DISK --- PRESS ANY KEY TO CONTINUE ");
  else if (critical) row6_notice(p, 9, " ERROR #1 TRYING TO ACCESS DISK --- PRESS ANY KEY TO CONTINUE ");
  else if (not_found_answer) return Existence::kNotFound;
  else row6_notice(p, 8, " FILE DOES NOT EXIST AT THIS PATH -:- PRESS ANY KEY TO CONTINUE ");
  return Existence::kFailed;
}

void load_menu(Program& p) {
  TermState& t = p.term;
  int saved_kbd = t.kbd_state;
  // Departure: keyboard state 4 while the menu runs, as under the edit/view
  // menu, so that the clock update says nothing on row 17 (a lost serial
  // device) over the disk load's own notices there.
  t.kbd_state = kKbdFull;
  for (bool done = false; !done;) {
    draw_menu(p);
    for (bool redraw = false; !redraw;) {
      KeyPress k = menu_key(p);
      if (k.is_ext(scan::kF1)) {
        info_page(p);
        redraw = true;
        continue;
      }
      if (k.extended) continue;
      switch (k.ch) {
        case 'D': case 'd': from_disk(p); break;
        case 'R': case 'r': from_receive_buffer(p); break;
        case 'B': case 'b': from_block(p); break;
        case kEsc: break;
        default: continue;
      }
      redraw = done = true;
    }
  }
  t.kbd_state = saved_kbd;
  leave_menu_area(p, saved_kbd);
  p.buf.entry.text->cursor_row = 24;
}

}  // namespace zt
