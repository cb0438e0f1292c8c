#pragma once
// Where the text in the pix buffer lives on disk: every load of a file sets
// it (the load menu, the directory listing, a file named in type mode, the
// picture server), the editor reads it to save the text back and changes
// it when the operator picks another place. The pix name itself (the file name
// alone, "RX-BUFFER" or "RX-BLOCK.BUF") is p.pix.name.
namespace zt {

constexpr int kPixPathLength = 66;

struct PixFileState {
  char path[kPixPathLength + 1] = {};  // directory, separator and file name; empty when none
  char dir[kPixPathLength + 1] = {};   // the directory part of path, no trailing backslash
};

}  // namespace zt
