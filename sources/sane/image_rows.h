// A SANE page collected whole for the transfers that need it whole.
#pragma once

#include <optional>

#include "sources/kit/page_image.h"
#include "sources/sane/page_scan.h"

namespace ksane {

using korvel::source::CollectedImage;

// Every row the page still has, memory taken as they come; a page that
// stops on a fault leaves its fault in the scan. Nothing once the user
// cancelled in the indicators.
std::optional<CollectedImage> CollectRows(PageScan& page, double dpiX, double dpiY);

}  // namespace ksane
