// Three-byte pixels between TWAIN's red, green, blue order and the image's
// blue, green, red order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvel::engine {

// Writes `pixels` pixels of src to dst with the first and third byte of each
// exchanged. The two ranges must not overlap.
void SwapRedAndBlue(const uint8_t* src, uint8_t* dst, size_t pixels);
// The same exchange where the pixels lie.
void SwapRedAndBlueInPlace(uint8_t* pixels, size_t count);

}  // namespace korvel::engine
