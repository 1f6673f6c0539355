// A file that takes its name only when complete: it is written under a
// temporary name in the same folder and renamed at Commit. Not committed,
// it is removed.
#pragma once

#include <cstdio>
#include <string>

#include "byte_sink.h"

namespace korvel::sdk {

class OutputFile {
 public:
  // Throws WriteError when the temporary file cannot be created.
  explicit OutputFile(const std::string& target);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  ByteSink& Sink() { return fSink; }
  std::FILE* Stream() { return fFile; }
  const std::string& TemporaryName() const { return fTemporary; }
  // Starts the disk's writing of what is written so far without waiting for
  // it, so that Commit waits only for the rest; a failure shows at Commit.
  void StartWriteback() noexcept;
  // Flushes to the disk, closes and renames; throws WriteError.
  void Commit();

 private:
  void Discard() noexcept;

  std::string fTarget;
  std::string fTemporary;
  std::FILE* fFile = nullptr;
  FileSink fSink;
  bool fCommitted = false;
};

}  // namespace korvel::sdk
