// DOS file services on the host filesystem: path resolution (drives,
// separators, case), handles over host descriptors, and the mapping of
// host errors to DOS failures and critical errors.
#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/dos_internal.h"

namespace zt {

namespace dos_detail {

// Splits a path at both separators, dropping empty components.
std::vector<std::string> split_components(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == '\\' || c == '/') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // No separator follows the last component, so it is still in cur here; a trailing separator
  // leaves cur empty and adds nothing.
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Adds a slash only where one is missing: root "/" with "home" and "ham" gives "/home/ham", not
// "//home/ham". An empty root still yields an absolute path.
std::string join(const std::string& root, const std::vector<std::string>& parts) {
  std::string p = root;
  for (const auto& c : parts) {
    if (p.empty() || p.back() != '/') p += '/';
    p += c;
  }
  return p.empty() ? "/" : p;
}

}  // namespace dos_detail

namespace {

using dos_detail::join;
using dos_detail::match_entry;
using dos_detail::split_components;

// Returns whether the last component of a path holds a wild card (DOS
// creates no such file).
bool wild_name(const std::string& path) {
  // The colon counts as a cut too, so "C:*.TXT" is tested as "*.TXT". Wild cards in the folders
  // before the last component are not looked at.
  size_t cut = path.find_last_of("\\/:");
  return path.find_first_of("*?", cut == std::string::npos ? 0 : cut + 1) != std::string::npos;
}

}  // namespace

// The class decides what a caller of the file services sees: kCritical runs the critical-error
// handler, kDiskFull makes write return a short count without it, and kPlain just fails the call.
ErrorClass classify_errno(int err) {
  switch (err) {
    case EIO:
    case EROFS:
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
      return ErrorClass::kCritical;
    case ENOSPC:
    case EDQUOT:
      return ErrorClass::kDiskFull;
    default:
      return ErrorClass::kPlain;
  }
}

Dos::Dos(std::string start_dir, std::map<char, std::string> drive_map) : m_impl(new Impl) {
  m_impl->drive_map = std::move(drive_map);
  m_impl->start_dir = start_dir.empty() ? "/" : start_dir;
  const std::string& sd = m_impl->start_dir;
  if (sd.size() >= 2 && sd[1] == ':' && std::isalpha(static_cast<unsigned char>(sd[0]))) {
    // A DOS form such as "C:\HAM": that drive and folder.
    m_drive = std::toupper(static_cast<unsigned char>(sd[0])) - 'A';
    // If the folder cannot be entered, the drive stays selected with no entry in cwd, which counts
    // as its root folder.
    change_directory(sd);
    return;
  }
  // A host folder: the current directory of the drive whose root holds it
  // (drive C first, then the mapped drive with the longest root), else of
  // the first unmapped drive from C: on, which maps to "/".
  auto inside = [&](const std::string& root) {
    // The character after the root must be a slash, or the path must end there: "/home/ham" holds
    // "/home/ham/logs" but not "/home/hamster".
    return root == "/" ||
           (sd.compare(0, root.size(), root) == 0 && (sd.size() == root.size() || sd[root.size()] == '/'));
  };
  char letter = 0;
  if (inside(m_impl->root('C'))) {
    letter = 'C';
  } else {
    size_t best = 0;
    for (const auto& [l, folder] : m_impl->drive_map) {
      std::string r = m_impl->root(l);
      // Strictly longer wins, so of two drives with equally long roots the one that comes first in
      // the map is kept.
      if (inside(r) && r.size() > best) {
        best = r.size();
        letter = l;
      }
    }
    for (char l = 'C'; !letter && l <= 'Z'; ++l)
      if (!m_impl->drive_map.count(l)) letter = l;
  }
  if (!letter) letter = 'C';
  m_drive = letter - 'A';
  std::string root = m_impl->root(letter);
  // cwd holds components relative to the drive's root: with root "/home/ham", a start folder
  // "/home/ham/logs" is stored as just "logs".
  m_impl->cwd[letter] = split_components(root == "/" ? sd : sd.substr(root.size()));
}

Dos::~Dos() {
  // Descriptors still open are closed directly, not through close(), so neither planned faults nor
  // the critical-error handler come into play here.
  for (auto& [h, fd] : m_impl->handles) ::close(fd);
  delete m_impl;
}

// Resolves a DOS path to host path components, case-insensitively per
// component; "." and ".." are applied as DOS would.
std::string Dos::host_path(const std::string& dos_path) const {
  std::string path = dos_path;
  char letter = static_cast<char>('A' + m_drive);
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    path = path.substr(2);
  }
  std::string root = m_impl->root(letter);
  std::vector<std::string> parts;
  bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  // A relative path starts from the named drive's own current directory: "D:LOG.TXT" uses the one
  // kept for D even while C is the current drive.
  if (!absolute) {
    auto it = m_impl->cwd.find(letter);
    if (it != m_impl->cwd.end()) parts = it->second;
  }
  for (const auto& c : split_components(path)) {
    if (c == ".") continue;
    if (c == "..") {
      // At the drive's root ".." has nothing to remove and is ignored, so these steps cannot climb
      // above the root.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    // Each component is matched inside the folder that the components before it resolved to, so
    // they must be handled from left to right.
    parts.push_back(match_entry(join(root, parts), c));
  }
  return join(root, parts);
}

void Dos::raise(int err) const {
  // The handler runs before the failing call returns, so a flag it sets can be tested by the
  // caller right after the call.
  if (classify_errno(err) == ErrorClass::kCritical && m_critical) m_critical();
}

void Dos::add_fault(const DosFault& fault) { m_impl->faults.push_back(fault); }

void Dos::clear_faults() { m_impl->faults.clear(); }

// Returns the error number the call must fail with, or 0 to let it go on. The first entry that
// matches and has no skips left wins. With skip 2 and times 1, two matching calls pass, the third
// fails, and the entry is gone.
int Dos::planned_fault(DosCall call, int* partial) {
  auto& faults = m_impl->faults;
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    if (it->call != call && it->call != DosCall::kAny) continue;
    if (it->skip > 0) {
      --it->skip;
      continue;
    }
    // The fields are copied out first because the erase below invalidates the iterator.
    int err = it->err;
    bool completes = it->completes;
    if (partial) *partial = it->partial;
    // An entry whose times starts at 0 is not counted down and stays until clear_faults().
    if (it->times > 0 && --it->times == 0) faults.erase(it);
    // A fault that completes only runs the handler; the caller gets 0 and does its real work.
    if (!completes) return err;
    raise(err);
    return 0;
  }
  return 0;
}

