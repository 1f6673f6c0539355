// The outcome of a request the manager answers itself: the return code for
// the caller and the condition code that DAT_STATUS reports afterwards.
#pragma once

#include "twain/protocol/twain_protocol.h"

namespace korvel::dsm {

struct Reply {
  twain::TW_UINT16 rc = twain::TWRC_SUCCESS;
  twain::TW_UINT16 cc = twain::TWCC_SUCCESS;
};

inline constexpr Reply kSucceeded{twain::TWRC_SUCCESS, twain::TWCC_SUCCESS};

inline constexpr Reply Failed(twain::TW_UINT16 condition) {
  return {twain::TWRC_FAILURE, condition};
}

inline constexpr Reply Answered(twain::TW_UINT16 rc) { return {rc, twain::TWCC_SUCCESS}; }

}  // namespace korvel::dsm
