#pragma once
// Disk-file working state: the auto-save file.
namespace zt {

struct FilesState {
  bool autosave_open = false;
  int autosave_handle = -1;
  int autosave_dup = -1;
  char autosave_name[66] = {};
};

}  // namespace zt
