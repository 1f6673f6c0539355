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

template <class T>
T Load(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

size_t ItemBytes(TW_UINT16 type) {
  switch (type) {
    case TWTY_INT8:
    case TWTY_UINT8:
      return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL:
      return 2;
    default:
      return 4;
  }
}

double Number(TW_UINT16 type, const uint8_t* at) {
  switch (type) {
    case TWTY_INT8:
      return Load<int8_t>(at);
    case TWTY_UINT8:
      return Load<uint8_t>(at);
    case TWTY_INT16:
      return Load<int16_t>(at);
    case TWTY_UINT16:
    case TWTY_BOOL:
      return Load<uint16_t>(at);
    case TWTY_INT32:
      return Load<int32_t>(at);
    case TWTY_FIX32:
      return Load<int16_t>(at) + Load<uint16_t>(at + 2) / 65536.0;
    default:
      return Load<uint32_t>(at);
  }
}

ReadContainer Parse(TW_UINT16 conType, const uint8_t* at, size_t size) {
  ReadContainer c;
  c.conType = conType;
  c.itemType = Load<uint16_t>(at);
  switch (conType) {
    case TWON_ONEVALUE:
      if (c.itemType >= TWTY_STR32 && c.itemType <= TWTY_STR255) {
        c.text.assign(reinterpret_cast<const char*>(at + 2),
                      strnlen(reinterpret_cast<const char*>(at + 2), size - 2));
      } else {
        c.items.push_back(Number(c.itemType, at + 2));
      }
      break;
    case TWON_ENUMERATION:
    case TWON_ARRAY: {
      const size_t header = conType == TWON_ARRAY ? 6 : 14;
      const uint32_t count = Load<uint32_t>(at + 2);
      EXPECT_LE(header + count * ItemBytes(c.itemType), size);
      if (conType == TWON_ENUMERATION) {
        c.currentIndex = Load<uint32_t>(at + 6);
        c.defaultIndex = Load<uint32_t>(at + 10);
      }
      for (uint32_t i = 0; i < count; ++i)
        c.items.push_back(Number(c.itemType, at + header + i * ItemBytes(c.itemType)));
      break;
    }
    case TWON_RANGE:
      c.minValue = Number(c.itemType, at + 2);
      c.maxValue = Number(c.itemType, at + 6);
      c.stepSize = Number(c.itemType, at + 10);
      c.defaultValue = Number(c.itemType, at + 14);
      c.currentValue = Number(c.itemType, at + 18);
      break;
    default:
      ADD_FAILURE() << "container type " << conType;
  }
  return c;
}

// Writes `cols` pixels of `bits` each from `src` into `dest` at pixel `x`.
void PutPixels(uint8_t* dest, uint32_t x, const uint8_t* src, uint32_t cols, uint32_t bits) {
  if (bits % 8 == 0) {
    std::memcpy(dest + x * bits / 8, src, cols * bits / 8);
    return;
  }
  for (uint32_t i = 0; i < cols; ++i) {
    const bool bit = (src[i / 8] >> (7 - i % 8)) & 1;
    const uint32_t at = x + i;
    dest[at / 8] = static_cast<uint8_t>(bit ? dest[at / 8] | (0x80 >> (at % 8))
                                            : dest[at / 8] & ~(0x80 >> (at % 8)));
  }
}

}  // namespace

void VirtualScannerTest::SetUp() {
  fHandles = KorvelGlobalHandleCount();
  fApp = TW_IDENTITY{};
  fApp.Version.MajorNum = 1;
  fApp.Version.Language = TWLG_USERLOCALE;
  fApp.Version.Country = TWCY_USA;
  fApp.ProtocolMajor = 2;
  fApp.ProtocolMinor = 4;
  fApp.SupportedGroups = DG_CONTROL | DG_IMAGE;
  std::strcpy(fApp.ProductName, "Conformance");
  fWindow = CreateWindowExA(0, "STATIC", "Conformance", 0, 0, 0, 100, 100, nullptr, nullptr,
                            nullptr, nullptr);
  ASSERT_NE(fWindow, nullptr);
}

void VirtualScannerTest::TearDown() {
  if (fSourceOpen) {
    TW_PENDINGXFERS pending{};
    for (int i = 0;
         i < 100 && Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) == TWRC_SUCCESS &&
         pending.Count > 0;
         ++i) {
    }
    Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    TW_USERINTERFACE ui{};
    Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    EXPECT_EQ(fManager->Entry()(&fApp, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &fSource),
              TWRC_SUCCESS);
  }
  if (fManagerOpen) {
    EXPECT_EQ(fManager->Entry()(&fApp, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &fWindow),
              TWRC_SUCCESS);
  }
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  DestroyWindow(fWindow);
  fManager.reset();
  EXPECT_EQ(KorvelGlobalHandleCount(), fHandles) << "global memory handles leaked";
}

