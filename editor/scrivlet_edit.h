#pragma once
// What the editor's keys do to the text model: typing in insert and
// overwrite mode, the four kinds of new line, deleting and joining, the
// undo line, the cursor moves and the block markers. The key loop turns the
// results into tones and row-25 messages; nothing here draws.
#include <cstdint>

#include "editor/scrivlet_text.h"

namespace zt {

enum class EdResult {
  kDone,        // done, or nothing to do
  kRefusal,     // the refusal tone (also: a marker was cleared on the way)
  kError,       // the error tone
  kFieldFull,   // the error tone and " INPUT FIELD IS FULL "
  kBufferFull,  // the error tone and "  PIX BUFFER IS FULL "
};

enum class NewLine { kEnter, kCtrlM, kCtrlJ, kCtrlN };

// A printable character at the cursor.
EdResult type_char(ScrivletText& t, uint8_t ch, bool insert);
// Enter (CR LF), Ctrl-M (CR), Ctrl-J (an LF line opened at the cursor row),
// Ctrl-N (a CR LF line opened at the cursor row).
EdResult new_line(ScrivletText& t, NewLine kind, bool insert);
// Backspace and Delete, joining rows at a row's start or end.
EdResult backspace(ScrivletText& t);
EdResult delete_char(ScrivletText& t);
// Ctrl-Y: the cursor row into the undo line. Ctrl-R: the undo line back at
// the cursor row.
EdResult delete_row(ScrivletText& t);
EdResult restore_row(ScrivletText& t);

// The cursor keys; each keeps the line number.
void move_left(ScrivletText& t);
void move_right(ScrivletText& t);
void move_up(ScrivletText& t);
void move_down(ScrivletText& t);
void move_home(ScrivletText& t);
void move_end(ScrivletText& t);
void page_up(ScrivletText& t);
void page_down(ScrivletText& t);
void screen_top(ScrivletText& t);  // Ctrl-Home
void screen_end(ScrivletText& t);  // Ctrl-End
// Moves the cursor after the last character of the row above (scrolling
// at the top of the window). Returns false at the start of the text.
bool step_to_previous_row(ScrivletText& t);

// Ctrl-B (kBeginMark) and Ctrl-E (kEndMark): sets or clears a marker.
EdResult toggle_mark(ScrivletText& t, int m);

}  // namespace zt
