/*
 * Copies a backend's option descriptor into an OptionInfo after checking it, and converts
 * fixed-point words. CheckDescriptor runs the steps in order: texts, type and size, unit, then the
 * constraint, which depends on the type already being stored. The first problem ends the check
 * with a text that names the option's index.
 */
#include "sources/sane/option_descriptor.h"

#include <cmath>
#include <limits>

#include "sources/sane/checked_text.h"

namespace ksane {
namespace {

DescriptorCheck Refused(SANE_Int index, const std::string& why) {
  return DescriptorCheck{std::nullopt, "option " + std::to_string(index) + ": " + why};
}

// The largest value an option may have, in bytes.
constexpr SANE_Int kMaxValueBytes = 1 << 16;

// Returns the problem, or nothing when the size fits. Number sizes must be whole words, so
// WordCount divides without a remainder: 8 bytes are two words, 6 are refused. Buttons and groups
// carry no value, so their size is ignored.
std::optional<std::string> SizeProblem(int type, SANE_Int size) {
  switch (type) {
    case SANE_TYPE_BOOL:
      if (size != sizeof(SANE_Word)) return "a Boolean of " + std::to_string(size) + " bytes";
      return std::nullopt;
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED:
      if (size <= 0 || size > kMaxValueBytes || size % sizeof(SANE_Word) != 0) {
        return "a number value of " + std::to_string(size) + " bytes";
      }
      return std::nullopt;
    case SANE_TYPE_STRING:
      if (size <= 0 || size > kMaxValueBytes)
        return "a string of " + std::to_string(size) + " bytes";
      return std::nullopt;
    case SANE_TYPE_BUTTON:
    case SANE_TYPE_GROUP:
      return std::nullopt;
    default:
      return "unknown type " + std::to_string(type);
  }
}

std::optional<std::string> ReadConstraint(const SANE_Option_Descriptor& d, OptionInfo& o) {
  // Read as a plain integer and checked against the known span before the enum value is kept.
  const int constraint = RawValue(d.constraint_type);
  if (constraint < SANE_CONSTRAINT_NONE || constraint > SANE_CONSTRAINT_STRING_LIST) {
    return "unknown constraint type " + std::to_string(constraint);
  }
  o.constraint = d.constraint_type;
  switch (constraint) {
    case SANE_CONSTRAINT_NONE:
      return std::nullopt;
    case SANE_CONSTRAINT_RANGE:
      if (d.constraint.range == nullptr) return "a range constraint without a range";
      if (o.type != SANE_TYPE_INT && o.type != SANE_TYPE_FIXED) return "a range on a non-number";
      // Copied by value, so the option does not depend on the backend's memory. A range with equal
      // ends is accepted, and so is a step of 0.
      o.range = *d.constraint.range;
      if (o.range.min > o.range.max || o.range.quant < 0) return "a malformed range";
      return std::nullopt;
    case SANE_CONSTRAINT_WORD_LIST: {
      const SANE_Word* list = d.constraint.word_list;
      if (list == nullptr) return "a word list constraint without a list";
      // The first word is the count and not a value: {3, 75, 150, 300} gives three words. It is
      // checked before it is used as a length; 0 leaves the list empty.
      if (list[0] < 0 || static_cast<size_t>(list[0]) > kMaxListItems)
        return "a word list too long";
      o.words.assign(list + 1, list + 1 + list[0]);
      return std::nullopt;
    }
    case SANE_CONSTRAINT_STRING_LIST: {
      const SANE_String_Const* list = d.constraint.string_list;
      if (list == nullptr) return "a string list constraint without a list";
      for (size_t i = 0; list[i] != nullptr; ++i) {
        // The list ends at a null pointer, so the count is bounded here: 10000 items pass, and one
        // more is refused.
        if (i == kMaxListItems) return "a string list without an end";
        const std::optional<std::string> item = CheckedText(list[i]);
        if (!item) return "a string list item without an end";
        o.strings.push_back(*item);
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

DescriptorCheck CheckDescriptor(const SANE_Option_Descriptor* descriptor, SANE_Int index) {
  if (descriptor == nullptr) return Refused(index, "no descriptor");
  const SANE_Option_Descriptor& d = *descriptor;
  OptionInfo o;
  o.index = index;
  // Group and unnamed options may leave their texts out; a text given must end.
  const auto name = d.name == nullptr ? std::optional<std::string>("") : CheckedText(d.name);
  const auto title = d.title == nullptr ? std::optional<std::string>("") : CheckedText(d.title);
  const auto desc = d.desc == nullptr ? std::optional<std::string>("") : CheckedText(d.desc);
  if (!name || !title || !desc) return Refused(index, "a text without an end");
  o.name = *name;
  o.title = *title;
  o.description = *desc;
  const int type = RawValue(d.type);
  // The type is checked here as an integer, so the enum stored below is one of the known types.
  if (const auto problem = SizeProblem(type, d.size)) return Refused(index, *problem);
  o.type = d.type;
  // A unit the source does not know is no unit to it.
  const int unit = RawValue(d.unit);
  o.unit = unit >= SANE_UNIT_NONE && unit <= SANE_UNIT_MICROSECOND ? d.unit : SANE_UNIT_NONE;
  o.size = d.size;
  o.capabilities = d.cap;
  // HasValue reads the type stored above. For buttons and groups whatever constraint the backend
  // gave is dropped without being read.
  if (o.HasValue()) {
    if (const auto problem = ReadConstraint(d, o)) return Refused(index, *problem);
  } else {
    o.constraint = SANE_CONSTRAINT_NONE;
  }
  return DescriptorCheck{std::move(o), {}};
}

double FromFixed(SANE_Word value) { return SANE_UNFIX(value); }

// Fixed words count in steps of 1/65536: 0.5 becomes 32768, and 25.4 rounds to 1664614. Values
// beyond the range of a word are held at its ends, so 40000 gives 2147483647.
SANE_Word ToFixed(double value) {
  const double raw = std::round(value * (1 << SANE_FIXED_SCALE_SHIFT));
  constexpr double kMax = std::numeric_limits<SANE_Word>::max();
  constexpr double kMin = std::numeric_limits<SANE_Word>::min();
  return static_cast<SANE_Word>(raw > kMax ? kMax : raw < kMin ? kMin : raw);
}

}  // namespace ksane
