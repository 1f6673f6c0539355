// File attributes, deletion, and files opened through registered handles.
#include "win/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "errno_error.h"
#include "handle_ids.h"
#include "posix_path.h"

namespace {

using korvel::win::ErrorFromErrno;
using korvel::win::PosixPath;

// The mutex guards the table only: descriptors are looked up under it but read, written and closed
// after it is released, so one slow file does not hold up the others. Ids start at 0x18, which is
// (1 << 4) | 0x8.
struct Files {
  std::mutex mutex;
  std::unordered_map<uintptr_t, int> descriptors;
  korvel::win::HandleIds ids{0x8};
};

Files& files() {
  static Files instance;
  return instance;
}

// Hands back a copy of the descriptor number, with the lock already released. The last error is
// set here, so callers just return FALSE.
std::optional<int> descriptorOf(HANDLE h) {
  Files& f = files();
  std::lock_guard lock(f.mutex);
  auto it = f.descriptors.find(korvel::win::IdOf(h));
  if (it == f.descriptors.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return std::nullopt;
  }
  return it->second;
}

// Call directly after the failing POSIX call, before anything else can overwrite errno.
BOOL failWithErrno() {
  SetLastError(ErrorFromErrno(errno));
  return FALSE;
}

// GENERIC_READ | GENERIC_WRITE with CREATE_ALWAYS gives O_CLOEXEC | O_RDWR | O_CREAT | O_TRUNC.
// Access with neither bit opens for reading; a disposition not listed gives no flags, which
// CreateFileA reports as an invalid parameter.
std::optional<int> openFlags(DWORD access, DWORD disposition) {
  int flags = O_CLOEXEC;
  const bool reads = (access & GENERIC_READ) != 0;
  const bool writes = (access & GENERIC_WRITE) != 0;
  flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  switch (disposition) {
    case CREATE_NEW:
      // Never through a link planted where the new file should be.
      return flags | O_CREAT | O_EXCL | O_NOFOLLOW;
    case CREATE_ALWAYS:
      return flags | O_CREAT | O_TRUNC;
    case OPEN_EXISTING:
      return flags;
    default:
      return std::nullopt;
  }
}

}  // namespace

DWORD GetFileAttributesA(LPCSTR path) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat info {};
  if (stat(PosixPath(path).c_str(), &info) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
  // Judged by the owner's write bit alone, not by whether this process may write.
  if ((info.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  // NORMAL is used only when no other bit is set: a file of mode 0644 is NORMAL, one of mode 0444
  // is READONLY.
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

BOOL DeleteFileA(LPCSTR path) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return unlink(PosixPath(path).c_str()) == 0 ? TRUE : failWithErrno();
}

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD /*share*/, void* /*security*/,
                   DWORD disposition, DWORD /*flags*/, HANDLE /*tmpl*/) {
  const std::optional<int> flags = openFlags(access, disposition);
  if (path == nullptr || !flags) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // The mode counts only when the call creates the file: access for its owner and nobody else.
  const int fd = open(PosixPath(path).c_str(), *flags, 0600);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  Files& f = files();
  std::lock_guard lock(f.mutex);
  const uintptr_t id = f.ids.Next();
  f.descriptors.emplace(id, fd);
  return korvel::win::HandleOf<HANDLE>(id);
}

BOOL ReadFile(HANDLE h, LPVOID buf, DWORD toRead, DWORD* read, void* /*overlapped*/) {
  const std::optional<int> fd = descriptorOf(h);
  if (!fd) return FALSE;
  // A count of 0 is the end of the file and still a success, so callers must look at the count to
  // stop. A short read is passed on as it is.
  const ssize_t count = ::read(*fd, buf, toRead);
  if (count < 0) return failWithErrno();
  if (read != nullptr) *read = static_cast<DWORD>(count);
  return TRUE;
}

BOOL WriteFile(HANDLE h, const void* buf, DWORD toWrite, DWORD* written, void* /*overlapped*/) {
  const std::optional<int> fd = descriptorOf(h);
  if (!fd) return FALSE;
  // write may take less than it was given, so the rest is offered again: 10 bytes may go out as 6,
  // then 4.
  DWORD done = 0;
  while (done < toWrite) {
    const ssize_t count = ::write(*fd, static_cast<const char*>(buf) + done, toWrite - done);
    // Interrupted before a byte was taken: the same range is tried again.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return failWithErrno();
    done += static_cast<DWORD>(count);
  }
  if (written != nullptr) *written = done;
  return TRUE;
}

BOOL CloseHandle(HANDLE h) {
  int fd = -1;
  {
    Files& f = files();
    std::lock_guard lock(f.mutex);
    auto it = f.descriptors.find(korvel::win::IdOf(h));
    if (it == f.descriptors.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    fd = it->second;
    // Erased under the lock before the descriptor is closed. A second close of this handle finds
    // no entry, so it cannot close a descriptor number the system has since given to another file.
    f.descriptors.erase(it);
  }
  return close(fd) == 0 ? TRUE : failWithErrno();
}
