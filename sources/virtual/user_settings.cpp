/*
 * Joins a fixed table of captions with what the capabilities offer at the moment, giving the rows
 * of the settings form, and carries the user's changes back. Single values go through
 * Capabilities, while the frame is written straight to the Settings shared with the rest of the
 * source. Rows are copies made by All, so a caller has to ask again after a change to see the
 * offers and values that follow from it.
 */
#include "sources/virtual/user_settings.h"

#include <array>
#include <string_view>

#include "sources/kit/names.h"
#include "sources/virtual/device/twain_names.h"
#include "sources/virtual/units.h"

namespace vscan {
namespace {

using namespace twain;

struct Label {
  uint16_t cap;
  std::string_view label;
  std::string_view group;
};

// The form's rows, in order.
constexpr auto kLabels = std::to_array<Label>({
    {ICAP_PIXELTYPE, "Mode", "Image"},
    {ICAP_BITDEPTH, "Bit depth", "Image"},
    {ICAP_XRESOLUTION, "Horizontal resolution", "Image"},
    {ICAP_YRESOLUTION, "Vertical resolution", "Image"},
    {ICAP_BRIGHTNESS, "Brightness", "Image"},
    {ICAP_CONTRAST, "Contrast", "Image"},
    {ICAP_THRESHOLD, "Threshold", "Image"},
    {ICAP_HIGHLIGHT, "Highlight", "Image"},
    {ICAP_SHADOW, "Shadow", "Image"},
    {ICAP_FILTER, "Colour filter", "Image"},
    {ICAP_AUTOBRIGHT, "Automatic brightness", "Image"},
    {ICAP_AUTOMATICCOLORENABLED, "Detect colour", "Image"},
    {ICAP_AUTOMATICDESKEW, "Straighten pages", "Image"},
    {ICAP_AUTOMATICROTATE, "Turn pages upright", "Image"},
    {ICAP_AUTOMATICBORDERDETECTION, "Detect borders", "Image"},
    {CAP_FEEDERENABLED, "Document feeder", "Paper"},
    {CAP_AUTOFEED, "Feed pages automatically", "Paper"},
    {CAP_DUPLEXENABLED, "Both sides", "Paper"},
    {CAP_DOUBLEFEEDDETECTION, "Detect double feeds", "Paper"},
    {ICAP_SUPPORTEDSIZES, "Paper size", "Paper"},
});

struct ValueName {
  uint16_t cap;
  double value;
  std::string_view text;
};

// Keyed by capability and value together, since the same number means different things under
// different capabilities. Values are doubles to compare directly with a capability's current
// number.
constexpr auto kValueNames = std::to_array<ValueName>({
    {ICAP_PIXELTYPE, TWPT_BW, "Black and white"},
    {ICAP_PIXELTYPE, TWPT_GRAY, "Grey"},
    {ICAP_PIXELTYPE, TWPT_RGB, "Colour"},
    {ICAP_PIXELTYPE, TWPT_PALETTE, "Palette"},
    {ICAP_PIXELTYPE, TWPT_CMY, "CMY"},
    {ICAP_PIXELTYPE, TWPT_CMYK, "CMYK"},
    {ICAP_FILTER, TWFT_RED, "Red"},
    {ICAP_FILTER, TWFT_GREEN, "Green"},
    {ICAP_FILTER, TWFT_BLUE, "Blue"},
    {ICAP_FILTER, TWFT_NONE, "None"},
    {ICAP_SUPPORTEDSIZES, TWSS_NONE, "Custom"},
    {ICAP_SUPPORTEDSIZES, TWSS_A4, "A4"},
    {ICAP_SUPPORTEDSIZES, TWSS_USLETTER, "US Letter"},
});

// A choice among fewer than two values is none.
bool Choosable(const Capabilities::Offer& offer) {
  // Other shapes pass whatever they hold; an enumeration with one item, such as a single pixel
  // type, gets no row.
  return offer.shape != korvel::source::Shape::enumeration || offer.choices.items.size() > 1;
}

}  // namespace

UserSettings::UserSettings(const DeviceProfile& profile, Capabilities& capabilities,
                           Settings& settings, std::string& customText)
    : fProfile(profile),
      fCapabilities(capabilities),
      fSettings(settings),
      fCustomText(customText) {}

std::vector<UserSetting> UserSettings::All() const {
  // Read once before the loop, so the rows show one state of the device.
  const auto values = fCapabilities.CurrentValues();
  std::vector<UserSetting> all;
  for (const Label& label : kLabels) {
    const auto offer = fCapabilities.OfferOf(label.cap);
    // A capability the device doesn't offer now drops out of the form, and the remaining rows keep
    // the table's order.
    if (!offer || !Choosable(*offer)) continue;
    const auto value = std::ranges::find(values, label.cap, &std::pair<uint16_t, CapValue>::first);
    if (value == values.end()) continue;
    all.push_back(UserSetting{label.cap, std::string(CapabilityName(label.cap).value_or("")),
                              std::string(label.label), std::string(label.group),
                              fCapabilities.ItemType(label.cap).value_or(0), offer->shape,
                              offer->choices, value->second.number});
  }
  return all;
}

bool UserSettings::Set(uint16_t cap, double value) {
  // Results other than failure count as taken, including TWRC_CHECKSTATUS, with which TWAIN
  // reports a value accepted with an adjustment. The caller should read the current value back
  // instead of assuming its own was stored.
  return fCapabilities.SetValue(cap, CapValue{value, {}}).rc != TWRC_FAILURE;
}

bool UserSettings::SetFrame(const Frame& inches) {
  // The area is worked out from the settings as they are now, so the same frame may be cut
  // differently after the feeder is switched.
  const std::optional<Frame> kept = Clamped(inches, ScanArea(fProfile, fSettings));
  if (!kept) return false;
  fSettings.frame = *kept;
  // A frame set by hand no longer stands for a named paper size, even if its edges happen to match
  // one. On failure neither field is touched.
  fSettings.supportedSize = TWSS_NONE;
  return true;
}

std::string ValueText(uint16_t cap, double value) {
  for (const ValueName& name : kValueNames) {
    // Exact comparison is enough because the table holds small whole numbers, which a double
    // represents exactly.
    if (name.cap == cap && name.value == value) return std::string(name.text);
  }
  return korvel::source::Fix32Text(Fixed::FromDouble(value).raw);
}

}  // namespace vscan
