/*
 * Resolves a typed source name to an index by three tests, each looser than the one before, and
 * stops at the first that finds anything. Matches are kept as indices into the list, so the same
 * result gives either the answer or the lines of the refusal.
 */
#include "device_choice.h"

#include <algorithm>
#include <cctype>

namespace korvel::scan {
namespace {

std::string Lower(std::string text) {
  // tolower takes only the values of unsigned char and EOF; a plain char may be negative for a
  // byte above 127.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

template <typename Matches>
std::vector<size_t> Candidates(const std::vector<std::string>& names, Matches matches) {
  std::vector<size_t> found;
  for (size_t i = 0; i < names.size(); ++i)
    if (matches(Lower(names[i]))) found.push_back(i);
  return found;
}

std::string Listing(const std::vector<std::string>& names, const std::vector<size_t>& which) {
  std::string text;
  for (size_t i : which) text += "\n  " + names[i];
  return text;
}

}  // namespace

DeviceChoice ChooseDevice(const std::string& wanted, const std::vector<std::string>& names) {
  // Case counts here, so with "Scan" and "Scan 2" listed, "Scan" gives index 0 instead of an
  // ambiguous prefix.
  const auto exact = std::find(names.begin(), names.end(), wanted);
  if (exact != names.end()) return {static_cast<size_t>(exact - names.begin()), {}};
  const std::string key = Lower(wanted);
  std::vector<size_t> found =
      Candidates(names, [&](const std::string& name) { return name.starts_with(key); });
  if (found.empty())
    found = Candidates(
        names, [&](const std::string& name) { return name.find(key) != std::string::npos; });
  if (found.size() == 1) return {found.front(), {}};
  if (!found.empty())
    return {std::nullopt, "'" + wanted + "' matches several sources:" + Listing(names, found)};
  if (names.empty()) return {std::nullopt, "no source matches '" + wanted + "': no source found"};
  std::vector<size_t> all(names.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  return {std::nullopt,
          "no source matches '" + wanted + "'; the sources are:" + Listing(names, all)};
}

}  // namespace korvel::scan
