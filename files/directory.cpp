// The directory display: the path prompt, the listing read and sorted, its
// pages, and the keys that page, load and delete.
#include "files/directory.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "console/input.h"
#include "console/screen.h"
#include "files/dir_listing.h"
#include "files/file_prompt.h"
#include "frame/program.h"
#include "frame/receive.h"
#include "frame/status.h"
#include "link/dosio.h"
#include "link/timers.h"
#include "platform/keyboard.h"

namespace zt {

namespace {

constexpr uint8_t kCtrlQ = 0x11, kCtrlW = 0x17, kCtrlX = 0x18, kCtrlZ = 0x1A, kEsc = 0x1B;
// Counted up from Ctrl-F1, as the scan codes of Ctrl-F1 to Ctrl-F10 follow one another.
constexpr uint8_t kCtrlF6 = scan::kCtrlF1 + 5;
// Not zero, so that directory_display can test read_listing's result directly and hand it on to
// directory_path_prompt, which then asks for the path again.
constexpr int kAgain = 10;

const char* const kPressAnyKey = "-- PRESS ANY KEY TO CONTINUE --";

// Runs between pieces of slow work (a match stored, an entry drawn), so that the clock and the
// reception do not stand still while a long folder is listed.
void step(Program& p) {
  clock_update(p);
  terminal_receive_step(p);
}

// Row 26, column 82 lies outside the 25 by 80 text screen, so the cursor is out of sight there.
void hide_cursor(Program& p) { set_cursor(p, 26, 82); }

// A failed search: the notice in the menu area, the error tone, a key.
int search_failed(Program& p, int col, const char* text, bool press_line) {
  error_tone(p);
  write_text(p, 4, col, p.disp.frame, text);
  // Texts that already end with the key request pass false; the longer ones get it on a row of its
  // own.
  if (press_line) write_text(p, 5, 24, p.disp.frame, kPressAnyKey);
  key_wait(p);
  cursor_normal(p);
  return kAgain;
}

// Reads the folder's entries (at most 200) into the listing. Returns 0,
// or kAgain after the notice of a failed search.
int read_listing(Program& p, const std::string& spec, DirListing& d) {
  Dos& dos = p.pf.dos;
  FindData found;
  // Cleared just before the search, so that a flag found set afterwards belongs to this search and
  // not to an earlier disk call.
  p.link.critical_error = 0;
  bool any = dos.find_first(spec, kAttrDirectory | kAttrVolume, &found);
  bool critical = p.link.critical_error != 0;
  p.link.critical_error = 0;
  if (!any && critical)
    return search_failed(p, 10, "ERROR #1 TRYING TO ACCESS DISK --- PRESS ANY KEY TO CONTINUE", false);
  if (!any)
    return search_failed(p, 1, " ERROR DURING FINDFIRST FUNCTION - MAY BE INVALID PATH -OR- EMPTY DIRECTORY", true);
  // A match that came together with a critical error is not listed; the search counts as failed.
  if (critical)
    return search_failed(p, 10, "ERROR #2 TRYING TO ACCESS DISK --- PRESS ANY KEY TO CONTINUE", false);
  // find_first has already filled in the first match, so it is stored before find_next is asked
  // for another. The count is tested first: with 200 entries stored the loop ends without a
  // further search, and the index stays within the table.
  do {
    d.entries[d.count++] = dir_entry(found);
    step(p);
  } while (d.count < kDirEntries && dos.find_next(&found));
  p.link.critical_error = 0;
  if (d.count == 0)
    return search_failed(p, 1, " ERROR DURING DIRECTORY FUNCTION ------ MAY BE CAUSED BY A DISK MEDIA ERROR", true);
  return 0;
}

void draw_frame(Program& p, const std::string& spec, const DirListing& d) {
  clear_upper_area(p);
  const AttrSet& h = p.disp.heading;
  fill_cells(p, 2, 1, 80, h.fg, h.bg, h.bright, h.blink, ' ');
  std::string shown = "DIR: " + spec.substr(0, spec.find_first_of("? "));
  write_text(p, 2, 1, h, shown.c_str());
  write_text(p, 2, 62, h, (free_space_figure(d.free_bytes) + " BYTE FREE").c_str());
  write_text(p, 9, 1, h, "* CTRL Q/HOME  * CTRL Z/END * CTRL W/PAGEUP * CTRL X/PAGEDN * <ESC> RETRN MENU *");
}

void draw_page(Program& p, const DirListing& d) {
  int first = d.page * kDirPerPage;
  // The second test ends a short last page: 30 entries make page 2 the last, which starts at entry
  // 24 and draws 6.
  for (int k = 0; k < kDirPerPage && first + k < d.count; ++k) {
    std::string text = entry_text(d.entries[d.order[first + k]]);
    bool left = k % 2 == 0;
    if (left) text += " |";
    // Entries run across, then down: k = 0 goes to row 3 column 1, k = 1 to row 3 column 42, k =
    // 11 to row 8 column 42. The left text is 38 characters plus 2 for the divider, so it ends at
    // column 40.
    write_text(p, 3 + k / 2, left ? 1 : 42, p.disp.frame, text.c_str());
    step(p);
  }
}

void new_page(Program& p, DirListing& d, int page) {
  d.page = page;
  clear_upper_area(p);
  draw_page(p, d);
}

// F3 in the listing: the load prompt and the pix-file load.
void load_key(Program& p) {
  // load_delete_prompt picks its form by this flag, so it is set before the call.
  p.files.delete_mode = false;
  if (load_delete_prompt(p) == 0) pix_file_load(p);
  else refusal_tone(p);
}

void delete_key(Program& p) {
  p.files.delete_mode = true;
  delete_file(p);
  p.files.delete_mode = false;
}

}  // namespace

int directory_display(Program& p) {
  p.link.critical_error = 0;
  auto d = std::make_unique<DirListing>();
  // sort_listing rearranges these numbers but does not create them, so they must start as 0, 1, 2
  // and so on; left at zero, every place would show entry 0.
  for (int i = 0; i < kDirEntries; ++i) d->order[i] = i;
  clear_upper_area(p);
  hide_cursor(p);

  std::string typed = resolved_spec(p.files.path_field);
  step(p);
  // The filespec stands on row 3 as typed while it is searched for.
  write_text(p, 3, 1, p.disp.frame, typed.c_str());
  std::string spec = search_spec(p.files.path_field);
  if (int failed = read_listing(p, spec, *d)) return failed;
  sort_listing(*d);
  // Departure: the free space is that of the folder listed, also when the
  // path names no drive (the first character of such a path is no drive
  // letter).
  d->free_bytes = p.pf.dos.free_space_of(spec);
  p.link.critical_error = 0;
  draw_frame(p, spec, *d);
  draw_page(p, *d);

  for (;;) {
    KeyPress k = key_wait_at(p, 26, 82);
    wait_dos_idle(p);
    flush_keys(p);
    // An extended key gives 0 here, so its character byte can not be taken for one of the control
    // codes below.
    uint8_t c = k.extended ? 0 : k.ch;
    if (k.is_ext(scan::kHome) || c == kCtrlQ) {
      new_page(p, *d, 0);
    } else if (k.is_ext(scan::kEnd) || c == kCtrlZ) {
      new_page(p, *d, d->last_page());
    } else if (k.is_ext(scan::kPgUp) || c == kCtrlW) {
      if (d->page == 0) refusal_tone(p);
      else new_page(p, *d, d->page - 1);
    } else if (k.is_ext(scan::kPgDn) || c == kCtrlX) {
      if (d->page == d->last_page()) refusal_tone(p);
      else new_page(p, *d, d->page + 1);
    } else if (k.is_ext(scan::kF3)) {
      load_key(p);
    } else if (k.is_ext(kCtrlF6)) {
      delete_key(p);
    } else if (c == kEsc) {
      cursor_normal(p);
      return 0;
    }
  }
}

void directory_path_prompt(Program& p) {
  FilesState& f = p.files;
  // Goes round again only after a failed listing; the field is emptied and preset anew, so a
  // mistyped path is not carried over.
  for (;;) {
    clear_upper_area(p);
    write_text(p, 2, 1, p.disp.heading, cp("                       ═════ DISPLAY DIRECTORY MODE ════                        "));
    write_text(p, 9, 1, p.disp.heading, cp("════════════════════════ PRESS <ESC> TO RETURN TO MENU ═════════════════════════"));
    std::memset(f.path_field, 0, kFileField);
    const char* preset = p.cfg.text.directory_path;
    // Read as signed, a first byte of 0x80 or more is negative and counts as no preset, like a
    // blank or an empty setting.
    if (static_cast<signed char>(preset[0]) > 32) std::snprintf(f.path_field, kFileField, "%s", preset);
    char row[96];
    // The label is 23 characters long and starts at column 4, which puts the field at column 27,
    // where line_input edits it.
    std::snprintf(row, sizeof row, "INPUT DIRECTORY PATH:  %s", f.path_field);
    write_text(p, 5, 4, p.disp.frame, row);
    write_text(p, 7, 7, p.disp.frame, "TO USE OTHER THAN DEFAULT PATH - JUST BACKSPACE AND ENTER NEW PATH");
    int result = line_input(p, f.path_field, 27, 5, 48);
    cursor_normal(p);
    if (result == 27 || !f.path_field[0]) break;
    if (directory_display(p) != kAgain) break;
  }
  p.link.critical_error = 0;
}

}  // namespace zt
