// The pages of a multi-page TIFF, one a directory, as libtiff reads them.
#pragma once

#include <string>
#include <vector>

namespace korvel::test {

struct TiffPage {
  int width = 0;
  int height = 0;
  int samplesPerPixel = 0;
  int bitsPerSample = 0;
  float xResolution = 0;  // dots per inch
  float yResolution = 0;
  std::string rows;  // top-down, each row as libtiff gives it
};

// Empty when libtiff cannot open the file.
std::vector<TiffPage> ReadTiffPages(const std::string& path);

}  // namespace korvel::test
