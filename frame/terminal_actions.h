#pragma once
// The sequences behind the terminal loop's keys: the refusal and the
// conditions the key tables test, type mode and break mode from the
// terminal, the return-to-receive count, printer echo, the exit
// confirmation, the clear-buffers menu, the picture-server count, the
// Edit/View menu and the receive-window redraw key, and the function-key
// line that follows the held shift keys. Only the terminal loop calls them.
#include <cstdint>

namespace zt {

struct Program;

namespace term_keys {

// Sounds the refusal tone and discards the keys typed ahead.
void refuse(Program& p);
// The conditions of the key tables: each returns whether it holds.
bool receive_only(const Program& p);  // keyboard state receive
bool sending_pix(const Program& p);   // pix or fill being sent
bool not_busy(const Program& p);      // no full-screen mode, no pix or fill
bool type_only(const Program& p);     // type mode itself
// Redraws row 25 when the held shift keys changed.
void follow_shift_state(Program& p);

void ctrl_t(Program& p);              // type mode (Ctrl-T, Shift-F2)
void break_mode(Program& p);          // Shift-F1
void return_key(Program& p);          // Ctrl-R, F2
void printer_echo_key(Program& p);    // Ctrl-P
void exit_confirmation(Program& p);   // Ctrl-O
void clear_buffers_menu(Program& p);  // F6
void picture_server_key(Program& p);  // F10
void edit_view_key(Program& p);       // F5
void redraw_key(Program& p);          // Alt-F1

}  // namespace term_keys
}  // namespace zt
