#pragma once
// The editor's screen: the title line (row 1), the 22 window rows (2 to 23)
// with the cursor row's paint, the status line (24) and the key line of
// edit or block mode (25), the row-25 messages, the message box and the
// help box. After each key the screen follows the text model: the scrolls
// it noted, the row records it marked, the status fields that changed.
namespace zt {

struct Program;

// Draws the title line with the file name, the status line with every
// field, the key line of the current mode and the whole window.
void draw_editor_screen(Program& p);
void draw_editor_title(Program& p);
// Draws the key line of the current mode (with its SET/CLR fields in
// block mode).
void draw_editor_key_line(Program& p);
// Brings the screen up to date with the model and puts the cursor at the
// cursor's place in the shape of the insert flag.
void refresh_editor_screen(Program& p);
// Shows " INPUT FIELD IS FULL " or "  PIX BUFFER IS FULL " at row 25,
// column 30 until the next key.
void show_editor_message(Program& p, const char* text);
// Draws the empty message box (rows 9 to 15, column 9) and hides the
// cursor; editor_box_text() writes a text in it.
void show_message_box(Program& p);
void editor_box_text(Program& p, int row, int col, const char* text);
// The message box with a message on row 11 and a prompt on row 13.
void show_message_box(Program& p, int message_col, const char* message, int prompt_col, const char* prompt);
// The message box with one text at row 12, column 33 or 35 ("  WORKING  ").
void show_working_box(Program& p);
// F1: the help box until any key (read without a receive step); then the
// window is drawn again.
void editor_help(Program& p);
// Hides the cursor (row 26, column 82).
void hide_editor_cursor(Program& p);

}  // namespace zt
