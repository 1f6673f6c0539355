// Where a writer's bytes go: a file or a caller's stream. Every failure is a
// WriteError naming the destination.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

namespace korvel::sdk {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(const void* data, size_t size) = 0;
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  // Bytes written so far (the offsets of a PDF's objects).
  uint64_t Written() const { return fWritten; }

 protected:
  uint64_t fWritten = 0;
};

class FileSink : public ByteSink {
 public:
  FileSink(std::FILE* file, std::string name) : fFile(file), fName(std::move(name)) {}
  void Write(const void* data, size_t size) override;

 private:
  std::FILE* fFile;
  std::string fName;
};

class StreamSink : public ByteSink {
 public:
  explicit StreamSink(std::ostream& out) : fOut(out) {}
  void Write(const void* data, size_t size) override;

 private:
  std::ostream& fOut;
};

// "<name>: <the system's reason for errno>".
std::string SystemFailure(const std::string& name, int error);

}  // namespace korvel::sdk
