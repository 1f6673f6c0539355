// Which source a -d name means, among the product names the manager lists.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvel::scan {

struct DeviceChoice {
  std::optional<size_t> index;
  std::string error;  // when none: why, with the names that could be meant
};

// The exact name; else the only name that begins with `wanted`, in any case;
// else the only one that holds it. None or several: a message listing the
// candidates (several) or every source (none).
DeviceChoice ChooseDevice(const std::string& wanted, const std::vector<std::string>& names);

}  // namespace korvel::scan
