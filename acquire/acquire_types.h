// The API-neutral description of acquisition sources and scan parameters.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

enum TKVAcquireApi : uint8_t { kvaTwain, kvaWIA, kvaDCIM, kvaNone };

// A set of APIs, bit n for member n.
class TKVAcquireApis {
 public:
  constexpr TKVAcquireApis() = default;
  constexpr TKVAcquireApis(std::initializer_list<TKVAcquireApi> members) {
    for (TKVAcquireApi member : members) Include(member);
  }
  constexpr bool Contains(TKVAcquireApi member) const { return (fBits & Bit(member)) != 0; }
  constexpr void Include(TKVAcquireApi member) {
    fBits = static_cast<uint8_t>(fBits | Bit(member));
  }
  constexpr bool Empty() const { return fBits == 0; }
  constexpr uint8_t Byte() const { return fBits; }
  friend constexpr bool operator==(TKVAcquireApis a, TKVAcquireApis b) = default;

 private:
  static constexpr uint8_t Bit(TKVAcquireApi member) { return static_cast<uint8_t>(1u << member); }
  uint8_t fBits = 0;
};

// Where an operation takes a set, the empty set stands for these three.
inline constexpr TKVAcquireApis kvaAllApis{kvaTwain, kvaWIA, kvaDCIM};

enum TKVAcquireDeviceType : uint8_t { kvadUnknown, kvadScanner, kvadCamera, kvadDrive, kvadDevice };

struct TKVAcquireSource {
  TKVAcquireApi Api = kvaNone;
  int32_t Location = -1;  // index in the API's device list; -1 = none
  std::string Name;
  TKVAcquireDeviceType DeviceType = kvadUnknown;
  friend bool operator==(const TKVAcquireSource&, const TKVAcquireSource&) = default;
};

// A source given by index (an integer) or by name (a string); anything else
// gives neither.
using TKVVariant = std::variant<std::monostate, int32_t, double, std::string>;

enum TKVAcquirePixelType : uint8_t {
  kvapMonochrome,
  kvap8BitGrayScale,
  kvap16BitGrayScale,
  kvapFullColor,
  kvapFullColor16,
  kvapOther
};
enum TKVAcquireOrientation : uint8_t { kvaoPortrait, kvaoLandscape, kvaoRotate90, kvaoRotate180 };
enum TKVAcquireRotation : uint8_t { kvarNone, kvar90CW, kvar180CW, kvar270CW };
