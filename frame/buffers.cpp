/*
 * Allocates the large text buffers and keeps two rings in them, one of received and one of sent
 * characters. allocate_buffers has to succeed before a character is stored, as the store functions
 * write through its pointers. Each ring leaves the slot at its write position out of the kept
 * text, so equal positions mean an empty ring and not a full one. Received characters also go into
 * a block that is written out each time auto-save has filled it.
 */
#include "frame/buffers.h"

#include <cstring>
#include <new>

#include "files/autosave.h"
#include "frame/program.h"

namespace zt {

namespace {

template <typename T>
bool allocate(Program& p, int number, std::unique_ptr<T[]>& out, size_t count) {
  // A start setting can name one buffer by its number, whose allocation is then refused without
  // being tried.
  if (p.start.fail_allocation == number) return false;
  out.reset(new (std::nothrow) T[count]());
  return out != nullptr;
}

void point(TypeText& t, uint8_t* text, int capacity, int chars, int lines, int entries,
           uint16_t* start, uint16_t* words, uint16_t* end) {
  t.text = text;
  t.capacity = capacity;
  t.char_limit = chars;
  t.line_limit = lines;
  t.table_entries = entries;
  t.line_start = start;
  t.line_words = words;
  t.line_end_col = end;
  t.cursor_row = 24;
}

// Departure: a chosen block whose first character is about to be
// overwritten is forgotten, where it would address other text from now
// on. (The write position reaches a block only through its first
// character: a block is chosen on text, which lies behind the write
// position.)
void forget_block_at(Program& p, int ring, uint16_t pos) {
  if (p.tx.block.buffer == ring && p.tx.block.start == pos) p.tx.block = BlockChoice{};
}

}  // namespace

int allocate_buffers(Program& p) {
  Buffers& b = p.buf;
  if (!allocate(p, 1, b.block_bak, kBlockBakAlloc)) return 1;
  if (!allocate(p, 2, b.ports, kPortCount)) return 2;
  if (!allocate(p, 3, b.lwindow, kLwindowAlloc)) return 3;
  if (!allocate(p, 4, b.swindow, kSwindowAlloc)) return 4;
  if (!allocate(p, 5, b.sent.data, kXmitSentAlloc)) return 5;
  if (!allocate(p, 6, b.recv.data, kRecvAlloc)) return 6;
  if (!allocate(p, 7, b.pix, kPixAlloc)) return 7;
  b.block_bak[0] = 0;
  b.recv.data[0] = 0;
  for (int i = 0; i < kPortCount; ++i) std::memset(b.ports[i].bytes, 0, kPortRecord);
  return 0;
}

// The texts keep bare pointers into arrays of the same Buffers, so it must stay at its address
// afterwards.
void init_type_texts(Buffers& b) {
  point(b.type, b.type_text.data(), kTypeAlloc, kTypeCharLimit, kTypeLineLimit, kTypeTableEntries,
        b.type_start.data(), b.type_words.data(), b.type_end.data());
  point(b.brk, b.break_text.data(), kBreakAlloc, kBreakCharLimit, kBreakLineLimit, kBreakTableEntries,
        b.break_start.data(), b.break_words.data(), b.break_end.data());
  b.entry = TextEntry{&b.type, 19, 24, 18};
}

void store_received(Program& p, uint8_t ch) {
  Buffers& b = p.buf;
  RecvBuffer& r = b.recv;
  forget_block_at(p, 2, r.write_pos);
  r.data[r.write_pos] = ch;
  b.autosave_block[b.autosave_index] = ch;

  if (++r.write_pos > kRecvLast) {
    r.wrapped = true;
    r.write_pos = 0;
  }
  // A full ring drops its oldest character: write_pos moving to 101 meets oldest_pos 101, which
  // goes on to 102, and 65,500 characters stay kept.
  if (r.write_pos == r.oldest_pos && ++r.oldest_pos > kRecvLast) r.oldest_pos = 0;
  if (!r.wrapped) ++r.received;

  if (!p.files.autosave_open) return;
  if (b.autosave_index < kAutoSaveBlock - 1) {
    ++b.autosave_index;
    return;
  }
  // The character just stored at index 511 was the block's 512th, so the block goes out full.
  b.autosave_index = 0;
  autosave_write_block(p);
}

// The bytes stay in memory; the positions and the flag alone decide what counts as text.
void clear_recv_buffer(Buffers& b) {
  b.recv.write_pos = 0;
  b.recv.oldest_pos = 0;
  b.recv.wrapped = false;
  b.recv.received = 0;
}

void store_sent(Program& p, uint8_t ch) {
  XmitSentRing& s = p.buf.sent;
  forget_block_at(p, 1, s.write_pos);
  s.data[s.write_pos] = ch;
  if (++s.write_pos > kXmitSentLast) s.write_pos = 0;
  if (s.write_pos == s.oldest_pos && ++s.oldest_pos > kXmitSentLast) s.oldest_pos = 0;
}

}  // namespace zt
