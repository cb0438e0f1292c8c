// Block delete, copy and undelete as the operator meets them: the checks
// with their message boxes, the question before a large block goes, and
// the notice when a block does not fit.
#include "console/input.h"
#include "editor/scrivlet_block.h"
#include "editor/scrivlet_ops.h"
#include "editor/scrivlet_screen.h"
#include "frame/program.h"
#include "link/dosio.h"
#include "link/timers.h"

namespace zt {

namespace {

void too_large(Program& p) { editor_notice(p, 17, "BLOCK SELECTED IS LARGER THAN FREE BUFFER SPACE", false); }

}  // namespace

void editor_notice(Program& p, int col, const char* text, bool receiving) {
  show_message_box(p, col, text, 24, kPressForProgram);
  refusal_tone(p);
  // This wait runs the receive-path step, so received text is stored while the box stands.
  if (receiving) key_wait_unseen(p);
  else read_key(p);
  // The box covers part of the text window, which therefore has to be drawn again.
  p.ed.text.window_dirty = true;
}

// Only Y or N, in either case, ends the loop; Esc is ignored like other keys.
bool wait_for_yes(Program& p, bool receiving) {
  for (;;) {
    KeyPress k = receiving ? key_wait_unseen(p) : read_key(p);
    if (k.is_char('Y') || k.is_char('y')) return true;
    if (k.is_char('N') || k.is_char('n')) return false;
  }
}

// Shows the notice itself, so callers just stop on false. Undelete passes markers_needed false: it
// needs no block, but the cursor still may not stand inside one.
bool block_allowed(Program& p, bool markers_needed) {
  switch (check_block(p.ed.text, markers_needed)) {
    case MarkCheck::kMarkersNotSet:
      editor_notice(p, 22, "ONE (OR BOTH) BLOCK MARKERS -NOT- SET", true);
      return false;
    case MarkCheck::kCursorInside:
      editor_notice(p, 24, "CURSOR LOCATED INSIDE MARKED BLOCK", false);
      return false;
    default:
      return true;
  }
}

void delete_block_key(Program& p) {
  if (!block_allowed(p, true)) return;
  // Called only for a block of more than 10,000 characters, before its removal; N empties the undo
  // block and leaves the text.
  delete_block(p.ed.text, [&p] {
    show_message_box(p, 23, " MARKED BLOCK TOO LARGE TO UNDELETE ", 22, " DO YOU WANT TO DELETE ANYWAY?  (Y/N) ");
    return wait_for_yes(p, false);
  });
}

void copy_block_key(Program& p) {
  if (block_allowed(p, true) && !copy_block(p.ed.text)) too_large(p);
}

void restore_block_key(Program& p) {
  if (p.ed.text.bak_len == 0) {
    refusal_tone(p);
    return;
  }
  // With 500 bytes free, 490 characters are the most that go in.
  if (block_allowed(p, false) && !restore_block(p.ed.text)) too_large(p);
}

}  // namespace zt
