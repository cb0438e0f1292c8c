#pragma once
// Morse identification keyed on DTR: automatic every nine minutes of
// transmission, and on demand with Tab.
namespace zt {

struct Program;

// Builds the element table from the station's call sign.
void build_cw_table(Program& p);
// Keys the table, then restarts the identification timer.
void send_identification(Program& p);
// Between two characters: the whole sequence when the timer has expired.
void identify_if_due(Program& p);
// Tab: in type or break mode with no complete word waiting.
void identify_on_demand(Program& p);
void show_cw_banner(Program& p);
void remove_cw_banner(Program& p);

}  // namespace zt
