#include "files/autosave.h"

#include <cstring>

#include "frame/program.h"
#include "frame/status.h"

namespace zt {

namespace {

// How often at most the auto-save file is flushed to the disk while text
// arrives: a flush costs a disk write, a 512-byte block only a copy.
constexpr int64_t kFlushEveryUs = 5000000;

}  // namespace

void autosave_write_block(Program& p) {
  FilesState& f = p.files;
  Dos& dos = p.pf.dos;
  p.link.critical_error = 0;
  int written = dos.write(f.save_handle, p.buf.autosave_block.data(), kAutoSaveBlock);
  p.pf.machine.progress();
  if (written < kAutoSaveBlock || p.link.critical_error) {
    // The block has been written as far as it went; nothing is pending.
    p.buf.autosave_index = 0;
    close_autosave(p);
    p.link.critical_error = 0;
    // Departure: row 25 is drawn again on its normal background at once
    // (where the terminal screen shows it), so that the operator sees that
    // the auto-save has stopped.
    if (p.term.kbd_state != kKbdFull && !p.term.id_request_showing) draw_function_key_line(p);
    return;
  }
  if (f.autosave_dup >= 0) dos.close(f.autosave_dup);
  f.autosave_dup = dos.duplicate(f.save_handle);
  // Departure: the blocks are flushed to the disk (DOS's commit file) at
  // most every 5 s, and at the close, so that a power cut loses no more
  // than the last few seconds of what the file was given.
  int64_t now = p.pf.machine.now_us();
  if (now - f.autosave_flushed_us >= kFlushEveryUs || now < f.autosave_flushed_us) {
    dos.commit(f.save_handle);
    f.autosave_flushed_us = now;
  }
}

void close_autosave(Program& p) {
  FilesState& f = p.files;
  Dos& dos = p.pf.dos;
  if (f.save_handle >= 0) {
    if (p.buf.autosave_index > 0) dos.write(f.save_handle, p.buf.autosave_block.data(), p.buf.autosave_index);
    dos.commit(f.save_handle);
    dos.close(f.save_handle);
  }
  if (f.autosave_dup >= 0) dos.close(f.autosave_dup);
  f.save_handle = f.autosave_dup = -1;
  p.buf.autosave_index = 0;
  f.autosave_open = false;
  std::memset(f.save_field, 0, sizeof f.save_field);
  p.disp.fkey_background = 7;
}

}  // namespace zt
