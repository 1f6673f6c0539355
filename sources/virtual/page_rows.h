// A scan's rows for the kit's native DIB and image files, rendered as the
// transfer asks for them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sources/kit/entry_points.h"
#include "sources/kit/page_image.h"
#include "sources/virtual/device/scan.h"

namespace vscan {

// The rows of a scan that CheckSetup accepts.
korvel::source::PageRows PageRowsOf(const ScanSetup& setup);

// The scan as a packed DIB in a new block of `memory`; nothing for a setup
// that CheckSetup refuses. Throws std::bad_alloc when the block cannot be had.
std::optional<twain::TW_HANDLE> ScanDib(const korvel::source::EntryPoints& memory,
                                        const ScanSetup& setup);

// The scan as an image file in TWAIN's format `twff`: the error text, or
// nothing when it was written.
std::optional<std::string> WriteScanFile(const ScanSetup& setup, uint16_t twff,
                                         const std::string& path);

}  // namespace vscan
