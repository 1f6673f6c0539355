// An image a driver holds whole in memory: its description and its three
// transfers (strips, native DIB, file) from its rows.
#pragma once

#include <cstdint>
#include <string>

#include "sources/kit/device.h"
#include "sources/kit/page_image.h"

namespace korvel::source {

// TW_IMAGEINFO of an uncompressed, chunky image of `length` rows (-1: not
// known yet); a resolution of 0 is none.
twain::TW_IMAGEINFO ImageInfoOf(const PageShape& shape, int32_t length, double dpiX, double dpiY);

class HeldImage final : public Image {
 public:
  // `memory` outlives the image.
  HeldImage(const EntryPoints& memory, CollectedImage image);

  void Describe(twain::TW_IMAGEINFO& info) const override;
  // Whole rows, as many as the buffer holds.
  Reply NextStrip(twain::TW_IMAGEMEMXFER& xfer, RequestNotes& notes) override;
  Reply Native(twain::TW_HANDLE& handle) override;
  Reply File(const std::string& path, uint16_t format) override;
  bool Finished() const override { return fSent == fImage.rows; }
  int32_t RowsSent() const override { return fSent; }
  int32_t Lines() const override { return fImage.rows; }

 private:
  const EntryPoints& fMemory;
  const CollectedImage fImage;
  int32_t fSent = 0;
};

}  // namespace korvel::source
