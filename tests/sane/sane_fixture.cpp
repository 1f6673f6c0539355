#include "sane_fixture.h"

#include <cmath>
#include <cstring>
#include <filesystem>

#include "image_file_reader.h"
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

CapRead Parse(TW_UINT16 conType, const uint8_t* at, size_t size) {
  CapRead c;
  c.conType = conType;
  c.itemType = Load<uint16_t>(at);
  if (conType == TWON_ONEVALUE) {
    c.items.push_back(Number(c.itemType, at + 2));
  } else if (conType == TWON_RANGE) {
    c.minValue = Number(c.itemType, at + 2);
    c.maxValue = Number(c.itemType, at + 6);
    c.stepSize = Number(c.itemType, at + 10);
    c.currentValue = Number(c.itemType, at + 18);
  } else {
    const size_t header = conType == TWON_ARRAY ? kArrayHeaderSize : kEnumerationHeaderSize;
    const uint32_t count = Load<uint32_t>(at + 2);
    EXPECT_LE(header + count * ItemBytes(c.itemType), size);
    if (conType == TWON_ENUMERATION) c.currentIndex = Load<uint32_t>(at + 6);
    for (uint32_t i = 0; i < count; ++i) {
      c.items.push_back(Number(c.itemType, at + header + i * ItemBytes(c.itemType)));
    }
  }
  return c;
}

TW_FIX32 Fix32(double value) {
  const auto raw = static_cast<int32_t>(std::lround(value * 65536));
  return TW_FIX32{static_cast<TW_INT16>(raw >> 16), static_cast<TW_UINT16>(raw & 0xFFFF)};
}

}  // namespace

void SaneSourceTest::SetUp() {
  fHandles = KorvelGlobalHandleCount();
  fApp.Version.MajorNum = 1;
  fApp.Version.Language = TWLG_USERLOCALE;
  fApp.Version.Country = TWCY_USA;
  fApp.ProtocolMajor = 2;
  fApp.ProtocolMinor = 4;
  fApp.SupportedGroups = DG_CONTROL | DG_IMAGE;
  std::strcpy(fApp.ProductName, "SANE conformance");
  fWindow = CreateWindowExA(0, "STATIC", "SANE conformance", 0, 0, 0, 100, 100, nullptr, nullptr,
                            nullptr, nullptr);
  ASSERT_NE(fWindow, nullptr);
}

void SaneSourceTest::TearDown() {
  CloseSource();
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

void SaneSourceTest::Configure(const std::map<std::string, std::string>& settings) {
  std::map<std::string, std::string> conf{{"number_of_devices", "2"},
                                          {"mode", "Gray"},
                                          {"depth", "8"},
                                          {"resolution", "50.0"},
                                          {"test-picture", "\"Color pattern\""}};
  for (const auto& [name, value] : settings) conf[name] = value;
  std::string text;
  for (const auto& [name, value] : conf) text += name + " " + value + "\n";
  fEnv.UseSaneTestBackend(text);
}

void SaneSourceTest::OpenManager() {
  fManager = std::make_unique<ManagerLibrary>(fEnv.ManagerPath());
  ASSERT_EQ(fManager->Entry()(&fApp, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &fWindow),
            TWRC_SUCCESS);
  fManagerOpen = true;
}

TW_UINT16 SaneSourceTest::OpenSource(const std::string& productName) {
  fSource = TW_IDENTITY{};
  std::strncpy(fSource.ProductName, productName.c_str(), sizeof fSource.ProductName - 1);
  const TW_UINT16 rc =
      fManager->Entry()(&fApp, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &fSource);
  fSourceOpen = rc == TWRC_SUCCESS;
  return rc;
}

void SaneSourceTest::Open(const std::map<std::string, std::string>& settings) {
  Configure(settings);
  OpenManager();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS) << ::testing::PrintToString(ManagerLog());
}

void SaneSourceTest::CloseSource() {
  if (!fSourceOpen) return;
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
  fSourceOpen = false;
}