void VirtualScannerTest::OpenManagerOnly(const std::string& profileLines) {
  const std::string text = std::string("product_name = ") + kDeviceName + "\n" + profileLines;
  fEnv.AddProfile("test.profile", text);
  auto parsed = vscan::ParseProfile(text, "test.profile");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  fProfile = std::move(parsed).value();
  fManager = std::make_unique<ManagerLibrary>(fEnv.ManagerPath());
  ASSERT_EQ(fManager->Entry()(&fApp, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &fWindow),
            TWRC_SUCCESS);
  fManagerOpen = true;
}

TW_UINT16 VirtualScannerTest::OpenSource() {
  fSource = TW_IDENTITY{};
  std::strcpy(fSource.ProductName, kDeviceName);
  const TW_UINT16 rc =
      fManager->Entry()(&fApp, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &fSource);
  fSourceOpen = rc == TWRC_SUCCESS;
  return rc;
}

void VirtualScannerTest::Open(const std::string& profileLines) {
  OpenManagerOnly(profileLines);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
}

TW_UINT16 VirtualScannerTest::Ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
  return fManager->Entry()(&fApp, &fSource, dg, dat, msg, data);
}

TW_UINT16 VirtualScannerTest::Condition() {
  TW_STATUS status{0xFFFF, 0};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
  return status.ConditionCode;
}

std::pair<TW_UINT16, TW_UINT16> VirtualScannerTest::Request(TW_UINT32 dg, TW_UINT16 dat,
                                                            TW_UINT16 msg, void* data) {
  const TW_UINT16 rc = Ds(dg, dat, msg, data);
  return {rc, Condition()};
}

TW_UINT16 VirtualScannerTest::GetCap(TW_UINT16 cap, TW_UINT16 msg, ReadContainer& out) {
  TW_CAPABILITY capability{cap, TWON_DONTCARE16, nullptr};
  const TW_UINT16 rc = Ds(DG_CONTROL, DAT_CAPABILITY, msg, &capability);
  if (rc != TWRC_SUCCESS) return rc;
  auto* container = static_cast<HGLOBAL>(capability.hContainer);
  auto* at = static_cast<const uint8_t*>(GlobalLock(container));
  EXPECT_NE(at, nullptr);
  if (at != nullptr) out = Parse(capability.ConType, at, GlobalSize(container));
  GlobalUnlock(container);
  GlobalFree(container);
  return rc;
}

double VirtualScannerTest::Current(TW_UINT16 cap) {
  ReadContainer c;
  EXPECT_EQ(GetCap(cap, MSG_GETCURRENT, c), TWRC_SUCCESS) << std::hex << cap;
  return c.items.empty() ? -1 : c.items.front();
}

TW_UINT16 VirtualScannerTest::SetContainer(TW_UINT16 cap, TW_UINT16 conType,
                                           const std::vector<uint8_t>& bytes) {
  HGLOBAL block = GlobalAlloc(GHND, bytes.size());
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  TW_CAPABILITY capability{cap, conType, block};
  const TW_UINT16 rc = Ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
  GlobalFree(block);
  return rc;
}

TW_UINT16 VirtualScannerTest::SetOne(TW_UINT16 cap, TW_UINT16 itemType, uint32_t item) {
  std::vector<uint8_t> bytes(6);
  std::memcpy(bytes.data(), &itemType, 2);
  std::memcpy(bytes.data() + 2, &item, 4);
  return SetContainer(cap, TWON_ONEVALUE, bytes);
}

TW_UINT16 VirtualScannerTest::SetFix32(TW_UINT16 cap, double value) {
  const auto raw = static_cast<int32_t>(std::lround(value * 65536));
  const TW_FIX32 fix{static_cast<TW_INT16>(raw >> 16), static_cast<TW_UINT16>(raw & 0xFFFF)};
  uint32_t item;
  std::memcpy(&item, &fix, 4);
  return SetOne(cap, TWTY_FIX32, item);
}

TW_UINT16 VirtualScannerTest::Enable(bool showUI, TW_UINT16 msg) {
  TW_USERINTERFACE ui{static_cast<TW_BOOL>(showUI ? 0xFFFF : 0), 0xFFFF, fWindow};
  return Ds(DG_CONTROL, DAT_USERINTERFACE, msg, &ui);
}

TW_UINT16 VirtualScannerTest::NextSourceMessage() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TW_EVENT event{&message, MSG_NULL};
    const TW_UINT16 rc = Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    if (rc == TWRC_DSEVENT && event.TWMessage != MSG_NULL) return event.TWMessage;
    if (rc == TWRC_NOTDSEVENT) DispatchMessageA(&message);
  }
  return MSG_NULL;
}

TW_UINT16 VirtualScannerTest::WaitForSourceMessage() {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TW_EVENT event{&message, MSG_NULL};
    const TW_UINT16 rc = Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    if (rc == TWRC_DSEVENT && event.TWMessage != MSG_NULL) return event.TWMessage;
    if (rc == TWRC_NOTDSEVENT) DispatchMessageA(&message);
  }
  return MSG_NULL;
}

