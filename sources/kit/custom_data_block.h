// The opaque block of DAT_CUSTOMDSDATA in the manager's memory: a source's
// saved settings handed to the application, and a block the application
// hands back, read no further than both its length and its block allow.
#pragma once

#include <optional>
#include <string>

#include "sources/kit/entry_points.h"
#include "twain/protocol/twain_protocol.h"

namespace korvel::source {

// A new block of `memory` holding `saved`, for MSG_GET; throws std::bad_alloc
// when none is given.
void HandOut(const EntryPoints& memory, const std::string& saved, twain::TW_CUSTOMDSDATA& data);

// The bytes of a MSG_SET; nothing when the handle is no block of the memory
// or the block is shorter than InfoLength says.
std::optional<std::string> Received(const EntryPoints& memory, const twain::TW_CUSTOMDSDATA& data);

}  // namespace korvel::source
