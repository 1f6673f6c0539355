// A 600-dpi A4 colour page through a memory transfer: the source allocates
// no more than a transfer buffer beside the page it renders. Heap use is
// counted by replacing the global allocation functions of this program,
// which the loaded source shares.
#include <atomic>
#include <cstdlib>
#include <new>

#include "sources/virtual/device/scan.h"
#include "vscan_fixture.h"
#include "win/memory.h"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<size_t> gLive{0};
std::atomic<size_t> gPeak{0};

// Each block starts with its size. The room for it is that of a full max_align_t, so that the
// pointer behind it keeps malloc's alignment.
constexpr size_t kHeader = alignof(std::max_align_t);

void* Allocate(size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<size_t*>(block) = size;
  if (gCounting) {
    const size_t live = gLive += size;
    size_t peak = gPeak;
    // A failed exchange loads the newer peak into the local one, so the loop ends once this value
    // is stored or one at least as high is there.
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
  }
  return block + kHeader;
}

void Release(void* pointer) {
  if (pointer == nullptr) return;
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  const size_t size = *reinterpret_cast<size_t*>(block);
  // A block from before the counting can be freed during it, so the size is cut to what gLive
  // holds: 500 freed at 300 takes off 300.
  if (gCounting) gLive -= std::min<size_t>(size, gLive);
  std::free(block);
}

}  // namespace

// These all have to go through the same pair, because the pointer handed out lies kHeader bytes
// past the one that free needs.
void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, size_t) noexcept { Release(pointer); }

namespace korvel::test {
namespace {

using namespace twain;

TEST_F(VirtualScannerTest, A4ColourAt600DpiNeedsNoMoreThanItsTransferBuffer) {
  Open("resolution = 600\nframe = 0, 0, 8.27, 11.69\n");
  ASSERT_EQ(SetOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
  StartTransfer();
  const TW_IMAGEINFO info = ImageInfo();
  ASSERT_EQ(info.ImageWidth, 4962);
  ASSERT_EQ(info.ImageLength, 7014);
  constexpr uint32_t kBuffer = 1 << 20;
  HGLOBAL block = GlobalAlloc(GHND, kBuffer);
  const vscan::ExpectedImage firstRows = [&] {
    vscan::ScanSetup setup;
    setup.frame =
        vscan::Frame{{}, {}, vscan::Fixed::FromDouble(8.27), vscan::Fixed::FromDouble(11.69)};
    setup.xResolution = setup.yResolution = vscan::Fixed::FromInt(600);
    // 65536 * 4 / 600 is 436 raw units, a little under four rows at 600 dpi, so the comparison
    // renders a strip and not the whole page.
    setup.frame.bottom = vscan::Fixed::FromRaw(setup.frame.top.raw + 65536 * 4 / 600);
    return vscan::ExpectedScan(setup);
  }();

  // Counting starts after the buffer and the expected strip exist, so neither is part of the
  // measure.
  gLive = 0;
  gPeak = 0;
  gCounting = true;
  TW_UINT16 rc = TWRC_SUCCESS;
  uint64_t rows = 0;
  bool firstChecked = false;
  std::string firstDifference;
  while (rc == TWRC_SUCCESS) {
    TW_IMAGEMEMXFER xfer{};
    xfer.Memory = TW_MEMORY{TWMF_APPOWNS | TWMF_HANDLE, kBuffer, static_cast<void*>(block)};
    rc = Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
    rows += xfer.Rows;
    if (!firstChecked) {
      // The comparison allocates for the test, not for the source, so counting rests meanwhile.
      gCounting = false;
      const auto* data = static_cast<const uint8_t*>(GlobalLock(block));
      firstDifference = vscan::FirstDifference(firstRows, data, xfer.BytesPerRow, firstRows.width,
                                               firstRows.height)
                            .value_or("");
      GlobalUnlock(block);
      firstChecked = true;
      gCounting = true;
    }
  }
  gCounting = false;
  GlobalFree(block);
  EXPECT_EQ(rc, TWRC_XFERDONE);
  EXPECT_EQ(rows, 7014u);
  EXPECT_EQ(firstDifference, "");
  // At three bytes a pixel the page is about 104 million bytes, so holding it whole would go far
  // past this limit of 1048576.
  EXPECT_LT(gPeak.load(), size_t{kBuffer}) << "bytes allocated by the source during the transfer";
}

}  // namespace
}  // namespace korvel::test
