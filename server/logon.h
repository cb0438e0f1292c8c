#pragma once
// Call-up and log-on: the search for the call-up text in what is received,
// the welcome, the caller's verification (four line ends, then the call
// sign three times, within 540 ticks) and the log-off that ends a session.
#include <string>

namespace zt {

struct Program;

// State 1: waits for the call-up text (or the exit flag), sends the
// welcome and verifies the caller; a verified caller is logged on (state
// 2), any other gets the invalid-call text.
void callup_search(Program& p);
// Sends the logged-off text, writes the caller's log group and goes back
// to searching.
void log_off(Program& p);
// Its two halves for a reply that ends a session: the logged-off text;
// then searching again, the caller cleared from row 24, the log group
// written and the pix no longer offered.
void send_logged_off(Program& p);
void end_session(Program& p);

// Returns the call sign that two of the line's first three blank-separated
// words (each cut to 9 characters) agree on, the last agreeing pair
// winning; empty when none agree.
std::string call_from_line(const char* line);
// Returns whether a call may log on: it holds a digit and is neither the
// call-up text nor the station's own call (case ignored).
bool call_acceptable(const Program& p, const std::string& call);

}  // namespace zt
