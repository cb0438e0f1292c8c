#pragma once
// What the disk dialogues of this folder share among themselves: the
// field's place on row 17, the notices they have in common, and the one
// way a file is asked for.
namespace zt {

struct Program;

constexpr int kFieldColumn = 27;  // the file field on row 17
constexpr int kFieldLimit = 48;

constexpr const char* kError1 = " ERROR #1 TRYING TO ACCESS DISK --- PRESS ANY KEY TO CONTINUE ";
constexpr const char* kError2 = " ERROR #2 TRYING TO ACCESS DISK --- PRESS ANY KEY TO CONTINUE ";
constexpr const char* kCannotOpen = " FILE CAN NOT BE OPENED  ---  PRESS ANY KEY TO CONTINUE ";

// Writes the label (blank-padded to 80 characters) on row 17 and the field
// preset from a setting (used when its first byte, signed, is above a
// blank), and reads the field with the line input. Returns false when the
// operator cancelled: Esc, an empty field or a bare drive ("A:").
bool ask_file(Program& p, char* field, const char* label, const char* preset);

// Ends a dialogue: row 17 restored from its save, the normal cursor shape,
// the cursor back at the text-entry cursor.
void end_dialogue(Program& p);

}  // namespace zt
