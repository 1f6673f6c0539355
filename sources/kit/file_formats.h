// The file formats of a file transfer that every source writes, in the order
// ICAP_IMAGEFILEFORMAT offers them; BMP is the format until one is chosen.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "twain/protocol/twain_protocol.h"

namespace korvel::source {

inline constexpr std::array<uint16_t, 4> kFileFormats{twain::TWFF_BMP, twain::TWFF_TIFF,
                                                      twain::TWFF_PNG, twain::TWFF_JFIF};
inline constexpr uint16_t kDefaultFileFormat = twain::TWFF_BMP;

inline bool IsFileFormat(uint16_t format) {
  return std::ranges::find(kFileFormats, format) != kFileFormats.end();
}

}  // namespace korvel::source
