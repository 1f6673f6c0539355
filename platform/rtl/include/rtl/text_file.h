// A text file written line by line; failures raise EInOutError.
#pragma once

#include <cstdio>
#include <string>

namespace rtl {

class TTextFile {
 public:
  TTextFile() = default;
  TTextFile(const TTextFile&) = delete;
  TTextFile& operator=(const TTextFile&) = delete;
  ~TTextFile();

  // Creates the file or empties it.
  void Rewrite(const std::string& fileName);
  // Opens an existing file for appending.
  void Append(const std::string& fileName);
  // Writes the text and a carriage return and line feed.
  void WriteLine(const std::string& text);
  void Flush();
  void Close();
  bool IsOpen() const { return fFile != nullptr; }

 private:
  void Open(const std::string& fileName, const char* mode);
  void Check(bool ok, const std::string& what);

  std::FILE* fFile = nullptr;
  std::string fName;
};

}  // namespace rtl
