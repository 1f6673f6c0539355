// The outcome of one request to a source: return code and condition code.
#pragma once

#include <cstdint>

#include "twain/protocol/twain_protocol.h"

namespace korvel::source {

struct Reply {
  uint16_t rc = twain::TWRC_SUCCESS;
  uint16_t cc = twain::TWCC_SUCCESS;

  static Reply Success() { return {}; }
  static Reply Code(uint16_t rc) { return {rc, twain::TWCC_SUCCESS}; }
  static Reply Failure(uint16_t cc) { return {twain::TWRC_FAILURE, cc}; }
};

}  // namespace korvel::source
