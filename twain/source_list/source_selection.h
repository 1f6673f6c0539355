// The source list of a parameters object and the matching of source names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "twain/protocol/twain_protocol.h"

// The sources the manager reported, in its order; each record is owned.
using TKVSourceList = std::vector<std::unique_ptr<twain::TW_IDENTITY>>;

namespace korvel::twain_names {

// The record's ProductName up to its first zero byte (at most 34 bytes).
std::string ProductName(const twain::TW_IDENTITY& identity);
// Upper-cases the letters a to z only.
std::string UpperAscii(const std::string& text);
// Removes characters with codes 0 to 32 at both ends.
std::string TrimControls(const std::string& text);
// Whether two texts are equal when the letters a to z are upper-cased.
bool SameTextAscii(const std::string& a, const std::string& b);

// Index of the source whose trimmed name equals sn (ignoring a to z case), else
// the one sharing the longest beginning with sn; -1 when none matches.
int32_t MatchSourceName(const std::vector<std::string>& names, const std::string& sn);
// Index of the first name that begins like defaultName; 0 when none does and -1
// for an empty list.
int32_t MatchDefaultSource(const std::vector<std::string>& names, const std::string& defaultName);

}  // namespace korvel::twain_names
