// Saving the receive buffer in the order it was received, and opening the
// auto-save file.
#include "files/save.h"

#include <cstring>

#include "files/file_fields.h"
#include "files/file_prompt.h"
#include "frame/program.h"
#include "frame/typing.h"

namespace zt {

namespace {

const char* const kDiskFull = " DISK FULL ERROR DETECTED --  PRESS ANY KEY TO CONTINUE ";
const char* const kWriteProtect = " ERROR #3 DISK WRITE PROTECT (?) ---- PRESS ANY KEY TO CONTINUE ";

void empty_save_field(Program& p) { std::memset(p.files.save_field, 0, kFileField); }

}  // namespace

void save_receive_buffer(Program& p) {
  empty_save_field(p);
  if (file_prompt(p, FileForm::kSave) != 0) {
    put_entry_cursor(p);
    return;
  }
  // write_save_file reads this flag to tell a disk error from a full disk, so an old error is
  // cleared before the file is created.
  p.link.critical_error = 0;
  if (create_step(p) != 0) return;

  const RecvBuffer& r = p.buf.recv;
  const uint8_t* text = r.data.get();
  // Before the first wrap the text starts at 0 and write_pos is its length. An empty buffer gives
  // 0, which does not count as a short write.
  if (!r.wrapped) {
    write_save_file(p, text, r.write_pos);
  } else if (r.oldest_pos == 0) {
    // With the oldest character at 0 the write position is at 65,500, the one position outside the
    // kept text. Positions 0 to 65,499 are already in order, so one part is enough.
    write_save_file(p, text, kRecvLast);
  } else {
    // Oldest first: from the oldest position to the ring's last one, then
    // from its start to the write position (65,500 characters in all).
    write_save_file(p, text + r.oldest_pos, kRecvLast - r.oldest_pos + 1, text, r.write_pos);
  }
}

void write_save_file(Program& p, const uint8_t* first, int first_count, const uint8_t* second, int second_count) {
  FilesState& f = p.files;
  Dos& dos = p.pf.dos;
  long written = 0;
  auto write = [&](const uint8_t* from, int count) {
    int n = dos.write(f.save_handle, from, count);
    if (n > 0) written += n;
  };
  write(first, first_count);
  if (second_count > 0 && !p.link.critical_error) write(second, second_count);
  // Departure: the file is flushed to the disk (DOS's commit file) before
  // the save is done; a failed flush is a disk error like a failed write.
  if (!p.link.critical_error) dos.commit(f.save_handle);
  dos.close(f.save_handle);
  f.save_handle = -1;

  if (p.link.critical_error) {
    p.link.critical_error = 0;
    alarm_notice(p, 8, kWriteProtect);
  } else if (written < first_count + second_count) {
    alarm_notice(p, 12, kDiskFull);  // the part written stays on disk
  }
  empty_save_field(p);
  end_dialogue(p);
}

int start_autosave(Program& p) {
  FilesState& f = p.files;
  auto not_opened = [&] {
    empty_save_field(p);
    p.disp.fkey_background = 7;
    return 1;
  };
  empty_save_field(p);
  if (file_prompt(p, FileForm::kAutoSave) != 0) return not_opened();
  if (create_step(p) != 0) return not_opened();
  p.link.critical_error = 0;
  f.autosave_dup = p.pf.dos.duplicate(f.save_handle);
  if (f.autosave_dup < 0) {
    p.pf.dos.close(f.save_handle);
    f.save_handle = -1;
    return not_opened();
  }
  p.buf.autosave_index = 0;
  f.autosave_open = true;
  f.autosave_flushed_us = p.pf.machine.now_us();
  end_dialogue(p);
  return 0;
}

}  // namespace zt
