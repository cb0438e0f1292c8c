#pragma once
// Baudot (ITA2 letters with United States figures) and ASCII on the line:
// the code tables, translation of received Baudot codes, and the
// transmit-character operation that turns each character into the codes
// that go to the UART, with shift codes, pending line ends, the apostrophe
// rule and the unshift after a space.
#include <cstdint>

namespace zt {

struct Program;

// Baudot function codes, the same in both shifts.
constexpr uint8_t kBaudotBlank = 0x00;
constexpr uint8_t kBaudotLf = 0x02;
constexpr uint8_t kBaudotSpace = 0x04;
constexpr uint8_t kBaudotCr = 0x08;
constexpr uint8_t kBaudotFigs = 0x1B;
constexpr uint8_t kBaudotLtrs = 0x1F;

// The three tables in letter order A to Z: codes, letters, figures.
extern const uint8_t kBaudotCodes[26];
extern const char kBaudotLetters[26];
extern const char kBaudotFigures[26];

// Translates a received Baudot code through the receive shift. Returns the
// ASCII character, or 0 for LTRS, FIGS and blank; a code outside the
// 5-bit table gives '|'.
uint8_t baudot_to_ascii(Program& p, uint8_t code);

// Sends one character in the current code: zero or more codes through the
// serial driver's transmit-one-code.
void transmit_char(Program& p, uint8_t ch);

// Sends the newline sequence of the current code (Baudot CR CR LF LTRS,
// ASCII CR CR LF) and clears the pending line ends.
void send_newline(Program& p);
// Sends LTRS (transmit shift letters) or FIGS (transmit shift figures).
void send_ltrs(Program& p);
void send_figs(Program& p);

}  // namespace zt
