#pragma once
// The road of one sent character from the keyboard side: the ticker on
// row 17, the code layer, the XMIT_SENT_PTR ring, the call-sign window and
// the echo to the receive window; the line-break rule of the transmit
// column; CR and LF runs.
#include <cstdint>

namespace zt {

struct Program;

// Glyphs the ticker shows for line ends and marks.
constexpr uint8_t kTickerCr = 27;    // left arrow
constexpr uint8_t kTickerLf = 25;    // down arrow
constexpr uint8_t kTickerBell = 13;  // note
constexpr uint8_t kTickerEnd = 20;   // paragraph sign

// Moves row 17 one place left and shows the glyph at column 80.
void ticker_show(Program& p, uint8_t glyph);
// Ticker CR and n LFs.
void ticker_cr_lfs(Program& p, int n);
// Transmits CR and n LFs (nothing else).
void send_cr_lfs(Program& p, int n);
// Transmits CR and n LFs and shows them on the ticker.
void send_cr_lfs_shown(Program& p, int n);
// Passes a character to the receive-window writer when the echo setting is 1.
void echo_sent(Program& p, uint8_t ch);
// Counts a sent character against the station's call sign: the window
// takes it (hyphens, CR and LF excepted) and a window ending in the call
// sets the counter to 0, otherwise it counts up (64,000 drops to 501).
void count_sent(Program& p, uint8_t ch);
// The full road of a sent character: ticker (CR, LF as their glyphs),
// transmit, the XMIT_SENT_PTR ring, the call-sign window, echo. Typed text,
// port text, the date and time and the line breaks all take it (also where
// a step names only some of these), so that the ring and the echo hold the
// text exactly as it went out.
void emit_char(Program& p, uint8_t ch);
// Returns the character upper-cased when the line code is Baudot.
uint8_t baudot_case(const Program& p, uint8_t ch);

// The line-break rule of the transmit column for a printable character:
// breaks the line when (column above 65 and a space) or (column above 71
// and not "-" or ".") or (column above 72), with "-" first when the column
// is at most 72 and the character is not a space, then CR, the
// identification check, LF; column 1. Returns true when the character was
// a space that the break used up (the caller drops it).
bool break_line_if_needed(Program& p, uint8_t ch);
// Sends a printable character at the transmit column: the line-break rule,
// then column plus one and the full road. Returns false when it was a
// space dropped by the break.
bool send_printable(Program& p, uint8_t ch);
// The newline that opens and closes a transmission: the newline sequence,
// CR and LF echoed and shown on the ticker, column 1.
void send_opening_newline(Program& p);

}  // namespace zt
