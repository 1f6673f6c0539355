#include "replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "image/image_error.h"

namespace kvimage {
namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
  throw EKVImageError("Cannot save the image as \"" + path + "\": " + std::strerror(error));
}

// The new file beside the target, removed unless it was renamed into place.
class TTemporaryFile {
 public:
  explicit TTemporaryFile(const std::string& path) {
    const std::filesystem::path target(path);
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on "." + string.
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    fName = (folder / hidden).string();
    fFd = mkostemp(fName.data(), O_CLOEXEC);
    if (fFd < 0) Fail(path, errno);
  }
  ~TTemporaryFile() {
    if (fFd >= 0) close(fFd);
    if (!fKept) unlink(fName.c_str());
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  int Fd() const { return fFd; }
  const std::string& Name() const { return fName; }
  // Closes it; false with errno set when the last writes failed.
  bool Close() {
    const int fd = fFd;
    fFd = -1;
    return close(fd) == 0;
  }
  void Keep() { fKept = true; }

 private:
  std::string fName;
  int fFd = -1;
  bool fKept = false;
};

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A new file gets the permissions of any file the user creates.
mode_t CreationMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes) {
  TTemporaryFile file(path);
  if (fchmod(file.Fd(), CreationMode()) != 0 || !WriteAll(file.Fd(), bytes) ||
      fsync(file.Fd()) != 0 || !file.Close()) {
    Fail(path, errno);
  }
  if (rename(file.Name().c_str(), path.c_str()) != 0) Fail(path, errno);
  file.Keep();
}

}  // namespace kvimage
