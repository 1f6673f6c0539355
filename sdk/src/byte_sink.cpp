/*
 * Passes bytes to a C file or a C++ stream and counts them only after a successful write, so a
 * failure throws before Written() moves.
 */
#include "byte_sink.h"

#include <cerrno>
#include <cstring>

#include "korvel/errors.h"

namespace korvel::sdk {

std::string SystemFailure(const std::string& name, int error) {
  return name + ": " + std::strerror(error);
}

void FileSink::Write(const void* data, size_t size) {
  // An empty buffer may have a null pointer.
  if (size == 0) return;
  if (std::fwrite(data, 1, size, fFile) != size) throw WriteError(SystemFailure(fName, errno));
  fWritten += size;
}

void StreamSink::Write(const void* data, size_t size) {
  if (size == 0) return;
  fOut.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!fOut) throw WriteError("the output stream failed");
  fWritten += size;
}

}  // namespace korvel::sdk
