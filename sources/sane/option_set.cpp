/*
 * Keeps a vetted list of one device's options and reads or changes their values through the worker
 * client. The list is filled at construction and emptied and filled again whenever a set or press
 * comes back with the reload flag, so pointers into it last only until then. Readers return
 * nothing when an option is unfit or the call fails; setters look the option up by name, size a
 * buffer from its descriptor and go through one shared control step.
 */
#include "sources/sane/option_set.h"

#include <algorithm>
#include <cstring>

#include "sources/sane/sane_client.h"
#include "sources/sane/sane_log.h"

namespace ksane {
namespace {

namespace saneworker = korvel::saneworker;

// Bounds the loop in Reload, whose length is a number the device supplies.
constexpr SANE_Int kMaxOptions = 10000;

}  // namespace

OptionSet::OptionSet(SANE_Handle handle) : fHandle(handle) { Reload(); }

// Clears the list first, so a failure below leaves it empty rather than stale. Pointers from Find
// or Active and references into All() are invalid afterwards.
void OptionSet::Reload() {
  fOptions.clear();
  SANE_Int count = 0;
  // Option 0 holds the number of options. Its type and size are checked before the value is read
  // because the value goes straight into the one-word `count`.
  const DescriptorCheck first = CheckDescriptor(saneworker::GetOptionDescriptor(fHandle, 0), 0);
  if (!first.option || first.option->type != SANE_TYPE_INT ||
      first.option->size != sizeof(SANE_Word) ||
      saneworker::ControlOption(fHandle, 0, SANE_ACTION_GET_VALUE, &count, sizeof count, nullptr) !=
          SANE_STATUS_GOOD) {
    Log("the device does not tell its number of options");
    return;
  }
  if (count < 1 || count > kMaxOptions) {
    Log("the device tells " + std::to_string(count) + " options; none used");
    return;
  }
  // The count includes option 0 itself, so a count of 5 asks for options 1 to 4 and a count of 1
  // gives an empty list.
  for (SANE_Int i = 1; i < count; ++i) {
    DescriptorCheck check = CheckDescriptor(saneworker::GetOptionDescriptor(fHandle, i), i);
    // A rejected descriptor leaves no gap in the list, so a position in fOptions is not the SANE
    // option number; calls to the device use option.index.
    if (check.option) {
      fOptions.push_back(std::move(*check.option));
    } else {
      Log(check.error + ", option left out");
    }
  }
}

// The first match wins when names repeat, and options without a value are passed over.
const OptionInfo* OptionSet::Find(std::string_view name) const {
  const auto it = std::find_if(fOptions.begin(), fOptions.end(),
                               [&](const OptionInfo& o) { return o.HasValue() && o.name == name; });
  return it == fOptions.end() ? nullptr : &*it;
}

const OptionInfo* OptionSet::Active(std::string_view name) const {
  const OptionInfo* option = Find(name);
  return option != nullptr && option->Active() ? option : nullptr;
}

std::optional<std::vector<SANE_Word>> OptionSet::Words(const OptionInfo& option) const {
  if (!option.Readable() || option.type == SANE_TYPE_STRING || !option.HasValue()) {
    return std::nullopt;
  }
  // The buffer takes its length from the descriptor, and the same length in bytes is what the
  // client is told.
  std::vector<SANE_Word> words(option.WordCount());
  if (saneworker::ControlOption(fHandle, option.index, SANE_ACTION_GET_VALUE, words.data(),
                                words.size() * sizeof(SANE_Word), nullptr) != SANE_STATUS_GOOD) {
    return std::nullopt;
  }
  return words;
}

// Reads the whole option and gives its first word, so an array option costs a full read.
std::optional<SANE_Word> OptionSet::Word(const OptionInfo& option) const {
  const auto words = Words(option);
  if (!words || words->empty()) return std::nullopt;
  return words->front();
}

std::optional<std::string> OptionSet::Text(const OptionInfo& option) const {
  if (!option.Readable() || option.type != SANE_TYPE_STRING) return std::nullopt;
  // One byte more than the descriptor's size, so a value without an end is cut there.
  std::vector<char> buffer(static_cast<size_t>(option.size) + 1, '\0');
  if (saneworker::ControlOption(fHandle, option.index, SANE_ACTION_GET_VALUE, buffer.data(),
                                buffer.size() - 1, nullptr) != SANE_STATUS_GOOD) {
    return std::nullopt;
  }
  // With a size of 4 the buffer has 5 bytes and the call is told 4: a value "ABCD" without an end
  // still stops at the fifth.
  buffer.back() = '\0';
  return std::string(buffer.data());
}

SetOutcome OptionSet::Control(const OptionInfo& option, SANE_Action action, void* value,
                              size_t size) {
  SetOutcome outcome;
  outcome.status =
      saneworker::ControlOption(fHandle, option.index, action, value, size, &outcome.info);
  // The flag is obeyed whatever the status. `option` may refer into fOptions, so it must not be
  // touched once Reload has run.
  if ((outcome.info & SANE_INFO_RELOAD_OPTIONS) != 0) Reload();
  return outcome;
}

SetOutcome OptionSet::SetWords(const std::string& name, const std::vector<SANE_Word>& words) {
  const OptionInfo* option = Find(name);
  if (option == nullptr || !option->Settable() || option->type == SANE_TYPE_STRING) {
    return SetOutcome{SANE_STATUS_UNSUPPORTED, 0};
  }
  // A short list is filled up with its last word and a long one is cut: for three words, {5}
  // becomes 5, 5, 5 and {1, 2, 3, 4} becomes 1, 2, 3. The copy is also needed because the client
  // writes the backend's answer back into the buffer.
  std::vector<SANE_Word> value(option->WordCount(), words.empty() ? 0 : words.back());
  std::copy_n(words.begin(), std::min(words.size(), value.size()), value.begin());
  return Control(*option, SANE_ACTION_SET_VALUE, value.data(), value.size() * sizeof(SANE_Word));
}

SetOutcome OptionSet::SetWord(const std::string& name, SANE_Word word) {
  return SetWords(name, {word});
}

SetOutcome OptionSet::SetText(const std::string& name, const std::string& text) {
  const OptionInfo* option = Find(name);
  if (option == nullptr || !option->Settable() || option->type != SANE_TYPE_STRING) {
    return SetOutcome{SANE_STATUS_UNSUPPORTED, 0};
  }
  std::vector<char> value(static_cast<size_t>(option->size) + 1, '\0');
  // For a size of 8 at most 7 characters are copied and 8 bytes are sent, so the text sent keeps
  // its closing zero.
  std::memcpy(value.data(), text.data(), std::min(text.size(), value.size() - 2));
  return Control(*option, SANE_ACTION_SET_VALUE, value.data(), value.size() - 1);
}

SetOutcome OptionSet::Press(const std::string& name) {
  // Searches by button type instead of using Find, which returns only options that have a value.
  const auto it = std::find_if(fOptions.begin(), fOptions.end(), [&](const OptionInfo& o) {
    return o.type == SANE_TYPE_BUTTON && o.name == name;
  });
  if (it == fOptions.end() || !it->Settable()) return SetOutcome{SANE_STATUS_UNSUPPORTED, 0};
  return Control(*it, SANE_ACTION_SET_VALUE, nullptr, 0);
}

}  // namespace ksane
