#pragma once
// The typing keys: text appended to the current text-entry context (the type
// buffer, the break buffer or a message port) with automatic line breaks,
// the marks, line ends, Backspace, Ctrl-Y, and the call list in message
// port 1 (Alt-A, Alt-R, Alt-C).
//
// What the keys keep in the context's TypeText, for the sending side:
// - text[0..count) is the typed text, lines ended by CR LF (an auto-break
//   "-" stays in the text before its CR LF);
// - line is the current line from 1, column the next column from 1;
// - the three line tables are indexed by line number (entry 0 unused):
//   line_start[n] the offset where line n starts (line_start[1] is 0),
//   line_words[n] the word ends (stored spaces, Ctrl-D/F/G and port marks)
//   typed on line n, line_end_col[n] the column at which line n ended;
// - pending_words counts every stored space and Ctrl-D/F/G/port mark,
//   pending_lines every CR LF, both not yet sent; end_mark is set by Ctrl-E;
//   open_file_marks counts the Ctrl-F marks in the text.
// Sending from the front keeps these by lowering every line_start by one per
// removed character and, for a removed LF, shifting the tables down by one
// entry and lowering line.
#include <cstdint>

namespace zt {

struct Program;
struct TypeText;

// Mark bytes as stored in the typed text.
constexpr uint8_t kMarkDateTime = 4;   // Ctrl-D
constexpr uint8_t kMarkEnd = 5;        // Ctrl-E, Shift-F4
constexpr uint8_t kMarkFile = 6;       // Ctrl-F
constexpr uint8_t kMarkBell = 7;       // Ctrl-G
constexpr uint8_t kMarkPort0 = 0xF0;   // Alt-0..Alt-9: 0xF0..0xF9

// Appends a printable key (32-126), a mark (4-7) or a port mark.
void typing_append(Program& p, uint8_t key);
// Enter (13) or Ctrl-J (10): ends the line with CR LF.
void typing_line_end(Program& p, uint8_t key);
// Backspace and Del.
void typing_backspace(Program& p);
// Ctrl-Y.
void typing_delete_line(Program& p);
// Alt-A, Alt-R, Alt-C.
void call_list_add(Program& p);
void call_list_remove(Program& p);
void call_list_clear(Program& p);
// Shows count, line and column on the context's status row and puts the
// cursor back.
void show_entry_status(Program& p);
// Puts the cursor at the text-entry context's cursor (its cursor row and
// column).
void put_entry_cursor(Program& p);
// Empties the text the type window shows, the type buffer or in break mode
// the break buffer (count, line, column, tables, marks), and the return
// request.
void clear_type_buffer(Program& p);
// Empties a text and its line tables (count 0, line 1, column 1, no
// pending words or lines, no marks).
void reset_type_text(TypeText& t);
// Returns the screen character a stored byte shows as in the typed text
// (marks as their glyphs, port marks as their digit); sets *marker when it
// is shown in the marker set.
uint8_t typed_glyph(uint8_t b, bool* marker);

}  // namespace zt
