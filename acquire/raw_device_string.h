// A source written as one string: name||location||API code||device code,
// as in "Flatbed Scanner||2||TWN||SCN".
#pragma once

#include <string>

#include "acquire/acquire_types.h"

std::string RawDeviceStrFromSource(const TKVAcquireSource& s);
// The empty string gives the empty source, and so does an API code other
// than "TWN", "WIA" or "DCM". Raises EKVException "Invalid Raw Device String"
// when the separator is missing or the location is not an integer.
TKVAcquireSource SourceFromRawDeviceStr(const std::string& str);
// The shape test: the separators on both sides of the API code.
bool IsRawDeviceStr(const std::string& str);

namespace korvel::acquire {

// The device kind a TWAIN source's product name suggests.
TKVAcquireDeviceType DeviceTypeFromTwainName(const std::string& name);

}  // namespace korvel::acquire
