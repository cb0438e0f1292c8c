#pragma once
// The buffer viewer of the Edit/View menu: the receive buffer (before its
// first wrap) or the pix buffer, page by page on rows 2 to 15 between its
// header (row 1) and key line (row 16), while reception goes on unseen.
namespace zt {

struct Program;

enum class ViewMode { kPix = 1, kReceive = 2 };

// Runs the viewer until Esc or Shift-F5, over the receive buffer also
// until the buffer wraps (the caller tells by the wrapped flag). Leaves
// rows 1 to 16 to the caller to restore.
void buffer_viewer(Program& p, ViewMode mode);

}  // namespace zt
