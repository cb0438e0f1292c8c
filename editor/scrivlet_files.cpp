// The editor's disk work: the location dialogue, the move to the pix
// file's drive and directory, the save with its backup copy, the read-in at
// the cursor and the block save. The drive and directory changes, the
// backup's delete and the rename go straight to the DOS services; no
// command line is ever built, so no file name can run as a command. A
// filespec without a drive letter is taken relative to the current
// directory.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/input.h"
#include "console/screen.h"
#include "editor/load_menu.h"
#include "editor/scrivlet_block.h"
#include "editor/scrivlet_ops.h"
#include "editor/scrivlet_screen.h"
#include "files/file_fields.h"
#include "frame/program.h"
#include "frame/status.h"
#include "link/dosio.h"
#include "link/timers.h"
#include "view/menu_area.h"

namespace zt {

namespace {

constexpr int kSpecColumn = 27, kSpecRow = 5, kSpecLimit = 52;

const char* const kDoubleLine = "════════════════════════════════════════════════════════════════════════════════";
const char* const kOtherPath = "TO USE OTHER THAN DEFAULT PATH - JUST BACKSPACE AND ENTER NEW PATH";
const char* const kExists = " FILE ALREADY EXISTS  ---  OVERWRITE FILE?  (Y/N) ";
const char* const kDiskError = "       ERROR ENCOUNTERED DURING DISK ACCESS --- PRESS ANY KEY TO CONTINUE       ";
const char* const kProceed = "ERROR ENCOUNTERED WHILE TRYING TO CREATE BACKUP COPY -:- PROCEED ANYWAY? (Y/N)";

// Returns what follows the last backslash, slash or colon.
std::string name_part(const std::string& spec) {
  size_t cut = spec.find_last_of("\\/:");
  return cut == std::string::npos ? spec : spec.substr(cut + 1);
}

// Returns the filespec up to and including its last backslash, slash
// or colon (empty when it has none).
std::string directory_part(const std::string& spec) {
  size_t cut = spec.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : spec.substr(0, cut + 1);
}

// Returns the directory part without its trailing separators, as the pix
// directory is kept.
std::string directory_of(const std::string& spec) {
  std::string d = directory_part(spec);
  while (!d.empty() && (d.back() == '\\' || d.back() == '/')) d.pop_back();
  return d;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Departure: the backup's name is the file name up to its first full stop,
// not the whole path's: a full stop in a directory name would otherwise
// cut the path there.
std::string backup_name(const std::string& path) {
  std::string name = name_part(path);
  return upper(name.substr(0, name.find('.'))) + ".BAK";
}

// Departure: a file saved over keeps its host name's case, and only a new
// name is upper-cased (as DOS makes names), in both saves. The pix save's
// backup moves the old file away before the new one is made, and the pix
// path holds the name as DOS shows it ("CAT.TXT" for the host's
// cat.txt), so the new file came out as CAT.TXT beside the backup; the
// block save made a new name in the case it was typed.
//
// Returns the filespec with its file name as the save is to make it: the
// host's name of the file it finds, else the name upper-cased.
std::string save_spec(Program& p, const std::string& spec) {
  std::string name = name_part(spec);
  if (name.find_first_of("?*") != std::string::npos) return spec;
  FindData found;
  p.link.critical_error = 0;
  bool exists = p.pf.dos.find_first(spec, 0, &found) && !p.link.critical_error;
  p.link.critical_error = 0;
  return directory_part(spec) + (exists ? found.name : upper(name));
}

// The pix path's file name as the save is to make it, where it fits.
void name_pix_path(Program& p) {
  std::string spec = save_spec(p, p.pix_file.path);
  if (spec.size() < sizeof p.pix_file.path) std::snprintf(p.pix_file.path, sizeof p.pix_file.path, "%s", spec.c_str());
}

// Row 6 cleared in the frame colours, then a text there in bright white on
// black with the error tone.
void row6_text(Program& p, int col, const char* text) {
  const AttrSet& f = p.disp.frame;
  clear_range(p, 6, 1, 6, 80, f.fg, f.bg, f.bright, ' ');
  write_text(p, 6, col, 7, 0, 1, 0, text);
  error_tone(p);
}

// The file field of the editor's dialogues: row 5 shows it after its label,
// the line input edits it from column 27. Returns false on Esc.
bool ask_spec(Program& p, char* field) {
  char line[96];
  std::snprintf(line, sizeof line, "INPUT COMPLETE FILESPEC: %s", field);
  write_text(p, kSpecRow, 2, p.disp.frame, line);
  return line_input(p, field, kSpecColumn, kSpecRow, kSpecLimit) == 0;
}

// A drive and directory made current, as a directory part names them: the
// drive only when the part starts with a letter and a colon, the directory
// without its trailing backslashes ("X:" alone is that drive's root, a
// lone backslash the current drive's); an empty part changes nothing. On
// failure the drive is set back. Returns whether both changes went through.
bool enter_place(Program& p, const std::string& part, char (&drive)[3], char (&dir)[67]) {
  std::string d = part;
  while (!d.empty() && (d.back() == '\\' || d.back() == '/')) d.pop_back();
  if (d.empty() && !part.empty()) d = "\\";
  else if (d.size() == 2 && d[1] == ':') d += '\\';
  bool lettered = part.size() >= 2 && part[1] == ':' && std::isalpha(static_cast<unsigned char>(part[0]));
  std::snprintf(drive, sizeof drive, "%s", lettered ? part.substr(0, 2).c_str() : "");
  std::snprintf(dir, sizeof dir, "%s", d.c_str());

  Dos& dos = p.pf.dos;
  int before = dos.current_drive();
  p.link.critical_error = 0;
  bool ok = !lettered || dos.set_drive(std::toupper(static_cast<unsigned char>(part[0])) - 'A');
  if (ok && !d.empty()) ok = dos.change_directory(d);
  if (p.link.critical_error) ok = false;
  p.link.critical_error = 0;
  if (!ok) dos.set_drive(before);
  return ok;
}

// Departure: once the editor has gone to the pix file's place, the pix
// directory and path are held as the current drive and directory (the form
// typed only when that does not fit the field), so that a place typed
// relative to one directory stays the same place from any other.
//
// Sets the pix directory and path for the file `name` in the current directory.
void hold_place(Program& p, const std::string& name, const std::string& typed_dir, const std::string& typed_path) {
  std::string dir = p.pf.dos.current_path();
  std::string path = dir + (dir.back() == '\\' ? "" : "\\") + name;
  bool fits = path.size() < sizeof p.pix_file.path;
  std::snprintf(p.pix_file.dir, sizeof p.pix_file.dir, "%s", fits ? dir.c_str() : typed_dir.c_str());
  std::snprintf(p.pix_file.path, sizeof p.pix_file.path, "%s", fits ? path.c_str() : typed_path.c_str());
}

// The location dialogue's page over rows 3 to 8 as they are (a notice on
// row 6 stays while the place is asked again).
void location_page(Program& p) {
  if (p.in.in_editor)
    menu_heading(p, "               ═════ SAVE XMIT (PIX) BUFFER TO NEW LOCATION ═════               ", kDoubleLine);
  else
    menu_heading(p, "                   ═════ TRANSMIT (PIX) BUFFER EDIT MODE ═════                  ",
                 "════════════════════════ PRESS <ESC> TO RETURN TO RECEIVE ══════════════════════");
  const AttrSet& f = p.disp.frame;
  write_text(p, 3, 1, f, " THE FOLLOWING FILESPEC (DRIVE:\\PATH\\FILENAME)  WILL BE USED TO SAVE PIX BUFFER ");
  write_text(p, 7, 7, f, kOtherPath);
  fill_cells(p, 25, 1, 80, 0, 7, 0, 0, ' ');
}

// The read-in and block-save page: its title, a double line under it.
void file_page(Program& p, const char* title) {
  menu_page(p, title, kDoubleLine);
  write_text(p, 3, 1, p.disp.frame, "          ENTER FULL FILESPEC (DRIVE:\\PATH\\FILENAME) IN INPUT BELOW           ");
}

// Departure: with no command processor in between, the question comes when
// the delete or the rename itself fails (the command processor's own
// failures went unseen, and the old file was then written over without a
// backup); its erasure takes the whole question, and N leaves the screen
// to the message box and the redraw that follow.
//
// Asks whether to go on after the backup's delete or rename failed; N
// abandons the backup. The wait stores received text.
bool proceed_anyway(Program& p) {
  write_text(p, 6, 2, 7, 0, 1, 0, kProceed);
  error_tone(p);
  bool yes = wait_for_yes(p, true);
  fill_cells(p, 6, 2, static_cast<int>(std::strlen(kProceed)), 7, 0, 0, 0, ' ');
  return yes;
}

// The backup copy: file B (the file-name part of `to`) deleted when there
// is one, then file A renamed to B, both in the current directory. Returns
// false when the operator abandoned it after a failure.
bool backup_copy(Program& p, const std::string& from, const std::string& to) {
  Dos& dos = p.pf.dos;
  std::string a = name_part(from), b = name_part(to);
  FindData f;
  p.link.critical_error = 0;
  bool exists = dos.find_first(b, 0, &f);
  p.link.critical_error = 0;
  if (exists && !dos.remove(b) && !proceed_anyway(p)) return false;
  p.link.critical_error = 0;
  bool renamed = dos.rename(a, b);
  p.link.critical_error = 0;
  return renamed || proceed_anyway(p);
}

// Writes n bytes; returns whether all went.
bool write_all(Dos& dos, int handle, const uint8_t* bytes, int n) { return n == 0 || dos.write(handle, bytes, n) == n; }

// Departure: a failed create keeps the pix path, so that the backup can
// still get the file's name back and the location dialogue offers the
// same place. A close that fails (the host reports a late write error
// there) fails the save as a short write does.
//
// Writes the split text (head, then tail) to the pix path. Returns false
// after the create's notice, or on a short write or a failed close.
bool write_pix_file(Program& p) {
  const ScrivletText& t = p.ed.text;
  Dos& dos = p.pf.dos;
  p.link.critical_error = 0;
  int handle = dos.create(p.pix_file.path);
  if (handle < 0) {
    bool critical = p.link.critical_error != 0;
    p.link.critical_error = 0;
    row6_text(p, 13, critical ? " ERROR #1: ACCESSING DISK --- PRESS ANY KEY TO CONTINUE " : kCannotOpen);
    cursor_normal(p);
    key_wait_unseen(p);
    return false;
  }
  bool ok = write_all(dos, handle, t.s, t.head) && write_all(dos, handle, t.s + t.tail, kEdCapacity - t.tail);
  // Departure: the file is flushed to the disk (DOS's commit file) before
  // the save counts as done; a failed flush fails it as a short write does.
  ok = ok && !p.link.critical_error && dos.commit(handle);
  ok = dos.close(handle) && ok && !p.link.critical_error;
  p.link.critical_error = 0;
  return ok;
}

// The window drawn again from the model (between a split and the next,
// the text is rebuilt first).
void redraw_window(Program& p) {
  p.ed.text.window_dirty = true;
  refresh_editor_screen(p);
}

// The cursor row's paint taken off while a dialogue stands over the window.
void unpaint_cursor_row(Program& p) { set_attributes(p, p.ed.text.cursor + 2, 1, 80, 7, 0, 0, 0); }

}  // namespace

bool enter_pix_directory(Program& p, char (&drive)[3], char (&dir)[67]) {
  // Every load of a file sets the pix path; the pix name may hold only the
  // first 12 characters of a longer name chosen in the location dialogue.
  std::string path = p.pix_file.path;
  if (!enter_place(p, directory_part(path), drive, dir)) return false;
  hold_place(p, name_part(path), directory_of(path), path);
  return true;
}

bool location_dialog(Program& p) {
  char* field = p.ed.location;
  std::memset(field, 0, sizeof p.ed.location);
  if (p.in.in_editor) {
    // Departure: no backslash is put before the name when the directory is
    // empty or ends in a colon, so that a relative place stays where it is.
    if (p.pix_file.path[0]) {
      std::string dir = p.pix_file.dir;
      bool sep = !dir.empty() && dir.back() != '\\' && dir.back() != ':';
      std::string preset = upper(dir + (sep ? "\\" : "") + name_part(p.pix_file.path));
      std::snprintf(field, kSpecLimit + 1, "%.*s", kSpecLimit, preset.c_str());
    }
  } else if (static_cast<signed char>(p.cfg.text.recv_save_path[0]) > 32) {
    std::snprintf(field, kSpecLimit + 1, "%.*s", kSpecLimit, p.cfg.text.recv_save_path);
  }
  clear_upper_area(p);
  for (;;) {
    location_page(p);
    if (!ask_spec(p, field)) return false;
    std::string spec = field;
    if (spec.find_first_of("?*") != std::string::npos) {
      row6_text(p, 9, " WILDCARDS ARE NOT ALLOWED HERE --- PRESS ANY KEY TO CONTINUE ");
      key_wait(p);
      return false;
    }
    // Departure: a filespec without a file name ("SUB\", "C:")
    // cancels, as the file prompts do for a bare drive: the pix buffer
    // would be left without a name, which says that it is empty.
    if (name_part(spec).empty()) return false;
    FindData found;
    Existence e = existence_test(p, field, true, &found);
    if (e == Existence::kFailed) return false;
    if (e == Existence::kFound) {
      row6_text(p, 15, kExists);
      if (!yes_no(p, 26, 82)) return false;
    }
    char drive[3], dir[67];
    if (!enter_place(p, directory_part(spec), drive, dir)) {
      row6_text(p, 10, " DRIVE LETTER OR PATH DOES NOT EXIST -:- INPUT NEW FILESPEC ");
      continue;
    }
    std::string name = name_part(spec);
    std::snprintf(p.pix.name, sizeof p.pix.name, "%s", name.c_str());
    hold_place(p, name, directory_of(spec), spec);
    return true;
  }
}

void save_key(Program& p) {
  ScrivletText& t = p.ed.text;
  show_message_box(p);
  editor_box_text(p, 12, 33, "  SAVING FILE  ");
  t.split();
  name_pix_path(p);  // before the backup moves the old file away
  std::string path = p.pix_file.path;
  if (p.ed.backup == 2 && !backup_copy(p, path, backup_name(path))) {
    show_message_box(p, 20, "ERROR DETECTED DURING RE-NAME BACKUP FILE", 20,
                     "PRESS ANY KEY - TO RETURN TO EDIT PROGRAM");
    error_tone(p);
    key_wait_unseen(p);
    t.rebuild();
    draw_editor_screen(p);
    return;
  }
  while (!write_pix_file(p)) {
    t.rebuild();
    redraw_window(p);
    show_message_box(p, 15, "ERROR SAVING NEW FILE -OR- PROSSIBLE DISK FULL ERROR", 13,
                     "YOU MUST ENTER NEW FILESPEC -- PRESS ANY KEY TO CONTINUE");
    error_tone(p);
    read_key(p);
    show_working_box(p);
    // The old file, kept as the backup, gets its name back (the new file
    // begun under that name is deleted first).
    if (p.ed.backup == 2) backup_copy(p, backup_name(path), path);
    redraw_window(p);
    bool chosen = location_dialog(p);
    draw_editor_screen(p);
    if (!chosen) return;
    show_working_box(p);
    t.split();
    name_pix_path(p);
    path = p.pix_file.path;
  }
  p.ed.backup = 2;
  t.rebuild();
  draw_editor_screen(p);
}

void read_in_key(Program& p) {
  ScrivletText& t = p.ed.text;
  unpaint_cursor_row(p);
  char* field = p.ed.readin;
  std::memset(field, 0, sizeof p.ed.readin);
  for (;;) {
    file_page(p, "════════════════════════ READ-IN DISKFILE AT CURSOR MODE ═══════════════════════");
    if (!ask_spec(p, field)) break;
    FindData found;
    if (existence_test(p, field, false, &found) != Existence::kFound) continue;
    if (static_cast<int64_t>(found.size) > t.free() - kEdInsertSpare) {
      editor_notice(p, 17, " FILE SELECTED IS LARGER THAN FREE BUFFER SPACE", false);
      break;
    }
    Dos& dos = p.pf.dos;
    std::string path = with_file_name(field, found.short_name);
    int got = read_in(t, [&](uint8_t* gap, int room) {
      p.link.critical_error = 0;
      int handle = dos.open(path, kOpenRead);
      int n = -1;
      if (handle >= 0) {
        n = dos.read(handle, gap, room);
        dos.close(handle);
      }
      if (p.link.critical_error) n = -1;
      p.link.critical_error = 0;
      return n;
    });
    if (got < 0) {
      write_text(p, 6, 1, p.disp.frame, kDiskError);
      read_key(p);
    }
    break;
  }
  std::memset(field, 0, sizeof p.ed.readin);
  t.window_dirty = true;
}

void save_block_key(Program& p) {
  ScrivletText& t = p.ed.text;
  if (!block_allowed(p, true)) return;
  unpaint_cursor_row(p);
  t.split();
  StoredBlock b = stored_block(t);
  char* field = p.ed.readin;
  std::memset(field, 0, sizeof p.ed.readin);
  for (;;) {
    file_page(p, "════════════════════════ SAVE CONTENTS OF CURRENT BLOCK ════════════════════════");
    if (!ask_spec(p, field)) break;
    FindData found;
    Existence e = existence_test(p, field, true, &found);
    if (e == Existence::kFailed) continue;
    if (e == Existence::kFound) {
      row6_text(p, 15, kExists);
      if (!yes_no(p, 26, 82)) continue;
    }
    Dos& dos = p.pf.dos;
    p.link.critical_error = 0;
    int handle = dos.create(save_spec(p, field));
    bool ok = handle >= 0 && write_all(dos, handle, t.s + b.begin, b.length());
    ok = ok && !p.link.critical_error && dos.commit(handle);  // Departure: flushed, as the pix save is
    if (handle >= 0) ok = dos.close(handle) && ok;
    ok = ok && !p.link.critical_error;
    p.link.critical_error = 0;
    if (!ok) {
      write_text(p, 6, 1, p.disp.frame, kDiskError);
      read_key(p);
    }
    break;
  }
  std::memset(field, 0, sizeof p.ed.readin);
  t.rebuild();
}

}  // namespace zt
