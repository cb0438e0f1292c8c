#pragma once
// The block and read-in operations on the text model: the checks before a
// block operation, the block as it lies in storage once the text is split
// at the cursor, and delete, copy, undelete and read-in. Each splits the
// text at the cursor and rebuilds the window afterwards; the questions and
// messages around them belong to the caller.
#include <functional>

#include "editor/scrivlet_text.h"

namespace zt {

constexpr int kEdUndoBlockMax = 10001;  // characters the undo block keeps
constexpr int kEdAskAbove = 10000;      // a longer block is deleted only when confirmed
constexpr int kEdInsertSpare = 10;      // an insertion must leave this much free

enum class MarkCheck { kOk, kMarkersNotSet, kCursorInside };

// Returns what stands in the way of a block operation: a marker not set
// (asked only when markers_needed), or the cursor inside the block.
MarkCheck check_block(const ScrivletText& t, bool markers_needed);

// The marked block in storage, between split() and rebuild(), when the
// cursor is outside it: storage bytes [begin, end) on one side.
struct StoredBlock {
  MarkPlace side = MarkPlace::kHead;
  int begin = 0, end = 0;
  int length() const { return end - begin; }
};
StoredBlock stored_block(const ScrivletText& t);

// Ctrl-D: copies the block (its first 10,001 characters) into the undo
// block and removes it, both markers cleared. A block of more than 10,000
// characters goes only when confirm_large() says yes; otherwise the undo
// block is emptied and nothing is deleted. Returns whether it was deleted.
bool delete_block(ScrivletText& t, const std::function<bool()>& confirm_large);
// Ctrl-O: inserts a copy of the block at the cursor; the markers stay on
// the block. Returns false (nothing inserted) when it is longer than free
// minus 10.
bool copy_block(ScrivletText& t);
// Alt-R: inserts the undo block at the cursor; it keeps its text. Returns
// false when it is longer than free minus 10.
bool restore_block(ScrivletText& t);
// F3: read(gap, room) puts at most room bytes into the gap and returns
// their number, or -1 when the file cannot be read; what it read up to its
// first 0x1A is inserted at the cursor. Returns the bytes inserted, or -1.
int read_in(ScrivletText& t, const std::function<int(uint8_t* gap, int room)>& read);

}  // namespace zt
