/*
 * Turns a scan setup into the page description and row function that the kit's DIB and file
 * writers consume. PageRowsOf fills in the shape, resolution and palette at once but renders
 * nothing; pixels are made row by row when the writer calls page.row. ScanDib and WriteScanFile
 * check the setup first and then pass the same description on.
 */
#include "sources/virtual/page_rows.h"

#include <memory>
#include <optional>

#include "sources/kit/image_files.h"
#include "sources/virtual/device/row_renderer.h"

namespace vscan {
namespace {

using KitOrder = korvel::source::ChannelOrder;

// A writer asks for one order of samples; its renderer is prepared at the first row.
class Renderers {
 public:
  explicit Renderers(const ScanSetup& setup) : fSetup(setup) {}
  const RowRenderer& For(KitOrder order) {
    const bool bgr = order == KitOrder::bgr;
    std::optional<RowRenderer>& renderer = bgr ? fBgr : fRgb;
    // A writer that sticks to one channel order never pays for the other renderer.
    if (!renderer) renderer.emplace(fSetup, bgr ? ChannelOrder::bgr : ChannelOrder::rgb);
    return *renderer;
  }

 private:
  // A copy, since rows are asked for after PageRowsOf has returned and the caller's setup may be
  // gone by then.
  const ScanSetup fSetup;
  std::optional<RowRenderer> fRgb;
  std::optional<RowRenderer> fBgr;
};

}  // namespace

korvel::source::PageRows PageRowsOf(const ScanSetup& setup) {
  korvel::source::PageRows page;
  page.shape.width = ScanWidth(setup);
  page.shape.packedBytes = MinBytesPerRow(setup);
  page.shape.depth = BitsPerSample(setup);
  page.shape.samples = SamplesPerPixel(setup);
  page.shape.pixelType = setup.pixelType;
  page.rows = ScanLength(setup);
  page.dpiX = setup.xResolution.ToDouble();
  page.dpiY = setup.yResolution.ToDouble();
  // Only palette scans carry a palette, with all 256 entries; for other pixel types it stays
  // empty.
  if (setup.pixelType == twain::TWPT_PALETTE) {
    for (int i = 0; i < 256; ++i) {
      const Rgb8 c = PaletteEntry(static_cast<uint8_t>(i));
      page.palette.push_back({c.r, c.g, c.b});
    }
  }
  const int32_t width = page.shape.width;
  // Shared ownership lets copies of the row function use the same prepared renderers and keeps
  // them alive as long as any copy exists.
  page.row = [renderers = std::make_shared<Renderers>(setup), width](int32_t y, KitOrder order,
                                                                     uint8_t* out) {
    renderers->For(order).Render(y, 0, width, out);
  };
  return page;
}

std::optional<twain::TW_HANDLE> ScanDib(const korvel::source::EntryPoints& memory,
                                        const ScanSetup& setup) {
  // CheckSetup returns the problem, so a value here means refusal.
  if (CheckSetup(setup)) return std::nullopt;
  return korvel::source::BuildDib(memory, PageRowsOf(setup));
}

std::optional<std::string> WriteScanFile(const ScanSetup& setup, uint16_t twff,
                                         const std::string& path) {
  if (auto problem = CheckSetup(setup)) return problem;
  return korvel::source::WriteImageFile(PageRowsOf(setup), twff, path);
}

}  // namespace vscan