int Dos::open(const std::string& path, int mode) {
  int flags = O_RDONLY;
  if ((mode & 3) == kOpenWrite) flags = O_WRONLY;
  if ((mode & 3) == kOpenReadWrite) flags = O_RDWR;
  std::string hp = host_path(path);
  if (int err = planned_fault(DosCall::kOpen)) {
    raise(err);
    return -1;
  }
  int fd = ::open(hp.c_str(), flags | O_CLOEXEC);
  if (fd < 0) {
    raise(errno);
    return -1;
  }
  struct stat st;
  // The host lets a folder be opened for reading, so it is refused here; this plain failure does
  // not run the handler.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return m_impl->new_handle(fd);
}

int Dos::create(const std::string& path) {
  std::string hp = host_path(path);
  if (int err = planned_fault(DosCall::kCreate)) {
    raise(err);
    return -1;
  }
  if (wild_name(path)) return -1;
  int fd = ::open(hp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    raise(errno);
    return -1;
  }
  return m_impl->new_created_handle(fd, hp);
}

int Dos::create_new(const std::string& path) {
  std::string hp = host_path(path);
  if (int err = planned_fault(DosCall::kCreate)) {
    raise(err);
    return -1;
  }
  if (wild_name(path)) return -1;
  // O_EXCL makes the host test for the name and create it in one step. An existing file fails as a
  // plain error, without the handler.
  int fd = ::open(hp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    raise(errno);
    return -1;
  }
  return m_impl->new_created_handle(fd, hp);
}

