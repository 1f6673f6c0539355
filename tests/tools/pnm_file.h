// A PNM file's header and the bytes after it.
#pragma once

#include <optional>
#include <string>

namespace korvel::test {

struct PnmFile {
  std::string magic;  // "P4", "P5" or "P6"
  int width = 0;
  int height = 0;
  int maxValue = 1;  // 1 for P4
  std::string pixels;
};

// None when the text is no binary PNM.
std::optional<PnmFile> ReadPnm(const std::string& bytes);

}  // namespace korvel::test
