// The memory of a range about to be written, taken from the system in one
// step: a fault per page costs a large image more than the copy into it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvimage {

// Only advice: the whole pages inside the range are committed where the
// system offers it, the rest is left to fault as it is written.
void CommitPages(uint8_t* bytes, size_t size);

}  // namespace kvimage
