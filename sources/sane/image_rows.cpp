/*
 * Moves the rows of a PageScan into the forms that need a whole page: a row store, a pulled row
 * source for a file writer, or a DIB in the application's memory. All three take rows with HasRow
 * and TakeRow and report each one to TransferGoesOn, whose false answer means the user cancelled.
 * A fault stays in the PageScan, so the caller has to look there as well as at the result.
 */
#include "sources/sane/image_rows.h"

#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "sources/kit/entry_points.h"
#include "sources/kit/transfer_watch.h"
#include "sources/sane/sane_log.h"

namespace ksane {
namespace {

using korvel::source::DpiFits;
using korvel::source::PageShape;
using korvel::source::RowStore;

// The device's resolution, or none (0) where no image can carry it.
std::pair<double, double> CarriedDpi(double dpiX, double dpiY) {
  // One axis out of range drops both, so an image does not carry half a resolution.
  if (DpiFits(dpiX) && DpiFits(dpiY)) return {dpiX, dpiY};
  Log("the device's resolution of " + std::to_string(dpiX) + " x " + std::to_string(dpiY) +
      " dpi is out of range; the image carries none");
  return {0, 0};
}

}  // namespace

PageShape PageShapeOf(const ImageShape& shape) {
  return PageShape{shape.width, shape.packedBytes, shape.depth, shape.samples, shape.pixelType};
}

std::optional<CollectedImage> CollectRows(PageScan& page, double dpiX, double dpiY) {
  CollectedImage image;
  const ImageShape& shape = page.Shape();
  image.shape = PageShapeOf(shape);
  std::tie(image.dpiX, image.dpiY) = CarriedDpi(dpiX, dpiY);
  image.store = RowStore(image.shape.packedBytes);
  while (page.HasRow()) {
    std::memcpy(image.store.Append(), page.TakeRow(), image.shape.packedBytes);
    ++image.rows;
    // The row is counted before the report, so the first call passes 1; -1 stands for a length not
    // yet known.
    if (!korvel::source::TransferGoesOn(image.rows, shape.KnownLength() ? shape.lines : -1)) {
      return std::nullopt;
    }
  }
  return image;
}

korvel::source::PageRows ArrivingRows(PageScan& page, double dpiX, double dpiY, Arrival& arrival) {
  const ImageShape& shape = page.Shape();
  const auto [carriedX, carriedY] = CarriedDpi(dpiX, dpiY);
  // The callback shares ownership of this row, so the pointer it returns stays valid after this
  // function has returned.
  auto white = std::make_shared<std::vector<uint8_t>>(shape.packedBytes, 0xFF);
  // The callback holds page and arrival by reference: both must outlive the PageRows returned
  // here.
  return korvel::source::ArrivingRows(
      PageShapeOf(shape), shape.lines, carriedX, carriedY,
      [&page, &arrival, white, lines = shape.lines]() -> const uint8_t* {
        // Tested on the call after the cancel, so the row during which the user cancelled is still
        // delivered.
        if (arrival.cancelled) return nullptr;
        if (page.HasRow()) {
          const uint8_t* row = page.TakeRow();
          arrival.cancelled = !korvel::source::TransferGoesOn(page.RowsTaken(), lines);
          return row;
        }
        // A fault ends the rows at once; without this test a failed page would be filled up with
        // white like a short one.
        if (page.Fault()) return nullptr;
        // Logged for the first white row alone. If 97 of 100 lines came, three further calls bring
        // madeUp to 3.
        if (arrival.madeUp++ == 0) {
          Log("the device ended the page after " + std::to_string(page.RowsTaken()) + " of its " +
              std::to_string(lines) + " lines; the rest of the file is white");
        }
        return white->data();
      });
}

std::optional<twain::TW_HANDLE> ArrivingDib(const korvel::source::EntryPoints& memory,
                                            PageScan& page, double dpiX, double dpiY,
                                            bool& cancelled) {
  const ImageShape& shape = page.Shape();
  const auto [carriedX, carriedY] = CarriedDpi(dpiX, dpiY);
  korvel::source::PageRows rows = korvel::source::ArrivingRows(
      PageShapeOf(shape), shape.lines, carriedX, carriedY, [&]() -> const uint8_t* {
        if (cancelled || !page.HasRow()) return nullptr;
        const uint8_t* row = page.TakeRow();
        cancelled = !korvel::source::TransferGoesOn(page.RowsTaken(), shape.lines);
        return row;
      });
  const korvel::source::DibWriter dib(rows);
  korvel::source::HandedBlock block(memory, dib.TotalBytes());
  {
    // The inner scope ends the lock before Release hands the block over.
    const korvel::source::BlockLock lock(memory, block.Handle(), dib.TotalBytes());
    uint8_t* bits = lock.Bytes().data() + dib.BitsOffset();
    int32_t received = 0;
    for (; received < shape.lines; ++received) {
      // Of 100 lines, row 0 goes to place 99 and row 99 to place 0.
      dib.PageRow(received, bits + dib.Stride() * size_t(shape.lines - 1 - received));
      // Leaving before the increment keeps a row that did not come out of the count.
      if (rows.Stopped()) break;
    }
    // Tested before the short page is handled, so a cancelled or failed page is not passed off as
    // a short one.
    if (cancelled || page.Fault()) return std::nullopt;
    // With 60 of 100 lines received, the rows fill places 40 to 99 and move down by 40 strides to
    // places 0 to 59. The two areas overlap, which memmove allows and memcpy does not.
    if (received < shape.lines) {
      Log("the device ended the page after " + std::to_string(received) + " of its " +
          std::to_string(shape.lines) + " lines; the image has the lines it sent");
      // The rows sent lie at the bottom-up places of the whole page: the
      // block's end. The DIB of the shorter page starts with them.
      std::memmove(bits, bits + dib.Stride() * size_t(shape.lines - received),
                   dib.Stride() * size_t(received));
      rows.rows = received;
    }
    // Written last, once rows.rows has its final value.
    dib.Head(lock.Bytes().data());
  }
  return block.Release();
}

}  // namespace ksane
