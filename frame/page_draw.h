#pragma once
// The page drawing of stored text on the receive window (rows 2 to 15),
// shared by the receive-window redraw and the buffer viewer, and the row
// arithmetic of its layout that the viewer pages by. Rows are laid out as
// the drawing lays them: a long line breaks after 79 characters, a blank
// from column 77 breaks the row, CR and LF end it.
#include <cstdint>

namespace zt {

struct Program;
struct AttrSet;

// Draws a page of text on the receive window: clears rows 2-15, then draws
// from offset start on rows 16 - rows to 15, breaking long lines and
// marking line ends in column 80 ("+", "<", "-", "J"). Returns the offset
// where the page ended.
uint32_t draw_text_page(Program& p, const uint8_t* text, uint32_t end, uint32_t start, int rows,
                        const AttrSet& colours);
// Returns the offset from which the last rows of the text fill at most
// max_rows rows as draw_text_page draws them (0 for a short text), and in
// *rows the number of rows they take (at least 1).
uint32_t last_page_start(const uint8_t* text, uint32_t end, int max_rows, int* rows);
// Returns the start of the row n rows below the row that begins at start,
// as a page drawn from start lays the text out, or end when the text ends
// before that row begins; *rows gets the rows passed (n, or fewer at the
// end).
uint32_t rows_below(const uint8_t* text, uint32_t end, uint32_t start, int n, int* rows);
// Returns the start of the row up to n rows (at most 13) above the row
// that holds offset at, in the layout of the whole text from offset 0 (0
// when fewer rows lie above); *rows gets the rows moved up.
uint32_t rows_above(const uint8_t* text, uint32_t end, uint32_t at, int n, int* rows);

}  // namespace zt
