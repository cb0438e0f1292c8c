#pragma once
// The way a transmitting routine of this folder hands a character to the
// code layer (shifts, line-end codes) and sends the newline sequence.
#include <cstdint>

namespace zt {

struct Program;

// Transmits one character with automatic shifts.
void tx_char(Program& p, uint8_t ch);
// Baudot CR, CR, LF, LTRS; ASCII CR, CR, LF.
void tx_newline(Program& p);

}  // namespace zt