std::vector<TW_IDENTITY> SaneSourceTest::ListSources() {
  std::vector<TW_IDENTITY> sources;
  TW_IDENTITY identity{};
  TW_UINT16 rc =
      fManager->Entry()(&fApp, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &identity);
  while (rc == TWRC_SUCCESS) {
    sources.push_back(identity);
    identity = TW_IDENTITY{};
    rc = fManager->Entry()(&fApp, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &identity);
  }
  EXPECT_EQ(rc, TWRC_ENDOFLIST);
  return sources;
}

TW_UINT16 SaneSourceTest::Ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
  return fManager->Entry()(&fApp, &fSource, dg, dat, msg, data);
}

TW_UINT16 SaneSourceTest::Condition() {
  TW_STATUS status{0xFFFF, 0};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
  return status.ConditionCode;
}

TW_UINT16 SaneSourceTest::GetCap(TW_UINT16 cap, TW_UINT16 msg, CapRead& out) {
  TW_CAPABILITY capability{cap, TWON_DONTCARE16, nullptr};
  const TW_UINT16 rc = Ds(DG_CONTROL, DAT_CAPABILITY, msg, &capability);
  if (rc != TWRC_SUCCESS) return rc;
  auto* container = static_cast<HGLOBAL>(capability.hContainer);
  const auto* at = static_cast<const uint8_t*>(GlobalLock(container));
  EXPECT_NE(at, nullptr);
  if (at != nullptr) out = Parse(capability.ConType, at, GlobalSize(container));
  GlobalUnlock(container);
  GlobalFree(container);
  return rc;
}

double SaneSourceTest::Current(TW_UINT16 cap) {
  CapRead c;
  EXPECT_EQ(GetCap(cap, MSG_GETCURRENT, c), TWRC_SUCCESS) << std::hex << cap;
  return c.items.empty() ? -1 : c.items.front();
}

TW_UINT16 SaneSourceTest::SetOne(TW_UINT16 cap, TW_UINT16 itemType, double value) {
  uint8_t bytes[sizeof(TW_ONEVALUE)] = {};
  std::memcpy(bytes, &itemType, 2);
  if (itemType == TWTY_FIX32) {
    const TW_FIX32 fix = Fix32(value);
    std::memcpy(bytes + 2, &fix, 4);
  } else {
    const auto item = static_cast<uint32_t>(static_cast<int64_t>(value));
    std::memcpy(bytes + 2, &item, 4);
  }
  HGLOBAL block = GlobalAlloc(GHND, sizeof bytes);
  std::memcpy(GlobalLock(block), bytes, sizeof bytes);
  GlobalUnlock(block);
  TW_CAPABILITY capability{cap, TWON_ONEVALUE, block};
  const TW_UINT16 rc = Ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
  GlobalFree(block);
  return rc;
}

TW_UINT16 SaneSourceTest::SetFrame(double left, double top, double right, double bottom) {
  TW_IMAGELAYOUT layout{};
  layout.Frame = TW_FRAME{Fix32(left), Fix32(top), Fix32(right), Fix32(bottom)};
  return Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
}

TW_UINT16 SaneSourceTest::Enable(bool showUI, TW_UINT16 msg) {
  TW_USERINTERFACE ui{static_cast<TW_BOOL>(showUI ? 0xFFFF : 0), 0xFFFF, fWindow};
  return Ds(DG_CONTROL, DAT_USERINTERFACE, msg, &ui);
}

TW_UINT16 SaneSourceTest::NextSourceMessage() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TW_EVENT event{&message, MSG_NULL};
    const TW_UINT16 rc = Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    if (rc == TWRC_DSEVENT && event.TWMessage != MSG_NULL) return event.TWMessage;
    if (rc == TWRC_NOTDSEVENT) DispatchMessageA(&message);
  }
  return MSG_NULL;
}

void SaneSourceTest::StartTransfer() {
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  ASSERT_EQ(NextSourceMessage(), MSG_XFERREADY);
}

TW_IMAGEINFO SaneSourceTest::ImageInfo() {
  TW_IMAGEINFO info{};
  EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  return info;
}

