// The options of an open device: checked copies of the descriptors, values
// read and set through sane_control_option with buffers of the size each
// descriptor gives, and the descriptors read again when the backend says a
// setting changed them.
#pragma once

#include <sane/sane.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sources/sane/option_descriptor.h"

namespace ksane {

struct SetOutcome {
  SANE_Status status = SANE_STATUS_GOOD;
  SANE_Int info = 0;

  bool Good() const { return status == SANE_STATUS_GOOD; }
  bool Inexact() const { return (info & SANE_INFO_INEXACT) != 0; }
};

class OptionSet {
 public:
  explicit OptionSet(SANE_Handle handle);

  void Reload();
  const std::vector<OptionInfo>& All() const { return fOptions; }
  // By its well-known name; null when the device has no such option.
  const OptionInfo* Find(std::string_view name) const;
  // The same, only when the option is active.
  const OptionInfo* Active(std::string_view name) const;

  std::optional<std::vector<SANE_Word>> Words(const OptionInfo& option) const;
  std::optional<SANE_Word> Word(const OptionInfo& option) const;
  std::optional<std::string> Text(const OptionInfo& option) const;

  // Setting reloads the descriptors when the backend asks for it. The name,
  // not the descriptor, says which option: a reload replaces the descriptors.
  SetOutcome SetWords(const std::string& name, const std::vector<SANE_Word>& words);
  SetOutcome SetWord(const std::string& name, SANE_Word word);
  SetOutcome SetText(const std::string& name, const std::string& text);
  SetOutcome Press(const std::string& name);

 private:
  SetOutcome Control(const OptionInfo& option, SANE_Action action, void* value, size_t size);

  SANE_Handle fHandle;
  std::vector<OptionInfo> fOptions;
};

}  // namespace ksane
