// The indicators of a scan, shown while CAP_INDICATORS is true: a small
// progress window over the application's window with the device's name, the
// page of the feeder, the rows received and Cancel; and the failure of a
// scan in plain words, waiting for OK. Only where a GUI application runs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sources/kit/transfer_watch.h"
#include "win/types.h"

namespace korvel::source {

class Indicators : public TransferWatch {
 public:
  // The image under way: its page of the feeder, from 1; 0 on the glass.
  virtual void StartImage(uint32_t page) = 0;
  // True once the user cancelled (Cancel, the window's close button, or the
  // application told to quit).
  virtual bool Cancelled() = 0;
  // Tells why the scan failed and waits until the user answers OK.
  virtual void ShowFailure(const std::string& text) = 0;
};

// Null without a GUI application: nothing is shown and nothing waits.
std::unique_ptr<Indicators> MakeIndicators(const std::string& deviceName, HWND parent);

// The failure of a scan as a person reads it, with the device's own reason;
// nothing for a failure the user cannot act on.
std::optional<std::string> FailureMessage(uint16_t cc, const std::optional<std::string>& reason);

}  // namespace korvel::source
