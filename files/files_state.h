#pragma once
// Disk-file working state: the save and load fields and their handles,
// the open auto-save file, the delete form's flag, the match the load or
// delete prompt found and the directory display's path.
#include "platform/dos.h"

namespace zt {

constexpr int kFileField = 66;

struct FilesState {
  // The file of a save or an auto-save; the auto-save file's name while it
  // is open.
  char save_field[kFileField] = {};
  char load_field[kFileField] = {};  // the file of a load or a delete
  int save_handle = -1;              // the file being saved, or the open auto-save file
  int autosave_dup = -1;             // a second handle of the auto-save file
  bool autosave_open = false;
  int64_t autosave_flushed_us = 0;   // when the auto-save file was last flushed to the disk
  bool delete_mode = false;          // the load/delete prompt asks for a file to delete
  FindData found;                    // the load/delete prompt's match
  char path_field[kFileField] = {};  // the directory display's path
};

}  // namespace zt
