/// @file
/// What a scan asks of the source.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

/// The colour mode of a scan.
enum class ColorMode {
  Color,    ///< red, green and blue samples
  Gray,     ///< one grey sample a pixel
  Lineart,  ///< one bit a pixel, black or white
};

/// Where the paper is.
enum class PaperSource {
  Flatbed,  ///< one page from the glass
  Feeder,   ///< the front of each sheet in the feeder
  Duplex,   ///< both sides of each sheet in the feeder
};

/// A rectangle of the scan area in millimetres from its top-left corner.
struct Area {
  double LeftMm = 0;    ///< distance of the left edge from the area's left
  double TopMm = 0;     ///< distance of the top edge from the area's top
  double WidthMm = 0;   ///< width
  double HeightMm = 0;  ///< height
};

/// The options of a scan. Anything left empty keeps the source's own
/// current setting.
struct ScanOptions {
  /// The source's name as MatchSource takes it; empty: the manager's default.
  std::string Source;
  std::optional<ColorMode> Mode;      ///< colour, grey or lineart
  std::optional<int> Depth;           ///< bits per sample: 1 (lineart), 8 or 16
  std::optional<double> XResolution;  ///< dots per inch across
  /// Dots per inch down; empty: as XResolution.
  std::optional<double> YResolution;
  std::optional<Area> ScanArea;      ///< the part of the scan area to scan
  std::optional<PaperSource> Paper;  ///< flatbed, feeder or both sides
  /// How many pages at most; -1: every page the source delivers.
  int PageCount = -1;
  /// Shows the source's own dialog, where the user sets the options and
  /// starts the scan (needs a display for sources with a window, see
  /// CanShowSourceDialogs).
  bool ShowDialog = false;
  /// The source's saved settings block (from EditSourceSettings), handed
  /// to the source before anything else; empty: none.
  std::vector<uint8_t> SourceSettings;
  /// A value the source refuses or rounds is replaced by the nearest one it
  /// offers (reported in ScanJob::Adjustments) instead of an OptionError.
  bool AcceptNearest = false;
};

/// A value replaced by the nearest offered one (with AcceptNearest).
struct Adjustment {
  std::string Option;     ///< as OptionError::Option
  std::string Requested;  ///< the value asked for
  std::string Chosen;     ///< the value taken
};

}  // namespace korvel
