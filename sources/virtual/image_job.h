// One image of a batch, from its description to the end of its transfer,
// in any of the three mechanisms, with the profile's misbehaviours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sources/kit/device.h"
#include "sources/kit/entry_points.h"
#include "sources/kit/reply.h"
#include "sources/virtual/device/render.h"
#include "sources/virtual/journal.h"
#include "sources/virtual/settings.h"

namespace vscan {

using korvel::source::Reply;

// The position of an image in the device: flatbed, or a feeder sheet's side.
struct PageRef {
  bool fromFeeder = false;
  int32_t sheet = 0;
  int32_t side = 0;
};

ScanSetup SetupFor(const DeviceProfile& profile, const Settings& settings, const PageRef& page);

// TW_SETUPMEMXFER for the current settings.
twain::TW_SETUPMEMXFER MemoryBufferSizes(const DeviceProfile& profile, const Settings& settings);

class ImageJob final : public korvel::source::Image {
 public:
  // `number` counts the images of the batch from 1 (the paper jam's page).
  // The memory and the profile must outlive the job.
  ImageJob(const korvel::source::EntryPoints& memory, const DeviceProfile& profile,
           const Settings& settings, const PageRef& page, int32_t number);

  void Describe(twain::TW_IMAGEINFO& info) const override;

  // Fills the application's buffer with the next strip: TWRC_SUCCESS,
  // TWRC_XFERDONE with the last, TWRC_CANCEL, or TWRC_FAILURE.
  Reply NextStrip(twain::TW_IMAGEMEMXFER& xfer, korvel::source::RequestNotes& line) override;
  // A packed DIB in a new block of the memory for the application.
  Reply Native(twain::TW_HANDLE& handle) override;
  Reply File(const std::string& path, uint16_t format) override;

  bool Finished() const override { return fFinished; }
  int32_t RowsSent() const override { return fRowsDelivered; }
  int32_t Lines() const override { return fProfile.unknownLength ? -1 : fLength; }

 private:
  // The row at which the transfer stops early, if it does, and why.
  Reply Interruption() const;
  // Takes the time the device needs for rows [from, to) while the indicators
  // hear how far it is: the row it stopped before, `to` unless the user
  // cancelled.
  int32_t ScanRows(int32_t from, int32_t to) const;
  int32_t StopRow() const;
  Reply WriteStrip(std::span<uint8_t> buffer, twain::TW_IMAGEMEMXFER& xfer);
  Reply WritePackedStrip(std::span<uint8_t> buffer, twain::TW_IMAGEMEMXFER& xfer);
  void Advance(int32_t cols, int32_t rows);
  Plane CurrentPlane() const;

  const korvel::source::EntryPoints& fMemory;
  const DeviceProfile& fProfile;
  ScanSetup fSetup;
  RowRenderer fRenderer;
  uint32_t fPreferred;
  uint16_t fCompression;
  bool fPlanar;
  bool fVanilla;
  int32_t fNumber;
  int32_t fWidth;
  int32_t fLength;
  int32_t fRowsToDeliver;
  uint32_t fRowBase;  // added to every strip's YOffset
  int32_t fPlaneIndex = 0;
  int32_t fNextRow = 0;
  int32_t fNextCol = 0;
  int32_t fBandRows = 0;
  int32_t fRowsDelivered = 0;
  bool fFinished = false;
  std::vector<uint8_t> fScratchRow;  // one row, for packing
};

}  // namespace vscan
