// Block delete, copy and undelete as the operator meets them: the checks
// with their message boxes, the question before a large block goes, and
// the notice when a block does not fit.
#include <functional>

#include "console/input.h"
#include "editor/scrivlet_block.h"
#include "editor/scrivlet_ops.h"
#include "editor/scrivlet_screen.h"
#include "frame/program.h"
#include "link/dosio.h"
#include "link/timers.h"

namespace zt {

namespace {

const char* const kPressAnyKey = "PRESS ANY KEY TO RETURN TO PROGRAM";

// The message box with a message at row 11 and the any-key prompt below
// it, the refusal tone and a key; the wait stores received text only when
// `receiving`. The window is drawn again afterwards.
void box_notice(Program& p, int col, const char* text, bool receiving) {
  show_message_box(p);
  editor_box_text(p, 11, col, text);
  editor_box_text(p, 13, 24, kPressAnyKey);
  refusal_tone(p);
  if (receiving) key_wait_unseen(p);
  else read_key(p);
  p.ed.text.window_dirty = true;
}

void too_large(Program& p) { box_notice(p, 17, "BLOCK SELECTED IS LARGER THAN FREE BUFFER SPACE", false); }

// Returns whether the block operation may go on; otherwise its notice has
// been shown.
bool block_allowed(Program& p, bool markers_needed) {
  switch (check_block(p.ed.text, markers_needed)) {
    case BlockCheck::kMarkersNotSet:
      box_notice(p, 22, "ONE (OR BOTH) BLOCK MARKERS -NOT- SET", true);
      return false;
    case BlockCheck::kCursorInside:
      box_notice(p, 24, "CURSOR LOCATED INSIDE MARKED BLOCK", false);
      return false;
    default:
      return true;
  }
}

// Asks whether a block too large for the undo block goes anyway; Y or N in
// either case, other keys ignored.
bool delete_anyway(Program& p) {
  show_message_box(p);
  editor_box_text(p, 11, 23, " MARKED BLOCK TOO LARGE TO UNDELETE ");
  editor_box_text(p, 13, 22, " DO YOU WANT TO DELETE ANYWAY?  (Y/N) ");
  for (;;) {
    KeyPress k = read_key(p);
    if (k.is_char('Y') || k.is_char('y')) return true;
    if (k.is_char('N') || k.is_char('n')) return false;
  }
}

}  // namespace

void delete_block_key(Program& p) {
  if (!block_allowed(p, true)) return;
  delete_block(p.ed.text, [&p] { return delete_anyway(p); });
}

void copy_block_key(Program& p) {
  if (block_allowed(p, true) && !copy_block(p.ed.text)) too_large(p);
}

void restore_block_key(Program& p) {
  if (p.ed.text.bak_len == 0) {
    refusal_tone(p);
    return;
  }
  if (block_allowed(p, false) && !restore_block(p.ed.text)) too_large(p);
}

}  // namespace zt
