/// @file
/// The sources (scanners) the TWAIN manager finds, and what each one offers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvel/export.h"
#include "korvel/options.h"

namespace korvel {

/// A range of values a source accepts: Min, Min + Step, ... up to Max.
struct ValueRange {
  double Min = 0;   ///< the smallest value
  double Max = 0;   ///< the largest value
  double Step = 0;  ///< the distance between two values; 0 for any value in between
};

/// The resolutions a source offers for one axis: a list, or a range.
struct ResolutionOffer {
  std::vector<double> Values;       ///< offered values in dots per inch (empty with a range)
  std::optional<ValueRange> Range;  ///< the range, when the source gives one
};

/// A colour mode with the depths the source offers in it.
struct ModeOffer {
  ColorMode Mode = ColorMode::Color;  ///< the mode
  std::vector<int> Depths;            ///< bits per sample: 1 for lineart, 8 or 16
};

/// What a source says it can do.
struct SourceCapabilities {
  ResolutionOffer XResolutions;  ///< horizontal resolutions
  ResolutionOffer YResolutions;  ///< vertical resolutions
  std::vector<ModeOffer> Modes;  ///< the colour modes and their depths
  bool Feeder = false;           ///< has a document feeder
  bool Duplex = false;           ///< scans both sides from the feeder
  double WidthMm = 0;            ///< width of the scan area in millimetres
  double HeightMm = 0;           ///< height of the scan area in millimetres
};

/// One source as the manager lists it.
struct SourceInfo {
  std::string Name;          ///< the product name, which identifies the source
  std::string Manufacturer;  ///< the manufacturer
  std::string Family;        ///< the product family
  std::string Version;       ///< the source's version text
  /// What it offers; filled by ListSources(true) and SourceInfoOf only,
  /// for a source that opens.
  std::optional<SourceCapabilities> Capabilities;
};

/// The sources in the manager's order. With capabilities, each source is
/// opened to read what it offers (slow for network devices); one that
/// cannot be opened has no Capabilities. An empty list when none is found
/// or the manager cannot be loaded.
KORVEL_API std::vector<SourceInfo> ListSources(bool withCapabilities = false);

/// The named source with its capabilities (the name as MatchSource takes
/// it). Throws DeviceError for an unknown, ambiguous or failing source.
KORVEL_API SourceInfo SourceInfoOf(const std::string& name);

/// The product name of the manager's default source; throws DeviceError
/// when there is no source.
KORVEL_API std::string DefaultSource();

/// The product name meant by name: the one equal to it, else the only one
/// that begins with it, else the only one that contains it. Throws
/// DeviceError (with the candidates) when none or several match.
KORVEL_API std::string MatchSource(const std::string& name);

/// Shows the source's own dialog to edit its settings, without scanning, and
/// returns its saved settings block for ScanOptions::SourceSettings. Needs
/// a display when the source's dialog is a window (CanShowSourceDialogs). Throws DeviceError for
/// a bad source or one that gives no settings block, ScanCancelled when the
/// user cancels the dialog.
KORVEL_API std::vector<uint8_t> EditSourceSettings(const std::string& name,
                                                   const std::vector<uint8_t>& current = {});

/// Whether a source's own dialog (ScanOptions::ShowDialog,
/// EditSourceSettings) appears as a window: the program runs a Qt GUI
/// application, or a display is set (DISPLAY or WAYLAND_DISPLAY) and can be
/// opened, on which the library starts one for that scan only, on the main
/// thread. Without either, a source decides without a window as its user
/// would; a scan that asks for the dialog on a display that cannot be opened
/// throws DeviceError naming it.
KORVEL_API bool CanShowSourceDialogs();

}  // namespace korvel
