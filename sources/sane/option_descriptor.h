// One device option as the source keeps it: a checked copy of the backend's
// descriptor. A descriptor whose size does not fit its type, whose texts have
// no end or whose constraint is malformed is refused with the reason.
#pragma once

#include <sane/sane.h>

#include <optional>
#include <string>
#include <vector>

namespace ksane {

struct OptionInfo {
  SANE_Int index = 0;
  std::string name;
  std::string title;
  std::string description;
  SANE_Value_Type type = SANE_TYPE_BOOL;
  SANE_Unit unit = SANE_UNIT_NONE;
  SANE_Int size = 0;
  SANE_Int capabilities = 0;
  SANE_Constraint_Type constraint = SANE_CONSTRAINT_NONE;
  SANE_Range range{0, 0, 0};
  std::vector<SANE_Word> words;      // a word list's values
  std::vector<std::string> strings;  // a string list's values

  bool Active() const { return SANE_OPTION_IS_ACTIVE(capabilities); }
  bool Settable() const { return SANE_OPTION_IS_SETTABLE(capabilities) && Active(); }
  bool Readable() const { return (capabilities & SANE_CAP_SOFT_DETECT) != 0 && Active(); }
  bool HasValue() const { return type != SANE_TYPE_BUTTON && type != SANE_TYPE_GROUP; }
  // Words in the value of a Boolean, integer or fixed option.
  size_t WordCount() const { return static_cast<size_t>(size) / sizeof(SANE_Word); }
};

inline constexpr size_t kMaxListItems = 10000;

struct DescriptorCheck {
  std::optional<OptionInfo> option;
  std::string error;
};
DescriptorCheck CheckDescriptor(const SANE_Option_Descriptor* descriptor, SANE_Int index);

// SANE_Fixed to double and back.
double FromFixed(SANE_Word value);
SANE_Word ToFixed(double value);

}  // namespace ksane
