// The user's locale as each platform keeps it: the environment's on POSIX,
// the user's regional settings on Windows.
#pragma once

namespace rtl {

// The user's decimal separator; '.' when it is not a single character.
char UserDecimalSeparator();

}  // namespace rtl
