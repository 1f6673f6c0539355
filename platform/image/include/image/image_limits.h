// The one limit on the size of an image: every image the pack makes, loads or
// receives is checked against it before memory is taken.
#pragma once

#include <cstdint>

// A 1200-dpi A3 colour page (14032 x 19843) fits with room to spare.
inline constexpr int64_t kvDefaultMaxImagePixels = 300'000'000;

// The current limit in pixels per image; kvDefaultMaxImagePixels until set.
int64_t KVMaxImagePixels();
// Sets the limit; a value below 1 restores the default.
void SetKVMaxImagePixels(int64_t pixels);
// Raises EKVImageError "Image too large: WxH" when width x height is beyond the limit.
void CheckImagePixels(int64_t width, int64_t height);
