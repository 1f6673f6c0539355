// One application's open virtual scanner behind the kit's connection: the
// settings negotiated, the batch of pages from the flatbed or the feeder,
// and the profile's misbehaviours.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "sources/kit/device.h"
#include "sources/kit/entry_points.h"
#include "sources/virtual/capabilities.h"
#include "sources/virtual/image_job.h"
#include "sources/virtual/source_dialog.h"

namespace vscan {

class OpenDevice final : public korvel::source::Device {
 public:
  OpenDevice(korvel::source::EntryPoints entryPoints, DeviceProfile profile);

  // Throws when the profile asks for a fault on this DAT.
  void BeforeRequest(uint16_t dat) override;

  Reply Capability(uint16_t msg, twain::TW_CAPABILITY& capability,
                   korvel::source::RequestNotes& notes) override;
  // True for every profile; one without custom data is turned down in CustomData with
  // TWCC_BADPROTOCOL.
  bool KeepsCustomData() const override { return true; }
  Reply CustomData(uint16_t msg, twain::TW_CUSTOMDSDATA& custom,
                   korvel::source::RequestNotes& notes) override;
  twain::TW_SETUPMEMXFER BufferSizes() const override;

  korvel::source::FileSetup File() const override;
  korvel::source::FileSetup DefaultFile() const override;
  // False means the format was refused and the earlier file setup still holds.
  bool TakeFile(const korvel::source::FileSetup& file) override;

  // With initial set, gives the frame a reset would choose instead of the current one, in the
  // units now negotiated.
  std::optional<korvel::source::FrameValue> Frame(bool initial) const override;
  Reply SetFrame(const korvel::source::FrameValue& frame) override;
  void ResetFrame() override;
  uint32_t PageNumber() const override;

  // May switch show to true, so the caller must read it again afterwards.
  Reply Enabling(bool& show) override;
  bool HasPages() const override;
  std::unique_ptr<korvel::source::Dialog> OpenDialog(HWND parent, bool settingsOnly,
                                                     korvel::source::DialogAnswer answer) override;

  void StartBatch() override;
  uint16_t PendingCount() const override;
  // Null until StartImage and again after EndImage, StartBatch or EndBatch. The device keeps
  // ownership, so the pointer must not be held across those calls.
  korvel::source::Image* ImageUnderWay() override { return fJob.get(); }
  Reply StartImage() override;
  bool EndImage() override;
  void StopFeeder() override;
  void EndBatch() override;

 private:
  const korvel::source::EntryPoints fEntryPoints;
  // Declared ahead of the settings, capabilities and custom text because members are initialised
  // in declaration order and those are built from it.
  const DeviceProfile fProfile;
  Settings fSettings;
  Capabilities fCapabilities;
  std::string fCustomText;
  UserSettings fUserSettings;
  // Pages still to deliver, the one under way at the front.
  std::deque<PageRef> fBatch;
  // Counts the images started in this batch; 0 outside one.
  int32_t fImageNumber = 0;
  std::unique_ptr<ImageJob> fJob;
};

}  // namespace vscan
