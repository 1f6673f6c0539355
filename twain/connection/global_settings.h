// The process-wide settings of the TWAIN engine.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// Bit order of the one-byte set TKVTwainCompatibilityOptions.
enum TKVTwainCompatibilityOption : uint8_t {
  kvtcCropBufferedTransferImage,
  kvtcReleaseTwainResources,
  kvtcReuseTwainWindowHandle,
  kvtcModelessSelectSource,
  kvtcExplicitlySetCapabilities,
  kvtcExplicitAcquireFrame,
};

class TKVTwainCompatibilityOptions {
 public:
  constexpr TKVTwainCompatibilityOptions() = default;
  constexpr TKVTwainCompatibilityOptions(
      std::initializer_list<TKVTwainCompatibilityOption> members) {
    for (TKVTwainCompatibilityOption member : members) Include(member);
  }
  static constexpr TKVTwainCompatibilityOptions FromByte(uint8_t bits) {
    TKVTwainCompatibilityOptions options;
    options.fBits = bits;
    return options;
  }

  constexpr bool Contains(TKVTwainCompatibilityOption member) const {
    return (fBits & Bit(member)) != 0;
  }
  constexpr void Include(TKVTwainCompatibilityOption member) { fBits |= Bit(member); }
  constexpr void Exclude(TKVTwainCompatibilityOption member) {
    fBits = static_cast<uint8_t>(fBits & ~Bit(member));
  }
  constexpr uint8_t Byte() const { return fBits; }
  friend constexpr bool operator==(TKVTwainCompatibilityOptions,
                                   TKVTwainCompatibilityOptions) = default;

 private:
  static constexpr uint8_t Bit(TKVTwainCompatibilityOption member) {
    return static_cast<uint8_t>(1u << member);
  }
  uint8_t fBits = 0;
};

enum TKVDialogCentering : int32_t { kvcDefaultPosition, kvcOwnerFormCenter, kvcScreenCenter };

// Setters store the value as given; only the engine sets IsInsideTwain.
class TKVGlobalSettings {
 public:
  bool IsInsideTwain() const { return fIsInsideTwain; }
  void SetIsInsideTwain(bool v) { fIsInsideTwain = v; }
  TKVTwainCompatibilityOptions TwainCompatibilityOptions() const {
    return fTwainCompatibilityOptions;
  }
  void SetTwainCompatibilityOptions(TKVTwainCompatibilityOptions v) {
    fTwainCompatibilityOptions = v;
  }
  // Milliseconds; 0 means no limit.
  int32_t TwainLoopTimeOut() const { return fTwainLoopTimeOut; }
  void SetTwainLoopTimeOut(int32_t v) { fTwainLoopTimeOut = v; }
  // Bytes: the smallest buffer of a buffered memory transfer.
  uint32_t TwainTransferBufferSize() const { return fTwainTransferBufferSize; }
  void SetTwainTransferBufferSize(uint32_t v) { fTwainTransferBufferSize = v; }
  TKVDialogCentering TwainDialogCentering() const { return fTwainDialogCentering; }
  void SetTwainDialogCentering(TKVDialogCentering v) { fTwainDialogCentering = v; }
  // A memory transfer ends as failed after this many requests in a row that
  // deliver no byte, or once such a row has lasted this many milliseconds;
  // 0 leaves that bound off.
  uint32_t TwainEmptyRequestLimit() const { return fTwainEmptyRequestLimit; }
  void SetTwainEmptyRequestLimit(uint32_t v) { fTwainEmptyRequestLimit = v; }
  uint32_t TwainEmptyRequestTimeOut() const { return fTwainEmptyRequestTimeOut; }
  void SetTwainEmptyRequestTimeOut(uint32_t v) { fTwainEmptyRequestTimeOut = v; }
  // On Linux: the standard manager (libtwaindsm) is looked for before
  // TWAIN_32.DLL instead of after it.
  bool TwainStandardManager() const { return fTwainStandardManager; }
  void SetTwainStandardManager(bool v) { fTwainStandardManager = v; }
  // Ends with a path separator; empty means the system's temporary directory.
  const std::string& TempPath() const { return fTempPath; }
  void SetTempPath(const std::string& v) { fTempPath = v; }

 private:
  bool fIsInsideTwain = false;
  TKVTwainCompatibilityOptions fTwainCompatibilityOptions{kvtcCropBufferedTransferImage};
  int32_t fTwainLoopTimeOut = 0;
  uint32_t fTwainTransferBufferSize = 0x100000;
  TKVDialogCentering fTwainDialogCentering = kvcDefaultPosition;
  std::string fTempPath;
  uint32_t fTwainEmptyRequestLimit = 1000;
  uint32_t fTwainEmptyRequestTimeOut = 120000;
  bool fTwainStandardManager = false;
};

// The one settings object of the process, created on first use.
TKVGlobalSettings& KVGlobalSettings();
