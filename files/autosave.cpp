#include "files/autosave.h"

#include <cstring>

#include "frame/program.h"

namespace zt {

void autosave_write_block(Program& p) {
  FilesState& f = p.files;
  Dos& dos = p.pf.dos;
  p.link.critical_error = 0;
  int written = dos.write(f.autosave_handle, p.buf.autosave_block.data(), kAutoSaveBlock);
  p.pf.machine.progress();
  if (written < kAutoSaveBlock || p.link.critical_error) {
    // The block has been written as far as it went; nothing is pending.
    p.buf.autosave_index = 0;
    close_autosave(p);
    return;
  }
  if (f.autosave_dup >= 0) dos.close(f.autosave_dup);
  f.autosave_dup = dos.duplicate(f.autosave_handle);
}

void close_autosave(Program& p) {
  FilesState& f = p.files;
  Dos& dos = p.pf.dos;
  if (f.autosave_handle >= 0) {
    if (p.buf.autosave_index > 0) dos.write(f.autosave_handle, p.buf.autosave_block.data(), p.buf.autosave_index);
    dos.close(f.autosave_handle);
  }
  if (f.autosave_dup >= 0) dos.close(f.autosave_dup);
  f.autosave_handle = f.autosave_dup = -1;
  p.buf.autosave_index = 0;
  f.autosave_open = false;
  std::memset(f.autosave_name, 0, sizeof f.autosave_name);
  p.disp.fkey_background = 7;
}

}  // namespace zt
