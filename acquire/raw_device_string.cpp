/*
 * Writes an acquisition source as one string and reads it back, using the same two code tables in
 * both directions. Reading works from the end, where both codes have a fixed width of three
 * characters, and only then splits the rest into name and location.
 */
#include "acquire/raw_device_string.h"

#include <array>
#include <cstdint>
#include <utility>

#include "rtl/convert.h"
#include "rtl/exceptions.h"

namespace {

// Lookups compare against upper-cased input, so the codes here must be in capitals and three
// characters long.
constexpr std::array<std::pair<TKVAcquireApi, const char*>, 4> kApiCodes{{
    {kvaTwain, "TWN"},
    {kvaWIA, "WIA"},
    {kvaDCIM, "DCM"},
    {kvaNone, "---"},
}};
constexpr std::array<std::pair<TKVAcquireDeviceType, const char*>, 5> kDeviceCodes{{
    {kvadScanner, "SCN"},
    {kvadCamera, "CAM"},
    {kvadDrive, "DRV"},
    {kvadDevice, "DEV"},
    {kvadUnknown, "---"},
}};

const char* ApiCode(TKVAcquireApi api) {
  for (const auto& [member, code] : kApiCodes)
    if (member == api) return code;
  return "---";
}

const char* DeviceCode(TKVAcquireDeviceType type) {
  for (const auto& [member, code] : kDeviceCodes)
    if (member == type) return code;
  return "---";
}

// The API of a code, or kvaNone for "---" and anything unknown.
TKVAcquireApi ApiOfCode(const std::string& code) {
  const std::string upper = rtl::UpperCase(code);
  for (const auto& [member, text] : kApiCodes)
    if (upper == text) return member;
  return kvaNone;
}

TKVAcquireDeviceType DeviceTypeOfCode(const std::string& code) {
  const std::string upper = rtl::UpperCase(code);
  for (const auto& [member, text] : kDeviceCodes)
    if (upper == text) return member;
  return kvadUnknown;
}

// Count characters from the 0-based start, clipped to the text.
std::string Part(const std::string& text, int64_t start, int64_t count) {
  // A negative start uses up part of the count: start -2 with count 3 becomes start 0 with count
  // 1.
  if (start < 0) {
    count += start;
    start = 0;
  }
  if (count <= 0 || start >= static_cast<int64_t>(text.size())) return {};
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

}  // namespace

std::string RawDeviceStrFromSource(const TKVAcquireSource& s) {
  return s.Name + "||" + rtl::IntToStr(s.Location) + "||" + ApiCode(s.Api) + "||" +
         DeviceCode(s.DeviceType);
}

TKVAcquireSource SourceFromRawDeviceStr(const std::string& str) {
  TKVAcquireSource result;
  if (str.empty()) return result;
  const auto length = static_cast<int64_t>(str.size());
  // For "Flatbed Scanner||2||TWN||SCN", 28 characters long, the device code starts at 25, the API
  // code at 20, and the body is the first 18 characters, "Flatbed Scanner||2".
  const std::string deviceCode = Part(str, length - 3, 3);
  const std::string apiCode = Part(str, length - 8, 3);
  const std::string body = Part(str, 0, length - 10);
  const size_t separator = body.find("||");
  if (separator == std::string::npos) throw EKVException("Invalid Raw Device String");
  // Tested before the location, so an unknown API code gives the empty source even when the
  // location is not a number.
  const TKVAcquireApi api = ApiOfCode(apiCode);
  if (api == kvaNone) return result;
  int32_t location = 0;
  if (!rtl::TryStrToInt(body.substr(separator + 2), location))
    throw EKVException("Invalid Raw Device String");
  result.Api = api;
  result.Location = location;
  result.Name = body.substr(0, separator);
  result.DeviceType = DeviceTypeOfCode(deviceCode);
  return result;
}

bool IsRawDeviceStr(const std::string& str) {
  const size_t length = str.size();
  // Twelve is an empty name and location with all separators; the length test comes first to keep
  // both offsets from wrapping below zero.
  return length >= 12 && str.compare(length - 5, 2, "||") == 0 &&
         str.compare(length - 10, 2, "||") == 0;
}

namespace korvel::acquire {

TKVAcquireDeviceType DeviceTypeFromTwainName(const std::string& name) {
  const std::string upper = rtl::UpperCase(name);
  // SCAN is tested first, so a name holding both words counts as a scanner.
  if (upper.find("SCAN") != std::string::npos) return kvadScanner;
  if (upper.find("CAM") != std::string::npos) return kvadCamera;
  return kvadUnknown;
}

}  // namespace korvel::acquire
