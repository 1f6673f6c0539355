/*
 * Plays the application's side of a TWAIN session and checks what the source delivers. A profile
 * text opens the session, capability setters shape the scan, and a message loop waits for the
 * source's announcement. ImageInfo stores the frame in fLayout, MemoryTransfer joins the strips
 * into one packed image, and Expected computes the pixels that the same frame and settings should
 * give. Expected relies on fLayout, so ImageInfo, or MemoryTransfer which calls it, has to run
 * first for the same image.
 */
#include "vscan_fixture.h"

#include <cmath>
#include <cstring>

#include "sources/virtual/device/render.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/window.h"

namespace korvel::test {
namespace {

using namespace twain;

// Writes `cols` pixels of `bits` each from `src` into `dest` at pixel `x`.
void PutPixels(uint8_t* dest, uint32_t x, const uint8_t* src, uint32_t cols, uint32_t bits) {
  if (bits % 8 == 0) {
    std::memcpy(dest + x * bits / 8, src, cols * bits / 8);
    return;
  }
  for (uint32_t i = 0; i < cols; ++i) {
    const bool bit = (src[i / 8] >> (7 - i % 8)) & 1;
    const uint32_t at = x + i;
    // The first pixel is the top bit: pixel 10 is mask 0x20 of byte 1. Clearing as well as setting
    // keeps the neighbours' bits and overwrites old ones.
    dest[at / 8] = static_cast<uint8_t>(bit ? dest[at / 8] | (0x80 >> (at % 8))
                                            : dest[at / 8] & ~(0x80 >> (at % 8)));
  }
}

}  // namespace

void VirtualScannerTest::OpenManagerOnly(const std::string& profileLines) {
  const std::string text = std::string("product_name = ") + kDeviceName + "\n" + profileLines;
  fEnv.AddProfile("test.profile", text);
  auto parsed = vscan::ParseProfile(text, "test.profile");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  fProfile = std::move(parsed).value();
  OpenManager();
}

void VirtualScannerTest::Open(const std::string& profileLines) {
  OpenManagerOnly(profileLines);
  // A failed ASSERT returns only from OpenManagerOnly, so without this check the source would be
  // opened with no manager.
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
}

std::pair<TW_UINT16, TW_UINT16> VirtualScannerTest::Request(TW_UINT32 dg, TW_UINT16 dat,
                                                            TW_UINT16 msg, void* data) {
  const TW_UINT16 rc = Ds(dg, dat, msg, data);
  return {rc, Condition()};
}

TW_UINT16 VirtualScannerTest::SetOne(TW_UINT16 cap, TW_UINT16 itemType, uint32_t item) {
  // Two bytes of item type and four of item, with no padding between them.
  std::vector<uint8_t> bytes(6);
  std::memcpy(bytes.data(), &itemType, 2);
  std::memcpy(bytes.data() + 2, &item, 4);
  return SetContainer(cap, TWON_ONEVALUE, bytes);
}

TW_UINT16 VirtualScannerTest::SetFix32(TW_UINT16 cap, double value) {
  // 16.16 fixed point: 299.75 becomes whole 299 and fraction 49152; -0.5 becomes whole -1 and
  // fraction 32768.
  const auto raw = static_cast<int32_t>(std::lround(value * 65536));
  const TW_FIX32 fix{static_cast<TW_INT16>(raw >> 16), static_cast<TW_UINT16>(raw & 0xFFFF)};
  uint32_t item;
  std::memcpy(&item, &fix, 4);
  return SetOne(cap, TWTY_FIX32, item);
}

TW_UINT16 VirtualScannerTest::WaitForSourceMessage() {
  MSG message;
  // Zero (WM_QUIT) and -1 (an error) both end the loop, and the caller gets MSG_NULL.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TW_EVENT event{&message, MSG_NULL};
    const TW_UINT16 rc = Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    // The source may take a message without announcing anything; such a message is not dispatched
    // and the wait goes on.
    if (rc == TWRC_DSEVENT && event.TWMessage != MSG_NULL) return event.TWMessage;
    if (rc == TWRC_NOTDSEVENT) DispatchMessageA(&message);
  }
  return MSG_NULL;
}

TW_IMAGEINFO VirtualScannerTest::ImageInfo() {
  TW_IMAGEINFO info{};
  EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  // The frame of the image, while the state still lets it be read.
  TW_IMAGELAYOUT layout{};
  // On failure fLayout keeps the frame noted earlier.
  if (Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout) == TWRC_SUCCESS) fLayout = layout;
  return info;
}