Image SaneSourceTest::MemoryTransfer(uint32_t bufferSize, bool handle, TW_UINT16* lastRc,
                                     std::vector<uint32_t>* strides) {
  const TW_IMAGEINFO info = ImageInfo();
  Image image;
  image.width = info.ImageWidth;
  image.bitsPerPixel = info.BitsPerPixel;
  image.rowBytes = (static_cast<uint32_t>(info.ImageWidth) * info.BitsPerPixel + 7) / 8;
  HGLOBAL block = GlobalAlloc(GHND, bufferSize);
  void* pointer = handle ? nullptr : GlobalLock(block);
  TW_UINT16 rc = TWRC_SUCCESS;
  for (int strip = 0; strip < 1000000 && rc == TWRC_SUCCESS; ++strip) {
    TW_IMAGEMEMXFER xfer{};
    xfer.Compression = TWON_DONTCARE16;
    xfer.BytesPerRow = xfer.Columns = xfer.Rows = xfer.XOffset = xfer.YOffset = xfer.BytesWritten =
        TWON_DONTCARE32;
    xfer.Memory = TW_MEMORY{TW_UINT32{TWMF_APPOWNS} | (handle ? TWMF_HANDLE : TWMF_POINTER),
                            bufferSize, handle ? static_cast<void*>(block) : pointer};
    rc = Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
    EXPECT_EQ(xfer.Compression, TWCP_NONE);
    EXPECT_EQ(TW_UINT32{xfer.BytesWritten}, TW_UINT32{xfer.BytesPerRow} * xfer.Rows);
    EXPECT_LE(TW_UINT32{xfer.BytesWritten}, bufferSize);
    EXPECT_GE(TW_UINT32{xfer.BytesPerRow}, image.rowBytes);
    EXPECT_EQ(TW_UINT32{xfer.XOffset}, 0u);
    EXPECT_EQ(static_cast<int32_t>(xfer.YOffset), image.height) << "strips out of order";
    if (strides != nullptr) strides->push_back(TW_UINT32{xfer.BytesPerRow});
    const auto* src = static_cast<const uint8_t*>(handle ? GlobalLock(block) : pointer);
    for (uint32_t r = 0; r < xfer.Rows; ++r) {
      const uint8_t* row = src + size_t{xfer.BytesPerRow} * r;
      image.data.insert(image.data.end(), row, row + image.rowBytes);
    }
    image.height += static_cast<int32_t>(xfer.Rows);
    if (handle) GlobalUnlock(block);
  }
  if (!handle) GlobalUnlock(block);
  GlobalFree(block);
  if (lastRc != nullptr) {
    *lastRc = rc;
  } else {
    EXPECT_EQ(rc, TWRC_XFERDONE);
  }
  return image;
}

Image SaneSourceTest::NativeTransfer(TW_UINT16* rc) {
  TW_HANDLE handle = nullptr;
  const TW_UINT16 result = Ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
  if (rc != nullptr) {
    *rc = result;
  } else {
    EXPECT_EQ(result, TWRC_XFERDONE);
  }
  if (result != TWRC_XFERDONE || handle == nullptr) return {};
  auto* block = static_cast<HGLOBAL>(handle);
  const auto* dib = static_cast<const uint8_t*>(GlobalLock(block));
  Image image = FromDib(dib, GlobalSize(block));
  GlobalUnlock(block);
  GlobalFree(block);
  return image;
}

Image SaneSourceTest::FileTransfer(TW_UINT16 format) {
  const std::string path = fEnv.ConfigDirectory() + "/transfer.img";
  TW_SETUPFILEXFER setup{};
  std::strncpy(setup.FileName, path.c_str(), sizeof setup.FileName - 1);
  setup.Format = format;
  EXPECT_EQ(Ds(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
  EXPECT_EQ(Ds(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_XFERDONE);
  Image image = ReadImageFile(path);
  std::filesystem::remove(path);
  return image;
}

TW_UINT16 SaneSourceTest::EndTransfer() {
  TW_PENDINGXFERS pending{0, 0};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  return pending.Count;
}

}  // namespace korvel::test
