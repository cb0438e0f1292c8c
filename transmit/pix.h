#pragma once
// The pix buffer's file and fill: loading a file by its name or pattern,
// choosing the fill's lines (F7), finding where the fill begins, and
// sending the whole pix (Shift-F3, a Ctrl-F file, the picture server) or
// the fill (Shift-F7) with the screen and status lines around the sending
// loop.
//
// A pix line is the text up to and including an LF; a CR without an LF
// (an overline) belongs to the line it is in; "~" (a page break) counts
// as ten lines.
#include <string>

namespace zt {

struct Program;

// Loads the first file matching p.pix.load_name into the pix buffer (at
// most 65,500 bytes), names it on the title line and clears the fill.
// Reports nothing. Returns 0 when loaded, 1 when not. The load name is
// emptied, except when the search met a critical error (the flag is then
// left set); a failed load leaves the pix buffer, its length and name as
// they were.
int load_pix_file(Program& p);

// Reads an open file into the pix buffer, at most 65,500 bytes (a longer
// file is cut). Returns false when the read failed or raised a critical
// error; the pix buffer and its length are then unchanged.
bool read_into_pix(Program& p, int handle);
// After a load: names the file in the pix buffer (its 8.3 name), clears
// the fill and shows both on the title line.
void pix_loaded(Program& p, const std::string& name);
// After a file's load: the pix path becomes the path it was read by (the
// pattern's directory part and the name DOS reported), the pix
// directory that path's directory part without trailing backslashes; the
// editor saves the text back there.
void set_pix_file(Program& p, const std::string& path);

// F7: asks for the fill's start and end lines on row 17 and confirms them
// (Y/N/E). Returns 0 when a fill was chosen (p.pix.fill_start and
// fill_end hold it), 1 when cancelled (both 0, the title's fill note
// gone).
int enter_fill_lines(Program& p);

// Reads up to four digits into `digits` (9 bytes) at row, from the column
// the caller set in p.pix.field_column, with the clock and the terminal
// receive step running. Returns 0 when digits were accepted with Enter, 27
// for Esc or an empty field.
int fill_line_field(Program& p, int row, char* digits);

// Sets p.pix.fill_offset from p.pix.fill_start (a start below 2 becomes 1
// and offset 0). The offset is the pix length or more when the text ends
// before the start line.
void find_fill_start(Program& p);

// Sends the whole pix buffer between 50 blanks and a newline before and 50
// blanks and a newline after it; with p.pix.fill set (after
// find_fill_start) the fill, framed the same way. Returns at once when no
// pix file is loaded. Leaves transmit state 1 (type mode).
void send_pix(Program& p);

// Shift-F7: sends the chosen fill between newlines, CR and five LFs; a fill
// starting at or beyond the end of the text is refused with the refusal
// tone. The fill stays chosen.
void send_fill(Program& p);

}  // namespace zt
