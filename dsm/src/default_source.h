// The default source: the user's last choice, one line with its product name
// in $XDG_CONFIG_HOME/korvel/twain_dsm.conf (else ~/.config/korvel/).
#pragma once

#include <string>

namespace korvel::dsm {

// Empty when nothing is remembered.
std::string LoadDefaultSourceName();
// A failure to store is logged; the choice itself stands.
void SaveDefaultSourceName(const std::string& productName);

}  // namespace korvel::dsm
