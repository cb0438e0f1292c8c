#pragma once
// The disk dialogues on row 17 that the disk commands share: the file
// prompt (save and auto-save forms) with its overwrite question, the
// create step, the load/delete prompt, the pix-file load, the delete with
// its question, the alarm-bar notice and the already-in-auto-save notice.
//
// Row 17 is saved when a dialogue starts and restored when it ends; every
// wait runs the clock update and the terminal receive step (except the
// pix-file load's notices, which only poll the keyboard).
namespace zt {

struct Program;

enum class FileForm { kSave, kAutoSave };

// Asks for a file in p.files.save_field ("BUFFER TO DISK FILESPEC:" or
// "AUTO_SAVE DISK FILESPEC:", preset from the receive save or auto-save
// path setting) and asks before an existing file is overwritten. Returns
// 0 to go ahead with the file in the save field, 1 when cancelled (Esc,
// an empty field, a bare drive, N to the overwrite question, a critical
// error in the search; the field is then empty). Row 17 is restored.
int file_prompt(Program& p, FileForm form);

// Creates (or truncates) the file named by the save field. Returns 0 with
// p.files.save_handle open; 1 after the ERROR #2 or FILE CAN NOT BE OPENED
// notice, with the save field emptied and row 17 restored.
int create_step(Program& p);

// Asks for a file in p.files.load_field: the load form ("LOAD
// XBUFF-PIX-FILESPEC:", pix load path preset) or, with
// p.files.delete_mode set, the delete form ("INPT FILESPEC TO DELETE:",
// delete path preset). Returns 0 when a file matches (its match in
// p.files.found; in the delete form row 17 stays saved for the question),
// 1 when cancelled or not found (after the FILE NOT FOUND or ERROR #1
// notice; the field is emptied, row 17 restored).
int load_delete_prompt(Program& p);

// After load_delete_prompt found a file: reads its match into the pix
// buffer (at most 65,500 bytes) and names it on the title line, or shows
// why it could not (the pix buffer then is unchanged). Empties the load
// field and restores row 17.
void pix_file_load(Program& p);

// Ctrl-F6: the delete form of the load/delete prompt, then "ARE YOU SURE
// YOU WANT TO DELETE THIS FILE? (Y/N)"; Y deletes the file as typed. The
// caller sets p.files.delete_mode before and clears it after.
void delete_file(Program& p);

// Fills row 17 with the alarm bar (blinking red full blocks) and writes
// the text over it at col in bright white on red.
void alarm_text(Program& p, int col, const char* text);
// An alarm-bar notice: the alarm text, the refusal tone, a key wait (quiet:
// polling only the keyboard), then row 17 restored from the dialogue's
// save, the normal cursor shape and the cursor back at the text-entry
// cursor. A caller that has not saved row 17 saves it first
// (save_row(p, 4, 17)).
void alarm_notice(Program& p, int col, const char* text, bool quiet = false);

// " ╠═════╣   ALREADY IN ═══ AUTO SAVE MODE ═══ PRESS ANY KEY TO CONTINUE  ╠═════╣ "
// on row 17 (saved and restored), with the error tone and a key wait.
void autosave_notice(Program& p);

}  // namespace zt
