#pragma once
// The picture server (VANT PIX mode): the station serves distant RTTY
// stations unattended until the operator presses F10 three times.
namespace zt {

struct Program;

// Runs the mode from the terminal loop: the set-up check, then call-up
// searches and command exchanges until the exit flag is set or the mode
// disables itself; the screen is put back and the server state kept for
// the next run.
void run_picture_server(Program& p);

// Empties the pix buffer's name (and the request that loaded it) and
// redraws the title line: the pix is no longer offered.
void drop_pix(Program& p);

}  // namespace zt
