// Image files of a page for the file transfer, written row by row as the
// rows come, top-down, so a scanner's rows need not be kept: BMP (the
// DIB with a file header), TIFF (uncompressed; 1 bit as MinIsBlack with 0 as
// black), PNG (1, 8 and 16-bit grey, 8 and 16-bit colour, palette) and JPEG
// (quality 90, from the high bytes of 16-bit samples; 1 bit as 8-bit grey,
// palette as colour). A build without the image libraries writes BMP only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sources/kit/page_image.h"

namespace korvel::source {

// The error text, or nothing when the file was written; also the text when
// the page's rows stopped, leaving the file unfinished.
std::optional<std::string> WriteImageFile(const PageRows& page, uint16_t twff,
                                          const std::string& path);
inline std::optional<std::string> WriteImageFile(const CollectedImage& image, uint16_t twff,
                                                 const std::string& path) {
  return WriteImageFile(RowsOf(image), twff, path);
}

}  // namespace korvel::source
