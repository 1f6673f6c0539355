// A library's listing with a time bound, so that a library that blocks
// costs its own sources only.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "source_library.h"
#include "twain/protocol/twain_protocol.h"

namespace korvel::dsm {

// KORVEL_DSM_LIST_TIMEOUT_MS when it is a positive number, else 15 s: more
// than a source gives its own search for devices.
std::chrono::milliseconds ListingBound();

// The library's sources, listed on a thread of its own; none when the
// listing takes longer than the bound. An overrunning listing is left to
// run: the library and this manager then stay loaded for good, since that
// thread may still return into them. What the library throws is thrown here.
std::optional<std::vector<twain::TW_IDENTITY>> ListWithin(
    const std::shared_ptr<SourceLibrary>& library, const twain::TW_IDENTITY& application,
    std::chrono::milliseconds bound);

}  // namespace korvel::dsm
