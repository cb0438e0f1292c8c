#pragma once
// The editor keys that show a box or a dialogue: block delete, copy,
// undelete and save, the read-in at the cursor and the save with its
// backup; and the location dialogue and the move to the pix file's drive
// and directory that entering the editor uses. Each leaves the window to be
// drawn again.
namespace zt {

struct Program;

constexpr const char* kPressForProgram = "PRESS ANY KEY TO RETURN TO PROGRAM";

void delete_block_key(Program& p);   // Ctrl-D in block mode
void copy_block_key(Program& p);     // Ctrl-O in block mode
void restore_block_key(Program& p);  // Alt-R in block mode
void save_block_key(Program& p);     // F4 in block mode
void read_in_key(Program& p);        // F3 in edit mode
void save_key(Program& p);           // F4 in edit mode

// Returns whether a block operation may go on: both markers set (when
// markers_needed) and the cursor outside the block; otherwise its message
// box has been shown.
bool block_allowed(Program& p, bool markers_needed);
// The message box with a message at row 11, column col and "PRESS ANY
// KEY TO RETURN TO PROGRAM" below it, the refusal tone and a key (stored
// received text meanwhile only when `receiving`).
void editor_notice(Program& p, int col, const char* text, bool receiving);
// Waits for Y or N (either case; other keys are ignored), storing received
// text meanwhile only when `receiving`. Returns true for Y.
bool wait_for_yes(Program& p, bool receiving);

// Asks where the pix buffer is to be saved (the editor's titles and preset
// while p.in.in_editor is set, the terminal's otherwise). Returns true when
// a place was chosen: the pix name, directory and path are then set and the
// current drive and directory are the new place's.
bool location_dialog(Program& p);

// Makes the pix file's drive and directory current. Returns false when
// either change fails, with the drive and the directory tried in *drive
// and *dir.
bool enter_pix_directory(Program& p, char (&drive)[3], char (&dir)[67]);

}  // namespace zt
