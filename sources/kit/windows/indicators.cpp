// The Windows build has no Qt: a scan shows no indicators and waits for no one.
#include "sources/kit/indicators.h"

namespace korvel::source {

std::unique_ptr<Indicators> MakeIndicators(const std::string&, HWND) { return nullptr; }

}  // namespace korvel::source
