// DG_CONTROL/DAT_STATUSUTF8/MSG_GET: the text of the condition code the
// application read through DAT_STATUS, in a block of the manager's memory
// that the application frees.
#pragma once

#include <string_view>

#include "sources/kit/entry_points.h"

namespace korvel::source {

// English text of a condition code; a general text for codes it does not know.
std::string_view ConditionText(twain::TW_UINT16 condition);

// Fills Size and UTF8string from Status.ConditionCode. TWRC_FAILURE with
// TWCC_LOWMEMORY in `condition` when no block is given.
twain::TW_UINT16 AnswerStatusUtf8(const EntryPoints& memory, twain::TW_STATUSUTF8& record,
                                  twain::TW_UINT16& condition);
// The same with a text of the source's own, when it knows more than the code says.
twain::TW_UINT16 AnswerStatusUtf8(const EntryPoints& memory, twain::TW_STATUSUTF8& record,
                                  twain::TW_UINT16& condition, std::string_view text);

}  // namespace korvel::source
