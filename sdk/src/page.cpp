// The page: an image that owns its rows, in the layouts the API documents.
#include "korvel/page.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace korvel {

int BitsPerPixel(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Lineart1:
      return 1;
    case PixelLayout::Gray8:
      return 8;
    case PixelLayout::Gray16:
      return 16;
    case PixelLayout::Rgb8:
      return 24;
    case PixelLayout::Rgb16:
      return 48;
  }
  throw std::invalid_argument("unknown pixel layout");
}

namespace {

// The rows of a page made here, one after the other.
class VectorStorage : public PixelStorage {
 public:
  // The vector fills the rows with zeros, so a new grey or colour page is black. RowData does not
  // check y; Page::Row does that before it calls.
  VectorStorage(std::size_t rowBytes, int height)
      : fRowBytes(rowBytes), fBytes(rowBytes * static_cast<std::size_t>(height)) {}
  uint8_t* RowData(int y) override {
    return fBytes.data() + fRowBytes * static_cast<std::size_t>(y);
  }

 private:
  std::size_t fRowBytes;
  std::vector<uint8_t> fBytes;
};

// Checks size and resolution for both constructors and gives the bytes of a row, rounded up to
// whole bytes: 10 pixels of Lineart1 take (10 + 7) / 8 = 2 bytes, 10 of Rgb8 take 30.
std::size_t RowBytesOf(int width, int height, PixelLayout layout, double xDpi, double yDpi) {
  if (width < 0 || height < 0) {
    throw std::invalid_argument("page size " + std::to_string(width) + " x " +
                                std::to_string(height) + " is negative");
  }
  // Written as a negation so that NaN is refused too.
  if (!(xDpi > 0) || !(yDpi > 0)) throw std::invalid_argument("page resolution is not positive");
  return (static_cast<std::size_t>(width) * BitsPerPixel(layout) + 7) / 8;
}

}  // namespace

// RowBytesOf throws on a bad size or resolution before any memory is allocated for the rows.
Page::Page(int width, int height, PixelLayout layout, double xDpi, double yDpi, int number)
    : Page(width, height, layout, xDpi, yDpi, number,
           std::make_unique<VectorStorage>(RowBytesOf(width, height, layout, xDpi, yDpi),
                                           std::max(height, 0))) {}

// The storage must provide height rows of at least fRowBytes each. They need not lie next to each
// other, as rows are reached only through RowData.
Page::Page(int width, int height, PixelLayout layout, double xDpi, double yDpi, int number,
           std::unique_ptr<PixelStorage> storage)
    : fWidth(width),
      fHeight(height),
      fLayout(layout),
      fXDpi(xDpi),
      fYDpi(yDpi),
      fNumber(number),
      fRowBytes(RowBytesOf(width, height, layout, xDpi, yDpi)),
      fStorage(std::move(storage)) {
  if (!fStorage) throw std::invalid_argument("page without storage");
}

// The copy gets a VectorStorage of its own whatever storage the other page has, so the rows are
// copied one by one: their spacing may differ. A moved-from page has no rows and copies as an
// empty one.
Page::Page(const Page& other)
    : Page(other.fWidth, other.fHeight, other.fLayout, other.fXDpi, other.fYDpi, other.fNumber) {
  for (int y = 0; y < fHeight; ++y) std::memcpy(Row(y).data(), other.Row(y).data(), fRowBytes);
}

Page& Page::operator=(const Page& other) {
  // The copy is complete before anything here changes, so a failed allocation leaves this page as
  // it was.
  if (this != &other) *this = Page(other);
  return *this;
}

// The source is left 0 x 0, so Row on it throws out_of_range instead of reaching the storage it no
// longer has.
Page::Page(Page&& other) noexcept
    : fWidth(std::exchange(other.fWidth, 0)),
      fHeight(std::exchange(other.fHeight, 0)),
      fLayout(other.fLayout),
      fXDpi(other.fXDpi),
      fYDpi(other.fYDpi),
      fNumber(other.fNumber),
      fRowBytes(std::exchange(other.fRowBytes, 0)),
      fStorage(std::move(other.fStorage)) {}

Page& Page::operator=(Page&& other) noexcept {
  if (this == &other) return *this;
  fWidth = std::exchange(other.fWidth, 0);
  fHeight = std::exchange(other.fHeight, 0);
  fLayout = other.fLayout;
  fXDpi = other.fXDpi;
  fYDpi = other.fYDpi;
  fNumber = other.fNumber;
  fRowBytes = std::exchange(other.fRowBytes, 0);
  // The old rows go to the other page and are freed with it; its height of 0 keeps them out of
  // reach.
  std::swap(fStorage, other.fStorage);
  return *this;
}

Page::~Page() = default;

std::span<const uint8_t> Page::Row(int y) const {
  if (y < 0 || y >= fHeight) {
    throw std::out_of_range("row " + std::to_string(y) + " is outside the page");
  }
  return {fStorage->RowData(y), fRowBytes};
}

// Shares the range check of the const overload. Casting const away is sound because RowData hands
// out writable memory.
std::span<uint8_t> Page::Row(int y) {
  const std::span<const uint8_t> row = std::as_const(*this).Row(y);
  return {const_cast<uint8_t*>(row.data()), row.size()};
}

}  // namespace korvel
