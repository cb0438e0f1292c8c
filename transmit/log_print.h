#pragma once
// Printing the picture server's caller log by month (Shift-F10).
namespace zt {

struct Program;

// Asks for a month ("MM-YY") and prints the day files of that month that
// exist in the server log path, three lines per caller under a page
// header; then asks for another month until Esc. Received characters wait
// in the receive ring while a month prints and are stored when the mode
// ends.
void print_server_log(Program& p);

}  // namespace zt
