#pragma once
// The five configuration screens in the menu area (rows 2 to 9) while the
// receive window goes on in rows 10 to 15. Screens 1 and 2 hold the ten
// numbers of the stored settings as rows of choices stepped with Space;
// screens 3 to 5 hold the paths, the call-up code and the two messages as
// text fields entered with Tab. Both edit the stored copy and the texts in
// place.
#include <cstdint>

namespace zt {

struct Program;

// The keys that end a screen.
constexpr uint8_t kConfigEnter = 13;     // leave and save
constexpr uint8_t kConfigEsc = 27;       // leave without saving
constexpr uint8_t kConfigPrevious = 17;  // Ctrl-Q or PgUp: the screen before
constexpr uint8_t kConfigNext = 26;      // Ctrl-Z or PgDn: the screen after

// Draws screen n (1 to 5) and runs its keys, each pass running the clock
// and the terminal receive step, until Enter, Esc, Ctrl-Q or Ctrl-Z (PgUp,
// PgDn) ends it. Sets changed on every Space of screens 1 and 2 and every
// Tab of screens 3 to 5, whatever the value ends as. Returns the key that
// ended the screen.
uint8_t run_config_screen(Program& p, int n, bool& changed);

// Turns the letters a to z of a text into A to Z in place.
void upper_case(char* text);

}  // namespace zt
