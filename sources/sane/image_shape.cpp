/*
 * Checks the parameters a backend reports and turns them into an ImageShape, or into the reason
 * for refusing them. CheckParameters works in order: format, depth and signs come first, so that
 * the size arithmetic after them runs on positive values in 64 bits. SameFrameGeometry then holds
 * the later frames of a three-pass scan to the shape of the first.
 */
#include "sources/sane/image_shape.h"

#include "sources/sane/checked_text.h"
#include "twain/protocol/twain_protocol.h"

namespace ksane {
namespace {

ShapeCheck Refused(std::string why) { return ShapeCheck{std::nullopt, std::move(why)}; }

bool IsColourFrame(int format) {
  return format == SANE_FRAME_RED || format == SANE_FRAME_GREEN || format == SANE_FRAME_BLUE;
}

}  // namespace

ShapeCheck CheckParameters(const SANE_Parameters& p) {
  ImageShape shape;
  const int format = RawValue(p.format);
  if (format == SANE_FRAME_GRAY) {
    shape.samples = 1;
  } else if (format == SANE_FRAME_RGB) {
    shape.samples = 3;
  } else if (IsColourFrame(format)) {
    shape.samples = 3;
    // samples counts the finished pixel, 3, although each frame carries one colour.
    shape.frames = Frames::threePass;
  } else {
    return Refused("unknown frame format " + std::to_string(format));
  }
  if (p.depth != 1 && p.depth != 8 && p.depth != 16) {
    return Refused("unsupported depth " + std::to_string(p.depth));
  }
  if (p.depth == 1 && shape.samples == 3) return Refused("1-bit colour is not supported");
  if (p.pixels_per_line <= 0)
    return Refused("pixels per line " + std::to_string(p.pixels_per_line));
  if (p.lines < -1 || p.lines == 0) return Refused("lines " + std::to_string(p.lines));
  if (shape.frames == Frames::threePass && p.lines < 0) {
    return Refused("three-pass frames of unknown length");
  }
  // The samples one frame's line carries: one for each pass of a three-pass scan.
  const uint64_t frameSamples = shape.frames == Frames::threePass ? 1 : shape.samples;
  // Rounded up to whole bytes: 100 pixels need 13 bytes at 1 bit, 300 as 8-bit RGB, and 100 in one
  // frame of an 8-bit three-pass scan.
  const uint64_t needed = (uint64_t(p.pixels_per_line) * frameSamples * p.depth + 7) / 8;
  if (p.bytes_per_line <= 0 || uint64_t(p.bytes_per_line) < needed) {
    return Refused("bytes per line " + std::to_string(p.bytes_per_line) + " below the " +
                   std::to_string(needed) + " the pixels need");
  }
  // Where the pixels need 300 bytes, lines of 300 to 4696 bytes pass the checks on either side of
  // this value.
  const uint64_t lineBytes = uint64_t(p.bytes_per_line);
  // Padding to a word or two is what devices add; more is a line the source would hold for nothing.
  if (lineBytes > 2 * needed + 4096) {
    return Refused("bytes per line " + std::to_string(p.bytes_per_line) + " far above the " +
                   std::to_string(needed) + " the pixels need");
  }
  // The finished line with all its samples. For a three-pass scan it is about three times a
  // frame's line: 100 pixels at 8 bits give 300 bytes.
  const uint64_t packed = (uint64_t(p.pixels_per_line) * shape.samples * p.depth + 7) / 8;
  if (lineBytes > kMaxLineBytes || packed > kMaxLineBytes) return Refused("line too long");
  // The factor 3 covers the three frames of a three-pass scan and is applied to the other formats
  // too. The product cannot wrap: the line is at most 2^30 bytes by now and lines is below 2^31.
  // An image of unknown length has no total to test here.
  if (p.lines > 0 && lineBytes * 3 * uint64_t(p.lines) > kMaxImageBytes) {
    return Refused("image too large: " + std::to_string(p.lines) + " lines of " +
                   std::to_string(lineBytes) + " bytes");
  }
  shape.width = p.pixels_per_line;
  shape.lines = p.lines;
  // Both casts keep the value, since the sizes were held to kMaxLineBytes above.
  shape.lineBytes = static_cast<uint32_t>(lineBytes);
  shape.packedBytes = static_cast<uint32_t>(packed);
  shape.depth = p.depth;
  shape.pixelType = shape.samples == 3 ? twain::TWPT_RGB
                    : p.depth == 1     ? twain::TWPT_BW
                                       : twain::TWPT_GRAY;
  return ShapeCheck{shape, {}};
}

// Compares with lineBytes, the device's own line with its padding, not with packedBytes.
bool SameFrameGeometry(const ImageShape& first, const SANE_Parameters& next) {
  return IsColourFrame(RawValue(next.format)) && next.depth == first.depth &&
         next.pixels_per_line == first.width && next.lines == first.lines &&
         next.bytes_per_line == static_cast<SANE_Int>(first.lineBytes);
}

}  // namespace ksane
