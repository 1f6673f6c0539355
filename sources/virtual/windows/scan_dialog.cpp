// The Windows build has no Qt: the profile's user answers.
#include "sources/virtual/scan_dialog.h"

namespace vscan {

std::unique_ptr<SourceDialog> MakeScanDialog(HWND) { return nullptr; }

}  // namespace vscan
