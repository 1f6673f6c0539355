// A device whose capabilities are a CapabilityTable: DAT_CAPABILITY answered
// by the table, the image layout its ICAP_FRAMES row and the format of the
// file setup its ICAP_IMAGEFILEFORMAT row, so a driver declares each once.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "sources/kit/capability_table.h"
#include "sources/kit/device.h"
#include "sources/kit/file_formats.h"

namespace korvel::source {

template <class State>
class TableDevice : public Device {
 public:
  Reply Capability(uint16_t msg, twain::TW_CAPABILITY& capability, RequestNotes&) override {
    return fTable.Answer(msg, capability);
  }

  FileSetup File() const override { return {fFileName, FormatOf(fTable.Current(kFormat))}; }
  FileSetup DefaultFile() const override {
    return {fDefaultFileName, FormatOf(fTable.Default(kFormat))};
  }
  // Only formats the kit writes, among those the row offers.
  bool TakeFile(const FileSetup& file) override {
    if (!IsFileFormat(file.format) ||
        fTable.SetValue(kFormat, {double(file.format), {}}).rc != twain::TWRC_SUCCESS) {
      return false;
    }
    fFileName = file.name;
    return true;
  }

  std::optional<FrameValue> Frame(bool initial) const override {
    const auto frame =
        initial ? fTable.Default(twain::ICAP_FRAMES) : fTable.Current(twain::ICAP_FRAMES);
    if (!frame) return std::nullopt;
    return frame->frame;
  }
  Reply SetFrame(const FrameValue& frame) override {
    return fTable.SetValue(twain::ICAP_FRAMES, CapValue(frame));
  }
  void ResetFrame() override { fTable.ResetValue(twain::ICAP_FRAMES); }

 protected:
  // `table` is the driver's device's own, constructed after this part.
  TableDevice(CapabilityTable<State>& table, std::string defaultFileName)
      : fTable(table), fDefaultFileName(defaultFileName), fFileName(std::move(defaultFileName)) {}

 private:
  static constexpr uint16_t kFormat = twain::ICAP_IMAGEFILEFORMAT;

  static uint16_t FormatOf(const std::optional<CapValue>& value) {
    return value ? static_cast<uint16_t>(value->number) : kDefaultFileFormat;
  }

  CapabilityTable<State>& fTable;
  const std::string fDefaultFileName;
  std::string fFileName;
};

}  // namespace korvel::source
