// korvel-scan's exit codes, as scripts test them.
#pragma once

namespace korvel::scan {

inline constexpr int kDone = 0;
inline constexpr int kUsageOrDeviceError = 1;
inline constexpr int kScanError = 2;
// A signal ends the command with 128 + its number, as a shell reports it.
inline constexpr int kSignalBase = 128;

}  // namespace korvel::scan
