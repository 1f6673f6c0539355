/*
 * Writes lines through one C stdio file; the results of opening, seeking, writing, flushing and
 * closing pass through Check, which turns a failure into EInOutError.
 */
#include "rtl/text_file.h"

#include <cerrno>
#include <cstring>

#include "rtl/exceptions.h"

namespace rtl {

TTextFile::~TTextFile() {
  // A destructor must not raise, so a failed close goes unreported here; call Close first to learn
  // of it.
  if (fFile) std::fclose(fFile);
}

void TTextFile::Open(const std::string& fileName, const char* mode) {
  Close();
  fName = fileName;
  fFile = std::fopen(fileName.c_str(), mode);
  Check(fFile != nullptr, "open");
}

void TTextFile::Rewrite(const std::string& fileName) { Open(fileName, "wb"); }

void TTextFile::Append(const std::string& fileName) {
  // Appending needs an existing file, as the run time's Append does.
  Open(fileName, "r+b");
  // The r+b mode starts at the beginning; without the seek, new lines would overwrite old ones.
  Check(std::fseek(fFile, 0, SEEK_END) == 0, "seek");
}

void TTextFile::WriteLine(const std::string& text) {
  Check(fFile != nullptr, "write");
  Check(std::fwrite(text.data(), 1, text.size(), fFile) == text.size() &&
            std::fputs("\r\n", fFile) >= 0,
        "write");
}

void TTextFile::Flush() {
  if (fFile) Check(std::fflush(fFile) == 0, "flush");
}

void TTextFile::Close() {
  if (!fFile) return;
  std::FILE* file = fFile;
  // Cleared first, so that after a failed close neither another Close nor the destructor closes
  // the file again.
  fFile = nullptr;
  Check(std::fclose(file) == 0, "close");
}

void TTextFile::Check(bool ok, const std::string& what) {
  if (ok) return;
  const int code = fFile == nullptr && errno == 0 ? EBADF : errno;
  throw EInOutError("I/O error " + std::to_string(code) + " (" + what + " \"" + fName +
                        "\": " + std::strerror(code) + ")",
                    code);
}

}  // namespace rtl
