#include "sources/kit/status_utf8.h"

#include <array>
#include <cstring>

namespace korvel::source {

using namespace twain;

std::string_view ConditionText(TW_UINT16 condition) {
  static constexpr std::array<std::string_view, 30> kTexts{
      "Success",
      "Failure due to unknown causes",
      "Not enough memory to perform the operation",
      "No data source",
      "The data source is connected to the maximum number of applications",
      "The data source or the manager reported an error",
      "Unknown capability",
      "",
      "",
      "Unrecognized triplet",
      "Data parameter out of range",
      "Triplet out of sequence",
      "Unknown destination",
      "Capability not supported by the source",
      "Operation not supported by the capability",
      "Capability depends on another capability",
      "File system operation is denied",
      "File already exists",
      "File not found",
      "Directory is not empty",
      "The feeder is jammed",
      "The feeder detected multiple pages",
      "Error writing the file",
      "The device went offline",
      "An interlock is open",
      "A damaged corner was detected",
      "The image is out of focus",
      "The document is too light",
      "The document is too dark",
      "There are no pages in the feeder",
  };
  if (condition < kTexts.size() && !kTexts[condition].empty()) return kTexts[condition];
  return "Unknown condition code";
}

TW_UINT16 AnswerStatusUtf8(const EntryPoints& memory, TW_STATUSUTF8& record, TW_UINT16& condition) {
  return AnswerStatusUtf8(memory, record, condition, ConditionText(record.Status.ConditionCode));
}

TW_UINT16 AnswerStatusUtf8(const EntryPoints& memory, TW_STATUSUTF8& record, TW_UINT16& condition,
                           std::string_view text) {
  const size_t bytes = text.size() + 1;
  TW_HANDLE handle = memory.Allocate(bytes);
  if (handle == nullptr) {
    condition = TWCC_LOWMEMORY;
    return TWRC_FAILURE;
  }
  if (uint8_t* data = memory.Lock(handle)) {
    std::memcpy(data, text.data(), text.size());
    data[text.size()] = 0;
    memory.Unlock(handle);
  }
  record.Size = static_cast<TW_UINT32>(bytes);
  record.UTF8string = handle;
  condition = TWCC_SUCCESS;
  return TWRC_SUCCESS;
}

}  // namespace korvel::source
