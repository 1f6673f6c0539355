// What the source's own dialog lets a user choose: the scan settings the
// device keeps in its custom data, each with what it takes now, the frame
// and the device's custom text. How the image travels (transfer mechanism,
// file format, compression, units, the number of images) stays the
// application's to negotiate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sources/virtual/capabilities.h"

namespace vscan {

struct UserSetting {
  uint16_t cap = 0;
  std::string name;   // "ICAP_PIXELTYPE"
  std::string label;  // "Mode"
  std::string group;  // "Image", "Paper"
  uint16_t itemType = 0;
  korvel::source::Shape shape = korvel::source::Shape::oneValue;
  korvel::source::Choices choices;
  double current = 0;
};

class UserSettings {
 public:
  // All four outlive the object.
  UserSettings(const DeviceProfile& profile, Capabilities& capabilities, Settings& settings,
               std::string& customText);

  // The settings the device offers now, in the order a form shows them.
  std::vector<UserSetting> All() const;
  // False when the device refuses the value.
  bool Set(uint16_t cap, double value);

  // In inches.
  const Frame& CurrentFrame() const { return fSettings.frame; }
  // Kept inside the scan area; false when nothing of it is left.
  bool SetFrame(const Frame& inches);

  bool KeepsCustomText() const { return fProfile.customData; }
  const std::string& CustomText() const { return fCustomText; }
  void SetCustomText(const std::string& text) { fCustomText = text; }

 private:
  const DeviceProfile& fProfile;
  Capabilities& fCapabilities;
  Settings& fSettings;
  std::string& fCustomText;
};

// A value of a setting as a person reads it: "Colour" for TWPT_RGB, "A4"
// for TWSS_A4; else the number.
std::string ValueText(uint16_t cap, double value);

}  // namespace vscan
