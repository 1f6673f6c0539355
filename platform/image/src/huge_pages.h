// 2 MiB pages for large images, asked for only where the system hands them
// out without stopping the process to compact memory: a large image then
// costs a few hundred page faults instead of tens of thousands, and never a
// stall of a few hundred milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kvimage {

// enabled, defrag: the texts of the system's transparent huge page settings,
// the current choice in brackets ("always [madvise] never"). True when a
// block advised for huge pages gets them from free memory or not at all.
bool HugePagesServeWithoutStall(std::string_view enabled, std::string_view defrag);

// Advises the whole 2 MiB pages inside a large block, when the system's
// settings (read once) allow it without a stall. Only advice: small pages
// serve otherwise.
void AdviseHugePages(uint8_t* bytes, size_t size);

}  // namespace kvimage