Image VirtualScannerTest::MemoryTransfer(uint32_t bufferSize, bool handle, TW_UINT16* lastRc) {
  const TW_IMAGEINFO info = ImageInfo();
  Image d;
  d.width = info.ImageWidth;
  d.bitsPerPixel = info.BitsPerPixel;
  d.rowBytes = (static_cast<uint32_t>(info.ImageWidth) * info.BitsPerPixel + 7) / 8;
  HGLOBAL block = GlobalAlloc(GHND, bufferSize);
  void* pointer = handle ? nullptr : GlobalLock(block);
  TW_UINT16 rc = TWRC_SUCCESS;
  // The bound ends the loop even if the source never reports the last strip.
  for (int strip = 0; strip < 100000 && rc == TWRC_SUCCESS; ++strip) {
    TW_IMAGEMEMXFER xfer = StripRequest(bufferSize, block, pointer);
    rc = Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    // TWRC_XFERDONE comes with the last strip's data, so that strip is still copied before the
    // loop ends.
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
    const auto* src = static_cast<const uint8_t*>(handle ? GlobalLock(block) : pointer);
    EXPECT_LE(TW_UINT32{xfer.BytesWritten}, bufferSize);
    std::vector<uint8_t> unpacked;
    uint32_t bytesPerRow = xfer.BytesPerRow;
    if (xfer.Compression == TWCP_PACKBITS) {
      unpacked = vscan::UnpackBits({src, xfer.BytesWritten}, size_t{xfer.BytesPerRow} * xfer.Rows);
      src = unpacked.data();
    } else {
      EXPECT_EQ(xfer.Compression, TWCP_NONE);
      EXPECT_EQ(TW_UINT32{xfer.BytesWritten}, bytesPerRow * xfer.Rows);
    }
    // The height comes from the strips, not from ImageLength, which may be unknown beforehand.
    // Tiles beside each other share rows and add no height.
    const int32_t end = static_cast<int32_t>(xfer.YOffset + xfer.Rows);
    if (end > d.height) {
      d.height = end;
      d.data.resize(size_t{d.rowBytes} * d.height);
    }
    for (uint32_t r = 0; r < xfer.Rows; ++r) {
      PutPixels(d.data.data() + size_t{xfer.YOffset + r} * d.rowBytes, xfer.XOffset,
                src + size_t{r} * bytesPerRow, xfer.Columns, info.BitsPerPixel);
    }
    if (handle) GlobalUnlock(block);
  }
  if (!handle) GlobalUnlock(block);
  GlobalFree(block);
  // A caller that passes lastRc takes over the check of how the transfer ended.
  if (lastRc != nullptr) {
    *lastRc = rc;
  } else {
    EXPECT_EQ(rc, TWRC_XFERDONE);
  }
  return d;
}

vscan::ExpectedImage VirtualScannerTest::Expected(const TW_IMAGEINFO& info, bool fromFeeder,
                                                  int32_t sheet, int32_t side) {
  const TW_IMAGELAYOUT& layout = fLayout;
  vscan::ScanSetup setup;
  setup.source = fProfile.SourceFor(fromFeeder, sheet, side);
  setup.frame = vscan::Frame{
      vscan::Fixed::FromTwain(layout.Frame.Left), vscan::Fixed::FromTwain(layout.Frame.Top),
      vscan::Fixed::FromTwain(layout.Frame.Right), vscan::Fixed::FromTwain(layout.Frame.Bottom)};
  setup.xResolution = vscan::Fixed::FromTwain(info.XResolution);
  setup.yResolution = vscan::Fixed::FromTwain(info.YResolution);
  setup.pixelType = static_cast<uint16_t>(info.PixelType);
  setup.bitsPerPixel = static_cast<uint16_t>(info.BitsPerPixel);
  // Read from the source now, so the threshold must not change between the scan and this call.
  setup.threshold = static_cast<uint8_t>(Current(ICAP_THRESHOLD));
  return vscan::ExpectedScan(setup);
}

std::string Compare(const vscan::ExpectedImage& expected, const Image& d) {
  return vscan::FirstDifference(expected, d.data.data(), d.rowBytes, d.width, d.height)
      .value_or("");
}

}  // namespace korvel::test