int Dos::read(int handle, void* buffer, int count) {
  int fd = m_impl->fd_of(handle);
  if (fd < 0 || count < 0) return -1;
  int done = 0;
  auto* p = static_cast<char*>(buffer);
  int partial = 0;
  int planned = planned_fault(DosCall::kRead, &partial);
  // A planned fault still reads up to its partial count, so the file position moves as in a real
  // failure: count 512 and partial 100 give at most 100 bytes, then the handler runs. With no byte
  // read the result is -1.
  int limit = planned ? std::min(count, partial) : count;
  while (done < limit) {
    ssize_t n = ::read(fd, p + done, static_cast<size_t>(limit - done));
    if (n < 0) {
      // A signal that interrupts the read is no error; the loop tries again for the rest.
      if (errno == EINTR) continue;
      raise(errno);
      return done > 0 ? done : -1;
    }
    if (n == 0) break;
    done += static_cast<int>(n);
  }
  if (planned) {
    raise(planned);
    return done > 0 ? done : -1;
  }
  return done;
}

int Dos::write(int handle, const void* buffer, int count) {
  int fd = m_impl->fd_of(handle);
  if (fd < 0 || count < 0) return -1;
  int partial = 0;
  int planned = planned_fault(DosCall::kWrite, &partial);
  if (planned) count = std::min(count, partial);
  // A planned fault can cut the count to 0 as well; it must not be taken for a truncate request.
  if (count == 0 && !planned) {
    // DOS truncates (or extends) the file at the current position.
    off_t pos = lseek(fd, 0, SEEK_CUR);
    if (pos >= 0 && ftruncate(fd, pos) != 0) {
      raise(errno);
      return -1;
    }
    return 0;
  }
  int done = 0;
  auto* p = static_cast<const char*>(buffer);
  int err = 0;
  while (done < count) {
    ssize_t n = ::write(fd, p + done, static_cast<size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) break;
    done += static_cast<int>(n);
  }
  // A real host error takes precedence over the planned one.
  if (!err) err = planned;
  if (!err) return done;
  // The result can be 0 and the handler is not run, so callers must compare it with the count they
  // asked for to notice a full disk.
  if (classify_errno(err) == ErrorClass::kDiskFull) return done;  // short write: the disk is full
  raise(err);
  return done > 0 ? done : -1;
}

long Dos::seek(int handle, long offset, int origin) {
  int fd = m_impl->fd_of(handle);
  if (fd < 0) return -1;
  // An origin out of range would map to SEEK_SET here; the next test rejects it before the file
  // position is touched.
  int whence = origin == kSeekCur ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : SEEK_SET;
  if (origin < kSeekSet || origin > kSeekEnd) return -1;
  off_t r = lseek(fd, offset, whence);
  return r < 0 ? -1 : static_cast<long>(r);
}

bool Dos::close(int handle) {
  auto it = m_impl->handles.find(handle);
  if (it == m_impl->handles.end()) return false;
  int rc = ::close(it->second);
  int err = errno;
  // The handle is forgotten whatever the host's close returned, so it cannot be used or closed a
  // second time. A planned fault is applied only after this, and so leaks no descriptor.
  m_impl->handles.erase(it);
  m_impl->created.erase(handle);
  if (int planned = planned_fault(DosCall::kClose)) {
    rc = -1;
    err = planned;
  }
  if (rc != 0 && err != EINTR) {
    raise(err);
    return false;
  }
  return true;
}

int Dos::duplicate(int handle) {
  int fd = m_impl->fd_of(handle);
  if (fd < 0) return -1;
  if (int err = planned_fault(DosCall::kDuplicate)) {
    raise(err);
    return -1;
  }
  // The new descriptor shares its file position with the old one, so a seek or read through either
  // handle moves both.
  int nfd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (nfd < 0) return -1;
  return m_impl->new_handle(nfd);
}

