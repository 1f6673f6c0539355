// The device's scan settings in TWAIN's terms, over the well-known SANE
// option names: resolution, mode and depth as pixel type and bit depth, the
// geometry in inches, and the document source as flatbed, feeder and duplex.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sources/sane/option_set.h"

namespace ksane {

enum class Axis { horizontal, vertical };

enum class ModeKind { lineart, gray, color, other };
ModeKind ClassifyMode(std::string_view mode);

enum class SourceKind { flatbed, feeder, duplex };
SourceKind ClassifySource(std::string_view source);

// Edges in inches.
struct Frame {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// A setting as the device took it: refused, taken as asked, or taken with
// another value.
enum class Taken { refused, exact, changed };

class ScanOptions {
 public:
  ScanOptions(OptionSet& options, SANE_Handle handle) : fOptions(options), fHandle(handle) {}

  OptionSet& Options() const { return fOptions; }

  const OptionInfo* ResolutionOption(Axis axis) const;
  std::optional<double> Resolution(Axis axis) const;
  Taken SetResolution(Axis axis, double dpi);

  std::vector<uint16_t> PixelTypes() const;
  std::optional<uint16_t> PixelType() const;
  Taken SetPixelType(uint16_t pixelType);
  // Bits per pixel, for the current pixel type.
  std::vector<uint16_t> BitDepths() const;
  std::optional<uint16_t> BitDepth() const;
  Taken SetBitDepth(uint16_t bitsPerPixel);

  // The whole area the geometry options allow, and the frame they hold now.
  std::optional<Frame> Area() const;
  std::optional<Frame> CurrentFrame() const;
  Taken SetFrame(const Frame& frame);

  bool HasFeeder() const;
  bool HasDuplex() const;
  bool FeederSelected() const;
  bool DuplexSelected() const;
  Taken SelectSource(bool feeder, bool duplex);

 private:
  std::optional<std::string> ModeName(ModeKind kind) const;
  std::vector<SANE_Word> Depths() const;
  std::optional<SANE_Parameters> Parameters() const;
  std::optional<double> Length(const OptionInfo& option, SANE_Word value, Axis axis) const;
  std::optional<SANE_Word> ToOptionValue(const OptionInfo& option, double inches, Axis axis) const;
  std::optional<double> Edge(std::string_view name, Axis axis) const;
  std::optional<double> EdgeLimit(std::string_view name, Axis axis) const;

  OptionSet& fOptions;
  SANE_Handle fHandle;
};

}  // namespace ksane
