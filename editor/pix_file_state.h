#pragma once
// Where the text in the pix buffer lives on disk: every load of a file sets
// it (the load menu, the directory listing, a file named in type mode, the
// picture server), the editor reads it to save the text back and changes
// it when the operator picks another place. The pix name itself (the file name
// alone, "RX-BUFFER" or "RX-BLOCK.BUF") is p.pix.name.
namespace zt {

constexpr int kPixPathLength = 66;
// Departure: the fields hold more than the 66 characters of a typed path: a
// file named by a search pattern (a Ctrl-F name of up to 65 characters, the
// picture server's pattern) can have a longer path once its match's name
// takes the pattern's place, and a path cut short would name another file.
constexpr int kPixPathRoom = 96;

struct PixFileState {
  char path[kPixPathRoom] = {};  // directory, separator and file name; empty when none
  char dir[kPixPathRoom] = {};   // the directory part of path, no trailing backslash
};

}  // namespace zt
