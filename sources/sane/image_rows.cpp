#include "sources/sane/image_rows.h"

#include <cstring>
#include <string>

#include "sources/kit/transfer_watch.h"
#include "sources/sane/sane_log.h"

namespace ksane {

using korvel::source::DpiFits;
using korvel::source::RowStore;

std::optional<CollectedImage> CollectRows(PageScan& page, double dpiX, double dpiY) {
  CollectedImage image;
  const ImageShape& shape = page.Shape();
  image.shape = korvel::source::PageShape{shape.width, shape.packedBytes, shape.depth,
                                          shape.samples, shape.pixelType};
  if (DpiFits(dpiX) && DpiFits(dpiY)) {
    image.dpiX = dpiX;
    image.dpiY = dpiY;
  } else {
    Log("the device's resolution of " + std::to_string(dpiX) + " x " + std::to_string(dpiY) +
        " dpi is out of range; the image carries none");
  }
  image.store = RowStore(image.shape.packedBytes);
  while (page.HasRow()) {
    std::memcpy(image.store.Append(), page.TakeRow(), image.shape.packedBytes);
    ++image.rows;
    if (!korvel::source::TransferGoesOn(image.rows, shape.KnownLength() ? shape.lines : -1)) {
      return std::nullopt;
    }
  }
  return image;
}

}  // namespace ksane
