// A SANE page for the transfers that need it whole: collected in memory, or
// given to an image file's writer row by row as the rows arrive.
#pragma once

#include <optional>

#include "sources/kit/page_image.h"
#include "sources/sane/page_scan.h"

namespace ksane {

using korvel::source::CollectedImage;

// The layout of the page's rows as the kit's transfers take them.
korvel::source::PageShape PageShapeOf(const ImageShape& shape);

// Every row the page still has, memory taken as they come; a page that
// stops on a fault leaves its fault in the scan. Nothing once the user
// cancelled in the indicators.
std::optional<CollectedImage> CollectRows(PageScan& page, double dpiX, double dpiY);

// How the arriving rows of a page went.
struct Arrival {
  bool cancelled = false;  // by the user in the indicators
  int32_t madeUp = 0;      // white rows after the device ended early
};

// The rows of a page of known length as they arrive, each once, top-down.
// They stop on a fault (left in the scan) and after the row in which the user
// cancelled. A device that ends before the length it announced, which the
// application was told, has the rest made up of white rows.
korvel::source::PageRows ArrivingRows(PageScan& page, double dpiX, double dpiY, Arrival& arrival);

// A packed DIB in a new block of `memory` for a page of known length, each
// row put at its bottom-up place as it arrives, so the page is not kept
// first. A device that ends early leaves a DIB of the rows it sent; nothing
// when the page failed (the fault left in the scan) or the user cancelled.
std::optional<twain::TW_HANDLE> ArrivingDib(const korvel::source::EntryPoints& memory,
                                            PageScan& page, double dpiX, double dpiY,
                                            bool& cancelled);

}  // namespace ksane
