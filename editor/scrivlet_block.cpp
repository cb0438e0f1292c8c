// Block delete, copy and undelete and the read-in, on the split text.
#include "editor/scrivlet_block.h"

#include <algorithm>
#include <cstring>

namespace zt {

MarkCheck check_block(const ScrivletText& t, bool markers_needed) {
  if (markers_needed && !(t.mark[kBeginMark].set() && t.mark[kEndMark].set())) return MarkCheck::kMarkersNotSet;
  if (t.cursor_in_block()) return MarkCheck::kCursorInside;
  return MarkCheck::kOk;
}

StoredBlock stored_block(const ScrivletText& t) {
  const EdMark& b = t.mark[kBeginMark];
  const EdMark& e = t.mark[kEndMark];
  return StoredBlock{b.place, b.pos, e.pos};
}

bool delete_block(ScrivletText& t, const std::function<bool()>& confirm_large) {
  t.split();
  StoredBlock b = stored_block(t);
  int keep = std::min(b.length(), kEdUndoBlockMax);
  std::memcpy(t.bak, t.s + b.begin, keep);
  t.bak_len = keep;
  t.bak[keep] = 0;
  bool go = b.length() <= kEdAskAbove || confirm_large();
  if (go) {
    t.remove_range(b.side, b.begin, b.end);
    t.mark[kBeginMark] = t.mark[kEndMark] = EdMark{};
  } else {
    t.bak_len = 0;
    t.bak[0] = 0;
  }
  t.rebuild();
  return go;
}

bool copy_block(ScrivletText& t) {
  t.split();
  StoredBlock b = stored_block(t);
  bool fits = b.length() <= t.free() - kEdInsertSpare;
  if (fits) t.insert_at_gap(t.s + b.begin, b.length());
  t.rebuild();
  return fits;
}

bool restore_block(ScrivletText& t) {
  t.split();
  bool fits = t.bak_len <= t.free() - kEdInsertSpare;
  if (fits) t.insert_at_gap(t.bak, t.bak_len);
  t.rebuild();
  return fits;
}

// Departure: the read takes at most free minus 10 bytes, whatever the
// directory entry said: a file that grew after it was looked up is cut
// there rather than read past the gap.
int read_in(ScrivletText& t, const std::function<int(uint8_t* gap, int room)>& read) {
  t.split();
  uint8_t* gap = t.s + t.head;
  int n = read(gap, std::max(0, t.free() - kEdInsertSpare));
  if (n > 0) {
    n = static_cast<int>(std::find(gap, gap + n, 0x1A) - gap);
    t.insert_at_gap(gap, n);
  }
  t.rebuild();
  return n;
}

}  // namespace zt
