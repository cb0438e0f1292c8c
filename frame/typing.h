#pragma once
// The typing keys: text appended to the current text-entry context (the type
// buffer, the break buffer or a message port) with automatic line breaks,
// the marks, line ends, Backspace, Ctrl-Y, and the call list in message
// port 1 (Alt-A, Alt-R, Alt-C).
#include <cstdint>

namespace zt {

struct Program;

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
// Empties the type buffer (count, line, column, tables, marks, request).
void clear_type_buffer(Program& p);

}  // namespace zt
