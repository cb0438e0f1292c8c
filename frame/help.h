#pragma once
// The five help pages (F1): rows 3-14 in the frame set between a heading
// and a footer, paged with Ctrl-X/PgDn and Ctrl-W/PgUp, left with Esc.
// Reception goes on into the receive buffer while they cover the window.
namespace zt {

struct Program;

constexpr int kHelpPages = 5;

// Runs the help pages until Esc, then restores the upper screen and
// redraws the receive window from the receive buffer.
void help_pages(Program& p);
// Clears the help area and writes page 1..5.
void show_help_page(Program& p, int page);

}  // namespace zt
