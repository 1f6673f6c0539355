// The pixel format's own name, for naming the cases of a parameterised test.
#pragma once

#include <string>

#include "image/bitmap.h"

inline std::string FormatName(TKVPixelFormat format) {
  switch (format) {
    case kvNone:
      return "kvNone";
    case kv1g:
      return "kv1g";
    case kv8g:
      return "kv8g";
    case kv16g:
      return "kv16g";
    case kv24RGB:
      return "kv24RGB";
    case kv48RGB:
      return "kv48RGB";
  }
  return "Format" + std::to_string(static_cast<int32_t>(format));
}
