#pragma once
// DOS file services (INT 0x21) on the host filesystem.
//
// Paths are DOS paths: "\" and "/" both separate, an optional "X:" drive
// maps to "/" unless the drive map names a folder for it, relative paths
// start at the current directory, and each component is matched without
// regard to case against the real directory. Host errors that DOS would
// raise as critical errors (EIO, EROFS, ENXIO, a vanished medium) call the
// critical-error handler (vector 0x24) and fail the call; ENOSPC gives a
// short write; other errors fail plainly. A host name that is no DOS name
// (too long, or with characters DOS does not allow) is shown by a search
// under an 8.3 alias such as "A_VERY~1.PIX", which paths also accept.
//
// Tests plan host errors at chosen calls (add_fault): the call then fails
// exactly as if the host had returned that error there.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zt {

// Find-first attribute bits.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

// Open modes (DOS function 0x3D, low bits of AL).
constexpr int kOpenRead = 0;
constexpr int kOpenWrite = 1;
constexpr int kOpenReadWrite = 2;

// Seek origins (DOS function 0x42).
constexpr int kSeekSet = 0, kSeekCur = 1, kSeekEnd = 2;

// The disk transfer area of a find-first/next search.
struct FindData {
  std::string name;        // the host name as found
  std::string short_name;  // the 8.3 name DOS shows: upper case, or an alias
  uint8_t attributes = 0;
  uint32_t size = 0;       // held to 4 GB - 1 as DOS holds it
  uint64_t host_size = 0;  // the whole size
  uint16_t dos_date = 0;  // (year-1980)<<9 | month<<5 | day
  uint16_t dos_time = 0;  // hour<<11 | minute<<5 | second/2
  // search state: host name and short name of the entries still to come
  std::vector<std::pair<std::string, std::string>> pending;
  std::string host_dir;
  uint8_t search_attributes = 0;
  std::string pattern;
  bool utc = false;  // the dates and times in UTC (Dos::set_utc)
};

// How a host errno reaches the program: a critical error (the INT 0x24
// handler runs and the call fails), a full disk (a short write) or a plain
// failure.
enum class ErrorClass { kPlain, kCritical, kDiskFull };

// Returns the class of a host errno.
ErrorClass classify_errno(int err);

// Returns whether a host file name matches a DOS find-first pattern such
// as "*.*", "????????.???" or "12*.PIX" (without regard to case).
bool dos_name_matches(const std::string& pattern, const std::string& name);

// Returns the names DOS shows for the entries of one folder, in the order
// given. A name that is a DOS name (base of 1 to 8 and extension of up to
// 3 characters DOS allows) shows upper-cased; any other, and one whose
// upper-case form an entry earlier in byte order already has, gets an
// alias: up to six characters of its base, "~", a number, and up to three
// of its extension, upper-cased, with "_" for each character DOS does not
// allow (a non-ASCII character included); aliases are numbered in the
// byte order of the host names and never equal another entry's name.
std::vector<std::string> dos_short_names(const std::vector<std::string>& host_names);

// Returns a file name or pattern with its file-name part (what follows the
// last backslash, "/" or ":") replaced by `name`: the path of a search's match.
std::string with_file_name(const std::string& spec, const std::string& name);

// The services a planned fault can hit (kAny: every one of them).
enum class DosCall : uint8_t {
  kOpen, kCreate, kRead, kWrite, kClose, kDuplicate, kRemove, kRename,
  kFindFirst, kFindNext, kFreeSpace, kChangeDirectory, kCommit, kAny
};

// What replace() did.
enum class ReplaceResult {
  kDone,    // the new file stands under the name
  kNoTemp,  // the file beside it could not be made: nothing changed
  kFailed,  // a write, the flush or the rename failed: the old file stands
};

// A host error planned for tests: after `skip` calls of the service that
// go through, the next `times` calls (-1: every later one, a medium gone)
// fail as the host would fail them with errno `err`. A read or write moves
// `partial` bytes first (a disk that fills part-way through a write). With
// `completes` the error is raised (a critical one calls the handler) and
// the call then goes through, as when DOS retried it with success.
struct DosFault {
  DosCall call = DosCall::kAny;
  int err = 0;
  int skip = 0;
  int times = 1;
  int partial = 0;
  bool completes = false;
};