bool Dos::remove(const std::string& path) {
  std::string hp = host_path(path);
  if (int err = planned_fault(DosCall::kRemove)) {
    raise(err);
    return false;
  }
  struct stat st;
  // lstat looks at the name itself, so a symbolic link to a folder is not refused and only the
  // link is removed.
  if (lstat(hp.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  if (::unlink(hp.c_str()) != 0) {
    raise(errno);
    return false;
  }
  return true;
}

bool Dos::rename(const std::string& from, const std::string& to) {
  std::string a = host_path(from);
  std::string b = host_path(to);
  if (int err = planned_fault(DosCall::kRename)) {
    raise(err);
    return false;
  }
  struct stat st;
  if (lstat(a.c_str(), &st) != 0) return false;
  // DOS refuses to rename onto an existing name.
  if (lstat(b.c_str(), &st) == 0) return false;
  if (::rename(a.c_str(), b.c_str()) != 0) {
    raise(errno);
    return false;
  }
  return true;
}

// Returns the free bytes of the file system holding a host folder, or -1.
static int64_t host_free_space(const std::string& folder) {
  struct statvfs sv;
  if (statvfs(folder.c_str(), &sv) != 0) return -1;
  // Both factors are widened before multiplying: 2,000,000 blocks of 4,096 bytes are
  // 8,192,000,000, more than 32 bits hold.
  return static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
}

int64_t Dos::free_space(int drive) {
  // Drive 0 means the current drive and 1 is A, so 3 gives C. set_drive counts from 0 for A
  // instead.
  char letter = static_cast<char>('A' + (drive == 0 ? m_drive : drive - 1));
  if (int err = planned_fault(DosCall::kFreeSpace)) {
    raise(err);
    return -1;
  }
  return host_free_space(m_impl->root(letter));
}

int64_t Dos::free_space_of(const std::string& dos_path) {
  if (int err = planned_fault(DosCall::kFreeSpace)) {
    raise(err);
    return -1;
  }
  // A path that names a file or nothing yet: the folder above it.
  std::string hp = host_path(dos_path.empty() ? std::string(".") : dos_path);
  struct stat st;
  // Strips one component at a time until a folder is found: "/home/ham/new/log.txt" ends at
  // "/home/ham" if "new" does not exist. The loop stops at "/" at the latest.
  while (hp.size() > 1 && (stat(hp.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    size_t cut = hp.rfind('/');
    hp = cut == 0 || cut == std::string::npos ? "/" : hp.substr(0, cut);
  }
  return host_free_space(hp);
}

bool Dos::set_drive(int drive) {
  if (drive < 0 || drive >= 26) return false;
  // Only the letter's range is checked, not whether the drive is mapped. The current directories
  // of the drives are left as they are.
  m_drive = drive;
  return true;
}

std::string Dos::current_directory() const {
  auto it = m_impl->cwd.find(static_cast<char>('A' + m_drive));
  std::string out = "\\";
  if (it == m_impl->cwd.end()) return out;
  for (size_t i = 0; i < it->second.size(); ++i) {
    if (i) out += '\\';
    // Upper case is for this result only; current_path() gives the same components in their stored
    // case, with the drive in front.
    for (char c : it->second[i]) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string Dos::current_path() const {
  std::string out = std::string(1, static_cast<char>('A' + m_drive)) + ":\\";
  auto it = m_impl->cwd.find(static_cast<char>('A' + m_drive));
  if (it == m_impl->cwd.end()) return out;
  for (size_t i = 0; i < it->second.size(); ++i) out += (i ? "\\" : "") + it->second[i];
  return out;
}

bool Dos::change_directory(const std::string& path) {
  std::string p = path;
  char letter = static_cast<char>('A' + m_drive);
  if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
  }
  std::string hp = host_path(p);
  if (int err = planned_fault(DosCall::kChangeDirectory)) {
    raise(err);
    return false;
  }
  struct stat st;
  // On failure the drive keeps its previous current directory.
  if (stat(hp.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::string root = m_impl->root(letter);
  // host_path() builds its result on this same root, so cutting off the root's length leaves the
  // part below it.
  std::string rest = root == "/" ? hp : hp.substr(root.size());
  // Only the named drive's directory changes; m_drive does not, so "D:\LOGS" leaves C current.
  m_impl->cwd[letter] = split_components(rest);
  return true;
}

}  // namespace zt
