// What the source says about itself and its devices: one TW_IDENTITY per
// SANE device. The product name, from vendor and model, is made unique among
// the devices and cut to the field without splitting a character.
#pragma once

#include <string>
#include <vector>

#include "sources/sane/device_list.h"
#include "twain/protocol/twain_protocol.h"

namespace ksane {

struct NamedDevice {
  SaneDevice device;
  std::string productName;
};

std::vector<NamedDevice> NameDevices(const std::vector<SaneDevice>& devices);

// What the source says it is before any device is known: "SANE scanners",
// which opens the first device found.
inline constexpr const char* kAnyDeviceName = "SANE scanners";
NamedDevice AnyDevice();

// The identity the source answers for a device; the manager keeps the Id.
void DescribeDevice(const NamedDevice& device, twain::TW_IDENTITY& identity);

}  // namespace ksane
