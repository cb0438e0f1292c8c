#pragma once
// The directory display of the Edit/View menu (D): a path asked in the
// menu area, then the folder listed twelve entries a page, sorted by name,
// with sizes, dates, times and the free space, while reception goes on in
// rows 10 to 15. From the listing F3 loads a file into the pix buffer and
// Ctrl-F6 deletes one.
namespace zt {

struct Program;

// Asks for the path (preset from the directory path setting) and lists
// it; after a failed listing asks again. Returns on Esc or an empty path.
void directory_path_prompt(Program& p);

// Lists the folder of p.files.path_field until Esc. Returns 10 when the
// listing failed (the path is to be asked again), 0 after Esc.
int directory_display(Program& p);

}  // namespace zt
