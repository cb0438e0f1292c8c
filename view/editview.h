#pragma once
// The Edit/View menu (F5): message ports, buffer viewers, directory.
namespace zt {

struct Program;

// Runs the menu until Esc; keyboard state 4 while it runs.
void edit_view_menu(Program& p);

}  // namespace zt
