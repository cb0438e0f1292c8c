#pragma once
// The editor's working state in the program context: the text model while
// the editor runs, the insert flag that lasts the whole program run, the
// backup flag of the current visit, the file fields of its dialogs, and
// what the status and key lines show (so that a keystroke rewrites only the
// fields that changed).
#include "editor/scrivlet_text.h"

namespace zt {

// What the editor's screen shows now; -1 means not drawn yet.
struct ScrivletShown {
  int free = -1, line = -1, column = -1, size = -1;
  int insert = -1;
  int marks[2] = {-1, -1};  // the SET/CLR fields of block mode
  int painted = -1;         // the row record painted as the cursor row
  bool message = false;     // a message stands on row 25
};

struct ScrivletState {
  ScrivletText text;
  bool insert = true;   // insert (at program start) or overwrite, kept between visits
  int backup = 0;       // 2: the pix path names a file to back up before it is overwritten; 1: new place
  ScrivletShown shown;
  char location[67] = {};  // the location dialog's field
  char readin[67] = {};    // the read-in and block-save field
};

}  // namespace zt
