// A source library whose DS_Entry throws when it is asked who it is.
#include <stdexcept>

#include "twain/protocol/twain_protocol.h"

extern "C" __attribute__((visibility("default"))) twain::TW_UINT16 DS_Entry(
    twain::TW_IDENTITY*, twain::TW_UINT32, twain::TW_UINT16, twain::TW_UINT16, void*) {
  throw std::runtime_error("listing fault");
}
