#pragma once
// Morse identification keyed on DTR: automatic every nine minutes of
// transmission, and on demand with Tab. The table spells the station's call
// sign; a dot is 2 ticks key up then 2 down, a dash 2 up then 6 down, a
// letter gap 4 up. PTT (RTS) is never touched.
#include <cstdint>
#include <vector>

namespace zt {

struct Program;

// Returns the element table for a call sign: letters, digits and "/" in
// Morse, a letter gap between two characters, kCwEnd last. Other
// characters are left out.
std::vector<uint8_t> cw_table_for(const char* call);
// Returns the ticks the table takes to key (the waits around it excluded).
int cw_table_ticks(const std::vector<uint8_t>& table);

// Builds the element table from the station's call sign.
void build_cw_table(Program& p);
// Keys the table, then restarts the identification timer.
void send_identification(Program& p);
// The full sequence: banner, wait (90 ticks while pix or fill is sent,
// else 14), the table, the same wait, banner removed.
void identify_now(Program& p);
// Between two characters: the full sequence when the timer has expired.
void identify_if_due(Program& p);
// Tab: in type or break mode with no complete word waiting, banner and
// table without the waits; otherwise the refusal tone. Pending keys are
// discarded either way.
void identify_on_demand(Program& p);
void show_cw_banner(Program& p);
// Redraws the function-key line (or, while the picture server runs,
// blanks row 25 in the server set).
void remove_cw_banner(Program& p);

}  // namespace zt