void VirtualScannerTest::StartTransfer() {
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  ASSERT_EQ(NextSourceMessage(), MSG_XFERREADY);
}

TW_IMAGEINFO VirtualScannerTest::ImageInfo() {
  TW_IMAGEINFO info{};
  EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  // The frame of the image, while the state still lets it be read.
  TW_IMAGELAYOUT layout{};
  if (Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout) == TWRC_SUCCESS) fLayout = layout;
  return info;
}

Delivered VirtualScannerTest::MemoryTransfer(uint32_t bufferSize, bool handle, TW_UINT16* lastRc) {
  const TW_IMAGEINFO info = ImageInfo();
  Delivered d;
  d.width = info.ImageWidth;
  d.rowBytes = (static_cast<uint32_t>(info.ImageWidth) * info.BitsPerPixel + 7) / 8;
  HGLOBAL block = GlobalAlloc(GHND, bufferSize);
  void* pointer = handle ? nullptr : GlobalLock(block);
  TW_UINT16 rc = TWRC_SUCCESS;
  for (int strip = 0; strip < 100000 && rc == TWRC_SUCCESS; ++strip) {
    TW_IMAGEMEMXFER xfer{};
    xfer.Compression = TWON_DONTCARE16;
    xfer.BytesPerRow = xfer.Columns = xfer.Rows = xfer.XOffset = xfer.YOffset = xfer.BytesWritten =
        TWON_DONTCARE32;
    xfer.Memory = TW_MEMORY{TW_UINT32{TWMF_APPOWNS} | (handle ? TWMF_HANDLE : TWMF_POINTER),
                            bufferSize, handle ? static_cast<void*>(block) : pointer};
    rc = Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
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
  if (lastRc != nullptr) {
    *lastRc = rc;
  } else {
    EXPECT_EQ(rc, TWRC_XFERDONE);
  }
  return d;
}

Delivered VirtualScannerTest::NativeTransfer() {
  TW_HANDLE handle = nullptr;
  EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_XFERDONE);
  if (handle == nullptr) return {};
  auto* block = static_cast<HGLOBAL>(handle);
  const auto* dib = static_cast<const uint8_t*>(GlobalLock(block));
  Delivered d = FromDib(dib, GlobalSize(block));
  GlobalUnlock(block);
  GlobalFree(block);
  return d;
}

TW_UINT16 VirtualScannerTest::EndTransfer() {
  TW_PENDINGXFERS pending{0xFFFF, 0};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  return pending.Count;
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
  setup.threshold = static_cast<uint8_t>(Current(ICAP_THRESHOLD));
  return vscan::ExpectedScan(setup);
}

std::string Compare(const vscan::ExpectedImage& expected, const Delivered& d) {
  return vscan::FirstDifference(expected, d.data.data(), d.rowBytes, d.width, d.height)
      .value_or("");
}

Delivered FromDib(const uint8_t* dib, size_t size) {
  Delivered d;
  if (size < 40) return d;
  d.width = Load<int32_t>(dib + 4);
  d.height = Load<int32_t>(dib + 8);
  const uint16_t bits = Load<uint16_t>(dib + 14);
  const uint32_t used = Load<uint32_t>(dib + 32);
  const uint32_t colours = bits <= 8 ? (used != 0 ? used : 1u << bits) : 0;
  const uint8_t* table = dib + 40;
  const uint8_t* pixels = table + 4 * colours;
  const uint32_t stride = (static_cast<uint32_t>(d.width) * bits + 31) / 32 * 4;
  d.rowBytes = (static_cast<uint32_t>(d.width) * bits + 7) / 8;
  EXPECT_LE(40 + 4 * colours + size_t{stride} * d.height, size);
  d.data.resize(size_t{d.rowBytes} * d.height);
  const bool invert = bits == 1 && table[0] == 0xFF;
  for (int32_t y = 0; y < d.height; ++y) {
    const uint8_t* src = pixels + size_t{stride} * (d.height - 1 - y);
    uint8_t* dest = d.data.data() + size_t{d.rowBytes} * y;
    std::memcpy(dest, src, d.rowBytes);
    if (invert) {
      for (uint32_t i = 0; i < d.rowBytes; ++i) dest[i] = static_cast<uint8_t>(~dest[i]);
    }
    const uint32_t sample = bits == 48 ? 2 : 1;
    if (bits == 24 || bits == 48) {
      for (int32_t x = 0; x < d.width; ++x) {
        uint8_t* px = dest + static_cast<size_t>(x) * 3 * sample;
        for (uint32_t b = 0; b < sample; ++b) std::swap(px[b], px[2 * sample + b]);
      }
    }
  }
  return d;
}

}  // namespace korvel::test
