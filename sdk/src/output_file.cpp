/*
 * Creates a uniquely named temporary file, lets the caller write to it through the sink or the
 * stream, and moves it over the target in Commit. Until Commit has succeeded, the destructor
 * closes and deletes the temporary file, also after a Commit that threw.
 */
#include "output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>

#include "korvel/errors.h"

namespace korvel::sdk {
namespace {

// ".<name>.<pid>.<n>" in the target's folder, where a rename is atomic;
// created as open() creates files, so the umask gives its permissions.
std::FILE* CreateTemporary(const std::string& target, std::string& name) {
  // Shared by all threads of the process, so two files for one target get different names.
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path path(target);
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    name = (path.parent_path() / ("." + path.filename().string() + "." + std::to_string(getpid()) +
                                  "." + std::to_string(counter++)))
               .string();
    fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken is worth another try, with the next counter value; other errors
    // end the loop at once.
    if (fd < 0 && (errno != EEXIST || attempt > 100)) {
      throw WriteError(SystemFailure(target, errno));
    }
  }
  std::FILE* file = fdopen(fd, "w+b");
  if (file == nullptr) {
    // Saved first, as close and unlink may change errno.
    const int error = errno;
    close(fd);
    unlink(name.c_str());
    throw WriteError(SystemFailure(target, error));
  }
  return file;
}

}  // namespace

// CreateTemporary fills fTemporary while fFile is initialised, so fTemporary must stay declared
// before fFile, and fFile before fSink.
OutputFile::OutputFile(const std::string& target)
    : fTarget(target), fFile(CreateTemporary(target, fTemporary)), fSink(fFile, target) {}

OutputFile::~OutputFile() {
  if (!fCommitted) Discard();
}

void OutputFile::Discard() noexcept {
  if (fFile != nullptr) std::fclose(fFile);
  fFile = nullptr;
  unlink(fTemporary.c_str());
}

void OutputFile::StartWriteback() noexcept {
  if (std::fflush(fFile) != 0) return;
  sync_file_range(fileno(fFile), 0, 0, SYNC_FILE_RANGE_WRITE);
}

void OutputFile::Commit() {
  // The data must be on the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (std::fflush(fFile) != 0 || fsync(fileno(fFile)) != 0) {
    throw WriteError(SystemFailure(fTarget, errno));
  }
  const int closed = std::fclose(fFile);
  // fclose ends the stream even when it fails, so Discard must not close it again.
  fFile = nullptr;
  if (closed != 0) throw WriteError(SystemFailure(fTarget, errno));
  if (std::rename(fTemporary.c_str(), fTarget.c_str()) != 0) {
    throw WriteError(SystemFailure(fTarget, errno));
  }
  fCommitted = true;
}

}  // namespace korvel::sdk
