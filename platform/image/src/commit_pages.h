// The memory of a range about to be written, taken from the system in one
// step: a fault per page costs a large image more than the copy into it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvimage {

inline constexpr uintptr_t kPageSize = 4096;

// Only advice: the whole pages inside the range are committed where the
// system offers it, the rest is left to fault as it is written. False when
// the system refused (no such step, or no memory for it).
bool CommitPages(uint8_t* bytes, size_t size);

}  // namespace kvimage
