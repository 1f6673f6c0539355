// One image of a batch, from its description to the end of its transfer,
// in any of the three mechanisms, over the page the device scans.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <string>

#include "sources/kit/device.h"
#include "sources/kit/entry_points.h"
#include "sources/kit/reply.h"
#include "sources/sane/page_scan.h"

namespace ksane {

using korvel::source::Reply;

class ImageTransfer final : public korvel::source::Image {
 public:
  // Blocks handed over and buffers read are of `memory`.
  ImageTransfer(const korvel::source::EntryPoints& memory, SANE_Handle handle,
                const ImageShape& shape, double dpiX, double dpiY);

  // ImageLength is -1 for an image of unknown length until its last row was sent.
  void Describe(twain::TW_IMAGEINFO& info) const override;

  // The next strip into the application's buffer: TWRC_SUCCESS, TWRC_XFERDONE
  // with the last, TWRC_CANCEL, or TWRC_FAILURE.
  Reply NextStrip(twain::TW_IMAGEMEMXFER& xfer, korvel::source::RequestNotes& notes) override;
  // A packed DIB in a new block for the application.
  Reply Native(twain::TW_HANDLE& handle) override;
  Reply File(const std::string& path, uint16_t format) override;

  bool Finished() const override { return fFinished; }
  bool Faulted() const { return fPage.Fault().has_value(); }
  uint32_t RowBytes() const { return fPage.RowBytes(); }
  int32_t Lines() const override { return fPage.Shape().lines; }
  int32_t RowsSent() const override { return fPage.RowsTaken(); }

 private:
  Reply FaultReply() const;
  // The device's fault, or that it delivered no image.
  Reply NoImageReply() const;
  Reply CollectedNative(twain::TW_HANDLE& handle);
  Reply CollectedFile(const std::string& path, uint16_t format);

  const korvel::source::EntryPoints& fMemory;
  PageScan fPage;
  double fDpiX;
  double fDpiY;
  bool fFinished = false;
};

}  // namespace ksane
