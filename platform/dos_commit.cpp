// The DOS file services that bring saved files to the disk: commit file
// (function 0x68), an fsync of the file and, the first time for a file
// the handle created, of its folder; and the one-step replace of a whole
// file, the host's rename over an existing name, which DOS does not have.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/dos.h"
#include "platform/dos_internal.h"

namespace zt {

namespace {

// The folder part of a host path.
std::string folder_of(const std::string& path) {
  size_t cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

// Flushes a host folder's entries; returns 0 or the errno. A file system
// that cannot flush a folder (EINVAL) has nothing to flush.
int sync_folder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return err == EINVAL ? 0 : err;
}

// Flushes a descriptor; returns 0 or the errno (EINVAL: a file that has
// nothing to flush, a device).
int sync_file(int fd) {
  int err = fsync(fd) == 0 ? 0 : errno;
  return err == EINVAL ? 0 : err;
}

// The file a host path finally names: symbolic links followed, a dangling
// one's target included (it is the file a save makes).
std::string final_target(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char buf[PATH_MAX];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf)) return path;
    std::string target(buf, static_cast<size_t>(n));
    path = target[0] == '/' ? target : folder_of(path) + "/" + target;
  }
  return path;
}

}  // namespace

bool Dos::commit(int handle) {
  int fd = m_impl->fd_of(handle);
  if (fd < 0) return false;
  int err = planned_fault(DosCall::kCommit);
  if (!err) err = sync_file(fd);
  if (!err) {
    auto it = m_impl->created.find(handle);
    if (it != m_impl->created.end()) {
      err = sync_folder(folder_of(it->second));
      if (!err) m_impl->created.erase(it);
    }
  }
  if (err) {
    raise(err);
    return false;
  }
  return true;
}

ReplaceResult Dos::replace(const std::string& path, const std::string& temp_name, const void* data, int size) {
  std::string target = final_target(host_path(path));
  std::string dir = folder_of(target);
  std::string temp = dir + "/" + dos_detail::match_entry(dir, temp_name);
  if (int err = planned_fault(DosCall::kCreate)) {
    raise(err);
    return ReplaceResult::kNoTemp;
  }
  // A file left under the temporary name (a save cut short) goes first, and
  // so does anything else but a folder: a link there is never written
  // through.
  struct stat st;
  if (lstat(temp.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(temp.c_str());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    raise(errno);
    return ReplaceResult::kNoTemp;
  }
  // The new file gets the old one's permissions (a file kept private stays
  // so); a new name gets what a create gives.
  if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 07777);
  const char* bytes = static_cast<const char*>(data);
  int done = 0, err = planned_fault(DosCall::kWrite);
  while (!err && done < size) {
    ssize_t n = ::write(fd, bytes + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) err = n < 0 ? errno : ENOSPC;
    else done += static_cast<int>(n);
  }
  if (!err) err = planned_fault(DosCall::kCommit);
  if (!err) err = sync_file(fd);
  if (::close(fd) != 0 && !err && errno != EINTR) err = errno;
  if (!err) err = planned_fault(DosCall::kRename);
  if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    if (classify_errno(err) != ErrorClass::kDiskFull) raise(err);
    return ReplaceResult::kFailed;
  }
  if (int e = sync_folder(dir)) raise(e);  // the rename stands; only its flush is in doubt
  return ReplaceResult::kDone;
}

}  // namespace zt
