// The row-17 dialogues of the disk commands: the file prompt with its
// overwrite question, the create step, and the notices over the alarm bar.
#include "files/file_prompt.h"

#include <cstdio>
#include <cstring>

#include "console/input.h"
#include "console/screen.h"
#include "files/file_fields.h"
#include "frame/program.h"
#include "frame/typing.h"
#include "link/dosio.h"
#include "link/timers.h"

namespace zt {

namespace {

constexpr int kRow = 17;

const char* const kAutoSaveNotice =
    " ╠═════╣   ALREADY IN ═══ AUTO SAVE MODE ═══ PRESS ANY KEY TO CONTINUE  ╠═════╣ ";
const char* const kOverwrite = " FILE ALREADY EXISTS  ---  OVERWRITE FILE?  (Y/N) ";

}  // namespace

// Relies on an earlier save_row(p, 4, kRow): the 4 form keeps the row, the 1 form used here puts
// it back.
void end_dialogue(Program& p) {
  save_row(p, 1, kRow);
  cursor_normal(p);
  put_entry_cursor(p);
}

// The bar is drawn first and the text covers just its own cells, so the blinking blocks stay
// visible on both sides of it.
void alarm_text(Program& p, int col, const char* text) {
  fill_cells(p, kRow, 1, 80, 4, 0, 0, 1, 0xDB);
  write_text(p, kRow, col, 7, 4, 1, 0, text);
}

void alarm_notice(Program& p, int col, const char* text, bool quiet) {
  alarm_text(p, col, text);
  refusal_tone(p);
  if (quiet) read_key(p);
  else key_wait(p);
  end_dialogue(p);
}

void autosave_notice(Program& p) { row17_notice(p, cp(kAutoSaveNotice), 7, 4, 1, true); }

bool ask_file(Program& p, char* field, const char* label, const char* preset) {
  std::memset(field, 0, kFileField);
  if (static_cast<signed char>(preset[0]) > 32) std::snprintf(field, kFileField, "%s", preset);
  char row[81];
  // Padding to 80 characters wipes whatever stood on the row, so the label must be written before
  // the field, which lies within its blanks.
  std::snprintf(row, sizeof row, "%-80s", label);
  write_text(p, kRow, 1, p.disp.frame, row);
  write_text(p, kRow, kFieldColumn, p.disp.frame, field);
  if (line_input(p, field, kFieldColumn, kRow, kFieldLimit) == 27) return false;
  // A bare drive ("A:") names no file.
  return field[0] && !(field[1] == ':' && field[2] == 0);
}

int file_prompt(Program& p, FileForm form) {
  FilesState& f = p.files;
  p.link.critical_error = 0;
  // Must come before ask_file, which draws over the row.
  save_row(p, 4, kRow);
  bool save = form == FileForm::kSave;
  if (!ask_file(p, f.save_field, save ? "BUFFER TO DISK FILESPEC:" : "AUTO_SAVE DISK FILESPEC:",
                save ? p.cfg.text.recv_save_path : p.cfg.text.autosave_path)) {
    std::memset(f.save_field, 0, kFileField);
    end_dialogue(p);
    return 1;
  }
  FindData found;
  p.link.critical_error = 0;
  if (!p.pf.dos.find_first(f.save_field, 0, &found)) {
    end_dialogue(p);
    return 0;  // a new file
  }
  // Stays 0 after a critical error, so that case ends like an N: the field is emptied and 1 is
  // returned.
  int answer = 0;
  if (p.link.critical_error) {
    p.link.critical_error = 0;
    alarm_notice(p, 9, kError1);
  } else {
    alarm_text(p, 15, kOverwrite);
    error_tone(p);
    // The question is 50 characters long from column 15, so column 64 is its closing blank, just
    // after (Y/N).
    answer = yes_no(p, kRow, 64);
  }
  if (!answer) std::memset(f.save_field, 0, kFileField);
  end_dialogue(p);
  return answer ? 0 : 1;
}

// Does not ask before it truncates an existing file; that question belongs to file_prompt, which
// has to run first. Its saved copy of row 17 is also what the notices here restore.
int create_step(Program& p) {
  FilesState& f = p.files;
  p.link.critical_error = 0;
  f.save_handle = p.pf.dos.create(f.save_field);
  // A handle of zero or more is an open file; a negative one means that the create failed, and the
  // critical error flag then chooses the notice.
  if (f.save_handle >= 0) return 0;
  if (p.link.critical_error) {
    p.link.critical_error = 0;
    alarm_notice(p, 9, kError2);
  } else {
    alarm_notice(p, 12, kCannotOpen);
  }
  // The save field also serves as the open auto-save file's name, so a name that could not be
  // created is not left in it.
  std::memset(f.save_field, 0, kFileField);
  end_dialogue(p);
  return 1;
}

}  // namespace zt
