// The image a started scan will deliver, from the backend's parameters,
// checked so that no size a backend reports can make a buffer too small.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <optional>
#include <string>

namespace ksane {

enum class Frames { single, threePass };

struct ImageShape {
  int32_t width = 0;         // pixels per line
  int32_t lines = 0;         // -1: not known before the end of the image
  uint32_t lineBytes = 0;    // bytes per line as the device sends them, padding included
  uint32_t packedBytes = 0;  // bytes the pixels of one line need
  int32_t depth = 8;         // bits per sample: 1, 8 or 16
  int32_t samples = 1;       // per pixel: 1 grey, 3 colour
  Frames frames = Frames::single;
  uint16_t pixelType = 0;  // TWPT_BW, TWPT_GRAY or TWPT_RGB

  int32_t BitsPerPixel() const { return depth * samples; }
  bool KnownLength() const { return lines >= 0; }
};

// The largest image the source accepts, in bytes.
inline constexpr uint64_t kMaxImageBytes = uint64_t{1} << 36;
// The longest line, in bytes, so a line's size fits 32 bits with room.
inline constexpr uint64_t kMaxLineBytes = uint64_t{1} << 30;

// The shape of the parameters of the first frame, or the reason they are refused.
struct ShapeCheck {
  std::optional<ImageShape> shape;
  std::string error;
};
ShapeCheck CheckParameters(const SANE_Parameters& parameters);

// A later frame of a three-pass scan must match the first one.
bool SameFrameGeometry(const ImageShape& first, const SANE_Parameters& next);

}  // namespace ksane
