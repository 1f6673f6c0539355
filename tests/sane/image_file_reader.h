// Image files read back into the reference layout (packed rows, 1 bit with
// 0 as black, 16-bit samples in host order, colour as R, G, B).
#pragma once

#include <string>

#include "sane_reference.h"

namespace korvel::test {

// BMP through its DIB, TIFF, PNG, and JPEG decoded to 8-bit samples.
Image ReadImageFile(const std::string& path);

}  // namespace korvel::test
