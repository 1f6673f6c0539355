/*
 * Converts lengths and frames between inches, in which the settings keep them, and the unit in
 * settings.units, and fits frames into a scan area. The frame functions convert edge by edge
 * through ToUnits and FromUnits, passing the axis because a pixel's size depends on that axis's
 * resolution. ResetFrame builds on Clamped and falls back to the whole area.
 */
#include "sources/virtual/units.h"

#include <algorithm>

#include "twain/protocol/twain_protocol.h"

namespace vscan {
namespace {

// Units per inch of the units that scale by a constant.
double PerInch(uint16_t units) {
  switch (units) {
    case twain::TWUN_PICAS:
      return 6;
    case twain::TWUN_POINTS:
      return 72;
    case twain::TWUN_TWIPS:
      return 1440;
    case twain::TWUN_MILLIMETERS:
      return 25.4;
    // Inches land here and stay unscaled, as does a unit not listed. Centimetres and pixels have
    // their own cases in the callers and don't get this far.
    default:
      return 1;
  }
}

Fixed Resolution(const Settings& settings, Axis axis) {
  return axis == Axis::horizontal ? settings.xResolution : settings.yResolution;
}

}  // namespace

Fixed ToUnits(const Settings& settings, Fixed inches, Axis axis) {
  switch (settings.units) {
    case twain::TWUN_CENTIMETERS:
      return InchesToCentimetres(inches);
    case twain::TWUN_PIXELS:
      // At 300 dpi, 8.5 inches become 2550 pixels; a later change of resolution gives the same
      // length another pixel count.
      return Fixed::FromDouble(inches.ToDouble() * Resolution(settings, axis).ToDouble());
    default:
      return Fixed::FromDouble(inches.ToDouble() * PerInch(settings.units));
  }
}

Fixed FromUnits(const Settings& settings, Fixed length, Axis axis) {
  switch (settings.units) {
    case twain::TWUN_CENTIMETERS:
      return CentimetresToInches(length);
    case twain::TWUN_PIXELS:
      return Fixed::FromDouble(length.ToDouble() / Resolution(settings, axis).ToDouble());
    default:
      return Fixed::FromDouble(length.ToDouble() / PerInch(settings.units));
  }
}

Frame FrameToUnits(const Settings& settings, const Frame& f) {
  return Frame{
      ToUnits(settings, f.left, Axis::horizontal), ToUnits(settings, f.top, Axis::vertical),
      ToUnits(settings, f.right, Axis::horizontal), ToUnits(settings, f.bottom, Axis::vertical)};
}

Frame FrameFromUnits(const Settings& settings, const Frame& f) {
  return Frame{FromUnits(settings, f.left, Axis::horizontal),
               FromUnits(settings, f.top, Axis::vertical),
               FromUnits(settings, f.right, Axis::horizontal),
               FromUnits(settings, f.bottom, Axis::vertical)};
}

korvel::source::FrameValue ToFrameValue(const Frame& f) {
  return {f.left.ToDouble(), f.top.ToDouble(), f.right.ToDouble(), f.bottom.ToDouble()};
}

Frame FromFrameValue(const korvel::source::FrameValue& f) {
  return Frame{Fixed::FromDouble(f.left), Fixed::FromDouble(f.top), Fixed::FromDouble(f.right),
               Fixed::FromDouble(f.bottom)};
}

// Each edge is clamped on its own, so a frame wholly right of the area gets both side edges at
// area.right and comes out with no width. The area's edges must be in order, as std::clamp
// requires.
std::optional<Frame> Clamped(const Frame& frame, const Frame& area) {
  const Frame f{std::clamp(frame.left, area.left, area.right),
                std::clamp(frame.top, area.top, area.bottom),
                std::clamp(frame.right, area.left, area.right),
                std::clamp(frame.bottom, area.top, area.bottom)};
  // Also turns down a frame whose edges are swapped or equal from the start.
  if (f.right <= f.left || f.bottom <= f.top) return std::nullopt;
  return f;
}

Frame ResetFrame(const DeviceProfile& profile, const Settings& settings) {
  const Frame area = ScanArea(profile, settings);
  return Clamped(profile.InitialFrame(settings.feederEnabled), area).value_or(area);
}

}  // namespace vscan