class Dos {
 public:
  // drive_map: drive letter (upper case) -> host folder. start_dir is a
  // DOS path ("C:\\HAM": that drive and folder) or a host folder, which
  // becomes the current directory of the drive whose folder holds it (C:
  // first), else of the first unmapped drive from C: on.
  Dos(std::string start_dir, std::map<char, std::string> drive_map = {});
  ~Dos();

  // The INT 0x24 vector: called on a critical error; an empty function
  // means DOS's own handler, which here fails the call just the same.
  void set_critical_error_handler(std::function<void()> handler) { m_critical = std::move(handler); }

  // Each returns a handle (5 and up) or -1.
  int open(const std::string& path, int mode);
  int create(const std::string& path);      // function 0x3C: create or truncate
  int create_new(const std::string& path);  // function 0x5B: fail if it exists
  // Each returns the bytes moved or -1. A read moves fewer than count bytes
  // only at the end of the file (or when an error stops it part-way).
  int read(int handle, void* buffer, int count);
  int write(int handle, const void* buffer, int count);
  // Returns the new position or -1.
  long seek(int handle, long offset, int origin);
  bool close(int handle);
  int duplicate(int handle);  // function 0x45
  bool remove(const std::string& path);
  bool rename(const std::string& from, const std::string& to);
  // Function 0x68, commit file: the file's data (and, for a file this
  // handle created, its folder's entry) reach the disk before it returns.
  bool commit(int handle);
  // A host service beyond DOS: puts `size` bytes in place of the file the
  // path names in one step. They are written to `temp_name` in the folder
  // of the file that the path finally names (a symbolic link's target, so
  // the link stays), with that file's permissions, flushed, renamed over
  // it and the folder flushed: a kill or a power cut at any point leaves
  // the old file or the new one, whole, under the name.
  ReplaceResult replace(const std::string& path, const std::string& temp_name, const void* data, int size);
  bool find_first(const std::string& pattern, uint8_t attributes, FindData* dta);
  bool find_next(FindData* dta);
  // Returns the free bytes on the drive (0 = current), or -1.
  int64_t free_space(int drive);
  // Returns the free bytes of the host file system that holds the folder
  // a DOS path names (its drive's current folder when it names none), or
  // -1.
  int64_t free_space_of(const std::string& dos_path);
  // Returns 0 for A:, 1 for B:, ...; the current drive letter is C: unless
  // changed.
  int current_drive() const { return m_drive; }
  bool set_drive(int drive);
  // Returns the current directory without the drive, e.g. "\HAM\RTTY".
  std::string current_directory() const;
  // Returns the current drive and directory as a DOS path in the host's own
  // case, e.g. "C:\home\op\ham". Unlike the upper-cased DOS form it names
  // this very folder again where a sibling differs only in case, so the
  // start directory is kept in this form.
  std::string current_path() const;
  bool change_directory(const std::string& path);

  // Returns the host path a DOS path names (resolving case), for tests and
  // for the few callers that hand a file to the host.
  std::string host_path(const std::string& dos_path) const;

  // Whether the files' dates and times (find first/next) are given in UTC
  // rather than the host's local time, as the clock gives them (the host
  // setting time = utc).
  void set_utc(bool utc) { m_utc = utc; }

  // Plans a host error (tests); clear_faults drops every planned one.
  void add_fault(const DosFault& fault);
  void clear_faults();

 private:
  // Returns the planned error of this call (0: none, also when the fault
  // only raised its error and lets the call go through) and in *partial
  // the bytes a read or write moves before it.
  int planned_fault(DosCall call, int* partial = nullptr);
  // Calls the critical-error handler when `err` is a critical error.
  void raise(int err) const;

  struct Impl;
  Impl* m_impl;
  std::function<void()> m_critical;
  int m_drive = 2;
  bool m_utc = false;
  friend struct Impl;
};

}  // namespace zt
