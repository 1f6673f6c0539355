// The options of a scan checked against what the source offers and set on
// the acquisition front.
#pragma once

#include <vector>

#include "engine_source.h"
#include "korvel/options.h"

namespace korvel::sdk {

// Throws OptionError for a value the source does not offer unless the
// options accept the nearest one, which is then set and listed in
// adjustments.
void ApplyOptions(const ScanOptions& options, EngineSource& source,
                  std::vector<Adjustment>& adjustments);

}  // namespace korvel::sdk
