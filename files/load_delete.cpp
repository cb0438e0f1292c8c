// The load/delete prompt, the pix-file load that reads its match into the
// pix buffer, and the delete with its question.
#include <cstring>
#include <string>

#include "console/input.h"
#include "console/screen.h"
#include "files/file_fields.h"
#include "files/file_prompt.h"
#include "frame/program.h"
#include "frame/typing.h"
#include "link/dosio.h"
#include "link/timers.h"
#include "transmit/pix.h"

namespace zt {

namespace {

constexpr int kRow = 17;

const char* const kNotFound = " FILE NOT FOUND IN SPECIFIED PATH --- PRESS ANY KEY TO CONTINUE ";
const char* const kError3 = " ERROR #3 TRYING TO ACCESS DISK --- PRESS ANY KEY TO CONTINUE ";
const char* const kDeleteQuestion =
    "                ARE YOU SURE YOU WANT TO DELETE THIS FILE? (Y/N)                ";

void empty_load_field(Program& p) { std::memset(p.files.load_field, 0, kFileField); }

}  // namespace

int load_delete_prompt(Program& p) {
  FilesState& f = p.files;
  p.link.critical_error = 0;
  p.in.edited = false;
  save_row(p, 4, kRow);
  bool del = f.delete_mode;
  if (!ask_file(p, f.load_field, del ? "INPT FILESPEC TO DELETE:" : "LOAD XBUFF-PIX-FILESPEC:",
                del ? p.cfg.text.delete_path : p.cfg.text.pix_load_path)) {
    empty_load_field(p);
    end_dialogue(p);
    return 1;
  }
  p.link.critical_error = 0;
  if (p.pf.dos.find_first(f.load_field, 0, &f.found)) {
    p.link.critical_error = 0;
    if (!del) end_dialogue(p);
    return 0;
  }
  if (p.link.critical_error) {
    p.link.critical_error = 0;
    p.pf.ui.dos_output("\x1bq");
    alarm_notice(p, 9, kError1);
  } else {
    alarm_notice(p, 8, kNotFound);
  }
  empty_load_field(p);
  end_dialogue(p);
  return 1;
}

void pix_file_load(Program& p) {
  FilesState& f = p.files;
  Dos& dos = p.pf.dos;
  // The match under its DOS name (a host name that is no DOS name is
  // reached through its alias).
  std::string path = with_file_name(f.load_field, f.found.short_name);
  p.link.critical_error = 0;
  int handle = dos.open(path, kOpenRead);
  bool critical = p.link.critical_error != 0;
  p.link.critical_error = 0;
  if (handle < 0) {
    alarm_notice(p, critical ? 9 : 12, critical ? kError2 : kCannotOpen, true);
  } else if (critical || !read_into_pix(p, handle)) {
    // Departure: a read that fails is reported as a critical error at the
    // open is; the pix buffer stays as it was.
    p.link.critical_error = 0;
    dos.close(handle);
    alarm_notice(p, 9, kError3, true);
  } else {
    dos.close(handle);
    pix_loaded(p, f.found.short_name);
    // Departure: the pix path and directory are set here, for every caller
    // (the load menu and the directory listing), not by the load menu
    // alone: after a load from the listing the editor would save the text
    // to the path of the file loaded before it.
    set_pix_file(p, path);
  }
  empty_load_field(p);
  end_dialogue(p);
}

void delete_file(Program& p) {
  if (load_delete_prompt(p) != 0) {
    empty_load_field(p);
    return;
  }
  error_tone(p);
  write_text(p, kRow, 1, 7, 4, 1, 0, kDeleteQuestion);
  if (yes_no(p, kRow, 65)) {
    p.link.critical_error = 0;
    p.pf.dos.remove(p.files.load_field);
    p.link.critical_error = 0;
  }
  end_dialogue(p);
  empty_load_field(p);
}

}  // namespace zt
