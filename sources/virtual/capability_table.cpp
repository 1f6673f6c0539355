/*
 * Builds the list of capabilities a scanner offers from its DeviceProfile, one row for each. A row
 * holds functions over Settings: the values allowed now, the current value, a setter and, for
 * some, a default of its own. Small builders make the common kinds of row, while others have side
 * effects, such as the pixel type resetting the bit depth. CapabilityRows joins them in an order
 * that matters and drops what the profile refuses. Many of the functions keep a reference to the
 * profile, so it must outlive the rows.
 */
#include "sources/virtual/capability_table.h"

#include <algorithm>
#include <string>

#include "sources/kit/common_rows.h"
#include "sources/virtual/units.h"
#include "twain/protocol/twain_protocol.h"

namespace vscan {
namespace {

using namespace twain;
using korvel::source::rows::Listed;

std::vector<double> Numbers(const std::vector<uint16_t>& values) {
  return {values.begin(), values.end()};
}

// Choices holds doubles for every item type, so fixed-point lists are converted once, when the row
// is built.
std::vector<double> Numbers(const std::vector<Fixed>& values) {
  std::vector<double> out;
  for (Fixed v : values) out.push_back(v.ToDouble());
  return out;
}

CapValue Number(double value) { return CapValue{value, {}}; }

// A value the device keeps as it is given (within the row's choices).
template <class T>
CapabilityRow Stored(uint16_t cap, uint16_t itemType, Shape shape, T Settings::*field,
                     std::function<Choices(const Settings&)> choices = {}) {
  // The pointer to member is captured by value and applied to whatever Settings the row is called
  // with, so one row serves current and initial settings alike.
  return CapabilityRow{cap,
                       itemType,
                       shape,
                       std::move(choices),
                       [field](const Settings& s) { return Number(static_cast<double>(s.*field)); },
                       [field](Settings& s, const CapValue& v) {
                         // Narrows the double to the field's type: a fraction is cut off, and for
                         // a bool anything but 0 becomes true. The setter itself checks nothing.
                         s.*field = static_cast<T>(v.number);
                         return true;
                       },
                       {}};
}

CapabilityRow Bool(uint16_t cap, bool Settings::*field) {
  return Stored(cap, TWTY_BOOL, Shape::oneValue, field);
}

CapabilityRow ReadOnly(uint16_t cap, uint16_t itemType,
                       std::function<CapValue(const Settings&)> get) {
  // The empty setter is what marks the row as read-only: Capabilities::Set tests for it and
  // answers TWCC_CAPBADOPERATION.
  return CapabilityRow{cap, itemType, Shape::oneValue, {}, std::move(get), {}, {}};
}

CapabilityRow FixedRange(uint16_t cap, Fixed Settings::*field, double minValue, double maxValue) {
  return CapabilityRow{cap,
                       TWTY_FIX32,
                       Shape::range,
                       [minValue, maxValue](const Settings&) {
                         // A range leaves the item list empty and gives minimum, maximum and step;
                         // the step is 1 for each row built here.
                         return Choices{{}, minValue, maxValue, 1};
                       },
                       [field](const Settings& s) { return Number((s.*field).ToDouble()); },
                       [field](Settings& s, const CapValue& v) {
                         s.*field = Fixed::FromDouble(v.number);
                         return true;
                       },
                       {}};
}

CapabilityRow FixedEnumeration(uint16_t cap, std::vector<double> items) {
  // `items` must not be empty, since its first entry is the value reported for good.
  const double value = items.front();
  return CapabilityRow{cap,
                       TWTY_FIX32,
                       Shape::enumeration,
                       [items](const Settings&) { return Choices{items}; },
                       [value](const Settings&) { return Number(value); },
                       [](Settings&, const CapValue&) { return true; },
                       {}};
}

CapabilityRow Resolution(const DeviceProfile& p, uint16_t cap, Fixed Settings::*field,
                         const std::vector<Fixed>& offered) {
  CapabilityRow row{cap,
                    TWTY_FIX32,
                    Shape::enumeration,
                    {},
                    [field](const Settings& s) { return Number((s.*field).ToDouble()); },
                    [field](Settings& s, const CapValue& v) {
                      s.*field = Fixed::FromDouble(v.number);
                      return true;
                    },
                    {}};
  // A range in the profile wins over the list of offered resolutions. Either way the lambda holds
  // its own copy, as the locals end with this function.
  if (p.resolutionRange) {
    const ResolutionRange range = *p.resolutionRange;
    row.shape = Shape::range;
    row.choices = [range](const Settings&) {
      return Choices{{}, range.min.ToDouble(), range.max.ToDouble(), range.step.ToDouble()};
    };
  } else {
    const std::vector<double> items = Numbers(offered);
    row.choices = [items](const Settings&) { return Choices{items}; };
  }
  return row;
}

Fixed MaxResolution(const DeviceProfile& p, const std::vector<Fixed>& offered) {
  if (p.resolutionRange) return p.resolutionRange->max;
  // The largest entry wins wherever it stands: 75, 300, 150 gives 300. An empty list falls back to
  // the default resolution, because max_element would return an end iterator that must not be
  // read.
  return offered.empty() ? p.defaultResolution : *std::ranges::max_element(offered);
}

// Bit depths as ICAP_BITDEPTH counts them for a pixel type.
uint16_t ReportedDepth(const DeviceProfile& p, uint16_t pixelType, uint16_t bitsPerPixel) {
  const bool perChannel = p.bitDepthUnits == BitDepthUnits::perChannel && pixelType == TWPT_RGB;
  // 24 bits per pixel in RGB are reported as 8 when the device counts per channel; gray and
  // black-and-white depths stay as they are.
  return perChannel ? bitsPerPixel / 3 : bitsPerPixel;
}

CapabilityRow BitDepth(const DeviceProfile& p) {
  // Settings hold bits per pixel throughout; only what the application sees passes through
  // ReportedDepth.
  const auto toReported = [&p](const Settings& s, uint16_t bits) {
    return Number(ReportedDepth(p, s.pixelType, bits));
  };
  return CapabilityRow{ICAP_BITDEPTH,
                       TWTY_UINT16,
                       Shape::enumeration,
                       [&p](const Settings& s) {
                         Choices c;
                         // The depths on offer follow the current pixel type, so this list changes
                         // when ICAP_PIXELTYPE is set. A type the profile does not know gives an
                         // empty list.
                         if (const PixelTypeOffer* offer = p.Offer(s.pixelType)) {
                           for (uint16_t bits : offer->bitsPerPixel)
                             c.items.push_back(ReportedDepth(p, s.pixelType, bits));
                         }
                         return c;
                       },
                       [toReported](const Settings& s) { return toReported(s, s.bitsPerPixel); },
                       [&p](Settings& s, const CapValue& v) {
                         const PixelTypeOffer* offer = p.Offer(s.pixelType);
                         if (offer == nullptr) return false;
                         for (uint16_t bits : offer->bitsPerPixel) {
                           // Compares in reported units but stores bits per pixel: on a device
                           // that counts per channel, a request for 8 in RGB matches the offered
                           // 24, and 24 is stored. The first match wins.
                           if (ReportedDepth(p, s.pixelType, bits) == v.number) {
                             s.bitsPerPixel = bits;
                             return true;
                           }
                         }
                         return false;
                       },
                       [&p, toReported](const Settings& s) {
                         // The default belongs to the pixel type set now, not to the one at
                         // power-on, so it is one the current type offers. Without an offer the
                         // present depth stands in.
                         const PixelTypeOffer* offer = p.Offer(s.pixelType);
                         return toReported(
                             s, offer != nullptr ? offer->defaultBitsPerPixel : s.bitsPerPixel);
                       }};
}

CapabilityRow PixelType(const DeviceProfile& p) {
  std::vector<double> items;
  for (const PixelTypeOffer& offer : p.pixelTypes) items.push_back(offer.pixelType);
  return CapabilityRow{ICAP_PIXELTYPE,
                       TWTY_UINT16,
                       Shape::enumeration,
                       [items](const Settings&) { return Choices{items}; },
                       [](const Settings& s) { return Number(s.pixelType); },
                       [&p](Settings& s, const CapValue& v) {
                         // Looked up before anything is stored, so a type that is not offered
                         // leaves the settings untouched.
                         const PixelTypeOffer* offer = p.Offer(static_cast<uint16_t>(v.number));
                         if (offer == nullptr) return false;
                         s.pixelType = offer->pixelType;
                         // The old depth may not exist for the new type, so it is replaced by that
                         // type's default. This happens even when the same type is set again, so a
                         // depth has to be set after the pixel type or it is lost.
                         s.bitsPerPixel = offer->defaultBitsPerPixel;
                         return true;
                       },
                       {}};
}

CapabilityRow PhysicalSize(const DeviceProfile& p, uint16_t cap, Axis axis) {
  return ReadOnly(cap, TWTY_FIX32, [&p, axis](const Settings& s) {
    // Computed on each call, because the area depends on the settings, and the answer is given in
    // the units the application has chosen.
    const Frame area = ScanArea(p, s);
    const Fixed inches = axis == Axis::horizontal ? Fixed{area.right.raw - area.left.raw}
                                                  : Fixed{area.bottom.raw - area.top.raw};
    return Number(ToUnits(s, inches, axis).ToDouble());
  });
}

// Standard sizes that fit the area: TWSS_NONE, A4, US Letter.
struct PaperSize {
  uint16_t code;
  Fixed width;
  Fixed height;
};
const std::vector<PaperSize>& PaperSizes() {
  // Widths and heights are in inches, upright, and are compared with and copied into frames
  // directly. A size added here is both offered and settable, as the two functions of
  // SupportedSizes walk this list.
  static const std::vector<PaperSize> sizes{
      {TWSS_A4, Fixed::FromDouble(8.27), Fixed::FromDouble(11.69)},
      {TWSS_USLETTER, Fixed::FromDouble(8.5), Fixed::FromInt(11)},
  };
  return sizes;
}

CapabilityRow SupportedSizes(const DeviceProfile& p) {
  return CapabilityRow{ICAP_SUPPORTEDSIZES,
                       TWTY_UINT16,
                       Shape::enumeration,
                       [&p](const Settings& s) {
                         Choices c{{TWSS_NONE}};
                         const Frame area = ScanArea(p, s);
                         for (const PaperSize& size : PaperSizes()) {
                           // Compared with the right and bottom edges, not with a width and
                           // height, because the setter lays the sheet at the origin. An area
                           // ending at 8.5 by 11 inches offers US Letter, as equal is enough, but
                           // not A4, whose 11.69 is too long.
                           if (size.width <= area.right && size.height <= area.bottom)
                             c.items.push_back(size.code);
                         }
                         return c;
                       },
                       [](const Settings& s) { return Number(s.supportedSize); },
                       [&p](Settings& s, const CapValue& v) {
                         s.supportedSize = static_cast<uint16_t>(v.number);
                         const Frame area = ScanArea(p, s);
                         // The whole area is the frame for TWSS_NONE; a size found in the list
                         // then replaces it with a frame of that size at the top left corner. Any
                         // frame set before is lost in both cases.
                         s.frame = area;
                         for (const PaperSize& size : PaperSizes()) {
                           if (size.code == s.supportedSize)
                             s.frame = Frame{{}, {}, size.width, size.height};
                         }
                         return true;
                       },
                       {}};
}

CapabilityRow FeederEnabled(const DeviceProfile& p) {
  return CapabilityRow{CAP_FEEDERENABLED,
                       TWTY_BOOL,
                       Shape::oneValue,
                       {},
                       [](const Settings& s) { return Number(s.feederEnabled); },
                       [&p](Settings& s, const CapValue& v) {
                         const bool enable = v.number != 0;
                         // Without a flatbed there is nothing to scan from once the feeder is off,
                         // so the request fails.
                         if (!enable && !p.flatbed) return false;
                         // Only a real change resets the frame, so an application that sends the
                         // value already in force keeps the frame it chose.
                         if (enable != s.feederEnabled) {
                           s.feederEnabled = enable;
                           s.frame = p.InitialFrame(enable);
                           // The switch is stored above first, since the area has to be that of
                           // the newly chosen paper source. The initial frame is then cut at its
                           // right and bottom edges.
                           const Frame area = ScanArea(p, s);
                           s.frame.right = std::min(s.frame.right, area.right);
                           s.frame.bottom = std::min(s.frame.bottom, area.bottom);
                           // The frame has been replaced, so it no longer stands for a standard
                           // size.
                           s.supportedSize = TWSS_NONE;
                         }
                         return true;
                       },
                       {}};
}

// The frame of DAT_IMAGELAYOUT, kept inside the area as there.
CapabilityRow Frames(const DeviceProfile& p) {
  return CapabilityRow{
      ICAP_FRAMES,
      TWTY_FRAME,
      Shape::oneValue,
      {},
      [](const Settings& s) { return CapValue(ToFrameValue(FrameToUnits(s, s.frame))); },
      [&p](Settings& s, const CapValue& v) {
        // Read in the units in force now, then fitted to the area. If Clamped yields nothing, the
        // request fails and the old frame stays.
        const auto kept = Clamped(FrameFromUnits(s, FromFrameValue(v.frame)), ScanArea(p, s));
        if (!kept) return false;
        s.frame = *kept;
        s.supportedSize = TWSS_NONE;
        return true;
      },
      [&p](const Settings& s) {
        // The reset frame is converted to the current units as well, so it can be compared with
        // the current value.
        return CapValue(ToFrameValue(FrameToUnits(s, ResetFrame(p, s))));
      }};
}

CapabilityRow AcceptedWhen(CapabilityRow row, std::function<bool(double)> accepted) {
  // Copied out before row.set is replaced, or the new setter would call itself. The test sees only
  // the number, so it suits numeric rows. A refused value never reaches `store`: the blank page
  // row built below takes -2 and refuses -3.
  auto store = row.set;
  row.set = [store, accepted](Settings& s, const CapValue& v) {
    return accepted(v.number) && store(s, v);
  };
  return row;
}

std::vector<double> OrDefault(const std::vector<uint16_t>& offered, uint16_t fallback) {
  // Keeps a list from being empty: a profile that names no units, for example, offers inches
  // alone.
  return offered.empty() ? std::vector<double>{double(fallback)} : Numbers(offered);
}

}  // namespace

std::vector<CapabilityRow> CapabilityRows(const DeviceProfile& p) {
  // A profile without vertical resolutions uses the horizontal ones for both axes. The reference
  // points into the profile, and the rows below copy what they need from it.
  const std::vector<Fixed>& yOffered = p.yResolutions.empty() ? p.xResolutions : p.yResolutions;
  const Fixed xMax = MaxResolution(p, p.xResolutions);
  const Fixed yMax = MaxResolution(p, yOffered);
  // A profile that names no compression still offers PackBits beside it; one that names a
  // compression offers that one only, without an uncompressed choice.
  const std::vector<double> compressions = p.compression == TWCP_NONE
                                               ? std::vector<double>{TWCP_NONE, TWCP_PACKBITS}
                                               : std::vector<double>{double(p.compression)};

  // PixelType stands before BitDepth, since setting the type overwrites the depth. Settings
  // applied in the order of this list therefore come out as they were.
  std::vector<CapabilityRow> rows{
      ReadOnly(CAP_DEVICEONLINE, TWTY_BOOL, [](const Settings&) { return Number(1); }),
      ReadOnly(CAP_UICONTROLLABLE, TWTY_BOOL,
               [&p](const Settings&) { return Number(p.uiControllable); }),
      ReadOnly(CAP_ENABLEDSUIONLY, TWTY_BOOL, [](const Settings&) { return Number(1); }),
      ReadOnly(CAP_CUSTOMDSDATA, TWTY_BOOL, [&p](const Settings&) { return Number(p.customData); }),
      ReadOnly(CAP_PAPERDETECTABLE, TWTY_BOOL, [&p](const Settings&) { return Number(p.feeder); }),
      ReadOnly(CAP_DUPLEX, TWTY_UINT16,
               [&p](const Settings&) { return Number(static_cast<int>(p.duplex)); }),
      ReadOnly(ICAP_GAMMA, TWTY_FIX32, [](const Settings&) { return Number(2.2); }),
      ReadOnly(ICAP_XNATIVERESOLUTION, TWTY_FIX32,
               [xMax](const Settings&) { return Number(xMax.ToDouble()); }),
      ReadOnly(ICAP_YNATIVERESOLUTION, TWTY_FIX32,
               [yMax](const Settings&) { return Number(yMax.ToDouble()); }),
      Listed(ICAP_UNITS, OrDefault(p.units, TWUN_INCHES), &Settings::units),
      PhysicalSize(p, ICAP_PHYSICALWIDTH, Axis::horizontal),
      PhysicalSize(p, ICAP_PHYSICALHEIGHT, Axis::vertical),
      Listed(ICAP_XFERMECH, OrDefault(p.transferMechanisms, TWSX_NATIVE), &Settings::xferMech),
      Listed(ICAP_IMAGEFILEFORMAT, OrDefault(p.fileFormats, TWFF_BMP), &Settings::fileFormat),
      Listed(ICAP_COMPRESSION, compressions, &Settings::compression),
      PixelType(p),
      BitDepth(p),
      Listed(ICAP_PIXELFLAVOR,
             p.vanillaOnly ? std::vector<double>{TWPF_VANILLA}
                           : std::vector<double>{TWPF_CHOCOLATE, TWPF_VANILLA},
             &Settings::pixelFlavor),
      Listed(ICAP_PLANARCHUNKY,
             p.planarOnly ? std::vector<double>{TWPC_PLANAR}
                          : std::vector<double>{TWPC_CHUNKY, TWPC_PLANAR},
             &Settings::planarChunky),
      Resolution(p, ICAP_XRESOLUTION, &Settings::xResolution, p.xResolutions),
      Resolution(p, ICAP_YRESOLUTION, &Settings::yResolution, yOffered),
      FixedEnumeration(ICAP_XSCALING, {1.0}),
      FixedEnumeration(ICAP_YSCALING, {1.0}),
      FixedEnumeration(ICAP_ROTATION, {0.0}),
      FixedRange(ICAP_BRIGHTNESS, &Settings::brightness, -1000, 1000),
      FixedRange(ICAP_CONTRAST, &Settings::contrast, -1000, 1000),
      FixedRange(ICAP_THRESHOLD, &Settings::threshold, 0, 255),
      FixedRange(ICAP_HIGHLIGHT, &Settings::highlight, 0, 255),
      FixedRange(ICAP_SHADOW, &Settings::shadow, 0, 255),
      Listed(ICAP_FILTER, {TWFT_RED, TWFT_GREEN, TWFT_BLUE, TWFT_NONE}, &Settings::filter),
      Listed(ICAP_ORIENTATION, {TWOR_ROT0}, &Settings::orientation),
      Listed(ICAP_AUTOSIZE, {0}, &Settings::autoSize),
      Bool(ICAP_AUTOBRIGHT, &Settings::autoBright),
      Bool(ICAP_UNDEFINEDIMAGESIZE, &Settings::undefinedImageSize),
      Bool(ICAP_AUTOMATICDESKEW, &Settings::autoDeskew),
      Bool(ICAP_AUTOMATICBORDERDETECTION, &Settings::autoBorderDetection),
      Bool(ICAP_AUTOMATICCOLORENABLED, &Settings::autoColor),
      Bool(ICAP_AUTOMATICROTATE, &Settings::autoRotate),
      Bool(CAP_AUTOSCAN, &Settings::autoScan),
      Bool(CAP_INDICATORS, &Settings::indicators),
      AcceptedWhen(Stored(ICAP_AUTODISCARDBLANKPAGES, TWTY_INT32, Shape::oneValue,
                          &Settings::autoDiscardBlankPages),
                   [](double v) { return v >= -2; }),
      korvel::source::rows::TransferCount(&Settings::xferCount),
      CapabilityRow{CAP_CAPTION,
                    TWTY_STR255,
                    Shape::oneValue,
                    {},
                    [](const Settings& s) {
                      // A string travels in the text member; the number beside it is only a
                      // filler.
                      return CapValue{0, s.caption};
                    },
                    [](Settings& s, const CapValue& v) {
                      s.caption = v.text;
                      return true;
                    },
                    {}},
  };
  // A device without a feeder lacks these rows altogether, so a request to set one of them is
  // answered as unsupported and not as a bad value.
  if (p.feeder) {
    rows.push_back(FeederEnabled(p));
    // Reads the sheet count on each call, so the answer changes as the count does; 0 sheets gives
    // false.
    rows.push_back(ReadOnly(CAP_FEEDERLOADED, TWTY_BOOL,
                            [](const Settings& s) { return Number(s.sheetsLoaded > 0); }));
    rows.push_back(Bool(CAP_AUTOFEED, &Settings::autoFeed));
    rows.push_back(Bool(CAP_DOUBLEFEEDDETECTION, &Settings::doubleFeedDetection));
  }
  // Tied to the duplex setting of the profile alone, not to the presence of a feeder.
  if (p.duplex != Duplex::none) rows.push_back(Bool(CAP_DUPLEXENABLED, &Settings::duplexEnabled));
  // After the feeder: the standard sizes and the frame depend on the area it selects.
  rows.push_back(SupportedSizes(p));
  // Comes after the standard sizes because setting a size replaces the frame. Setting the frame in
  // turn clears the size to TWSS_NONE, so when both are applied the frame is the one that lasts.
  rows.push_back(Frames(p));

  // Done last so that a refusal in the profile reaches every row, the conditional ones included. A
  // dropped capability looks to the application like one the device never had.
  std::erase_if(rows, [&p](const CapabilityRow& row) { return p.Refuses(row.cap); });
  return rows;
}

}  // namespace vscan
