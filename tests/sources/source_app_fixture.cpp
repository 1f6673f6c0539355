/*
 * Plays a TWAIN application for the tests and turns what a source returns into plain values. A
 * test opens the manager, then the source, and sends its triplets through Ds; TearDown undoes this
 * in the opposite order. Containers and images travel in global memory, which the helpers lock,
 * read and free themselves, because TearDown compares the number of handles with the count from
 * SetUp. Two flags record what is open, so a test that stops halfway is still closed correctly.
 */
#include "source_app_fixture.h"

#include <algorithm>
#include <cstring>

#include "win/memory.h"
#include "win/message.h"
#include "win/window.h"

namespace korvel::test {
namespace {

using namespace twain;

// Copies instead of casting, because container fields are packed and an item at offset 2 or 14
// need not be aligned for its type.
template <class T>
T Load(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The default covers the 32-bit types, including TWTY_FIX32. String and frame items are not sized
// here, so lists of them must not be passed in.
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
      // The whole part is signed and the fraction is added to it: -0.5 is stored as -1 and 32768,
      // giving -1 + 0.5.
      return Load<int16_t>(at) + Load<uint16_t>(at + 2) / 65536.0;
    default:
      return Load<uint32_t>(at);
  }
}

}  // namespace

// Reads the packed layouts by offset, with the item type in the first two bytes. Which fields of
// the result are filled depends on the container type; the others keep their defaults.
CapRead ParseContainer(TW_UINT16 conType, const uint8_t* at, size_t size) {
  CapRead c;
  c.conType = conType;
  c.itemType = Load<uint16_t>(at);
  switch (conType) {
    case TWON_ONEVALUE:
      if (c.itemType >= TWTY_STR32 && c.itemType <= TWTY_STR255) {
        // The search for the terminator ends with the block, so a string that fills its field is
        // still read within bounds.
        c.text.assign(reinterpret_cast<const char*>(at + 2),
                      strnlen(reinterpret_cast<const char*>(at + 2), size - 2));
      } else {
        c.items.push_back(Number(c.itemType, at + 2));
      }
      break;
    case TWON_ENUMERATION:
    case TWON_ARRAY: {
      const size_t header = conType == TWON_ARRAY ? kArrayHeaderSize : kEnumerationHeaderSize;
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
      // Each value of a range occupies a 4-byte slot whatever its item type, hence the fixed steps
      // from 2 to 18. Smaller types are read from the start of their slot.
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

// Keeps the bare pointers, so both names must outlive the fixture; string literals do.
SourceApplicationTest::SourceApplicationTest(const char* applicationName, const char* deviceName)
    : fApplicationName(applicationName), fDeviceName(deviceName) {}

void SourceApplicationTest::SetUp() {
  // Counted before the window and the manager exist, so that whatever they allocate must be gone
  // again at the end.
  fHandles = KorvelGlobalHandleCount();
  fApp = TW_IDENTITY{};
  fApp.Version.MajorNum = 1;
  fApp.Version.Language = TWLG_USERLOCALE;
  fApp.Version.Country = TWCY_USA;
  fApp.ProtocolMajor = 2;
  fApp.ProtocolMinor = 4;
  fApp.SupportedGroups = DG_CONTROL | DG_IMAGE;
  std::strncpy(fApp.ProductName, fApplicationName, sizeof fApp.ProductName - 1);
  fWindow = CreateWindowExA(0, "STATIC", fApplicationName, 0, 0, 0, 100, 100, nullptr, nullptr,
                            nullptr, nullptr);
  ASSERT_NE(fWindow, nullptr);
}

// The source closes before the manager, and the window goes after both since the manager was
// opened with it as parent. The queue is emptied so that no message is left for a later test on
// this thread. Unloading the manager precedes the count, which then includes what the unloading
// releases.
void SourceApplicationTest::TearDown() {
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

void SourceApplicationTest::OpenManager() {
  fManager = std::make_unique<ManagerLibrary>(fEnv.ManagerPath());
  ASSERT_EQ(fManager->Entry()(&fApp, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &fWindow),
            TWRC_SUCCESS);
  // Reached only when the assertion above held, so TearDown does not close a manager that never
  // opened.
  fManagerOpen = true;
}

// Identifies the source by product name alone; the rest of the identity starts at zero. After a
// refusal fSourceOpen stays false and CloseSource has nothing to do.
TW_UINT16 SourceApplicationTest::OpenSource(const std::string& productName) {
  fSource = TW_IDENTITY{};
  const std::string name = productName.empty() ? fDeviceName : productName;
  std::strncpy(fSource.ProductName, name.c_str(), sizeof fSource.ProductName - 1);
  const TW_UINT16 rc =
      fManager->Entry()(&fApp, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &fSource);
  fSourceOpen = rc == TWRC_SUCCESS;
  return rc;
}

// May be called in whatever state the test left the source. Ending, resetting and disabling can
// each be refused in the wrong state, so their codes are not checked; only the close itself must
// succeed.
void SourceApplicationTest::CloseSource() {
  if (!fSourceOpen) return;
  TW_PENDINGXFERS pending{};
  // The limit ends the loop for a source whose pending count never reaches zero.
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

TW_UINT16 SourceApplicationTest::Ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
  return fManager->Entry()(&fApp, &fSource, dg, dat, msg, data);
}

TW_UINT16 SourceApplicationTest::Condition() {
  // The impossible start value shows when the source left the condition code unset.
  TW_STATUS status{0xFFFF, 0};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
  return status.ConditionCode;
}

TW_UINT16 SourceApplicationTest::GetCap(TW_UINT16 cap, TW_UINT16 msg, CapRead& out) {
  TW_CAPABILITY capability{cap, TWON_DONTCARE16, nullptr};
  const TW_UINT16 rc = Ds(DG_CONTROL, DAT_CAPABILITY, msg, &capability);
  // Without success there is no container to free, and out keeps its former content.
  if (rc != TWRC_SUCCESS) return rc;
  auto* container = static_cast<HGLOBAL>(capability.hContainer);
  const auto* at = static_cast<const uint8_t*>(GlobalLock(container));
  EXPECT_NE(at, nullptr);
  if (at != nullptr) out = ParseContainer(capability.ConType, at, GlobalSize(container));
  GlobalUnlock(container);
  GlobalFree(container);
  return rc;
}

// Gives -1 when no item was read. That includes a range, whose current value is stored in
// currentValue and not in items.
double SourceApplicationTest::Current(TW_UINT16 cap) {
  CapRead c;
  EXPECT_EQ(GetCap(cap, MSG_GETCURRENT, c), TWRC_SUCCESS) << std::hex << cap;
  return c.items.empty() ? -1 : c.items.front();
}

TW_UINT16 SourceApplicationTest::SetContainer(TW_UINT16 cap, TW_UINT16 conType,
                                              const std::vector<uint8_t>& bytes) {
  HGLOBAL block = GlobalAlloc(GHND, bytes.size());
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  TW_CAPABILITY capability{cap, conType, block};
  const TW_UINT16 rc = Ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
  // The application still owns the block after MSG_SET, so it is freed on refusal as well.
  GlobalFree(block);
  return rc;
}

TW_UINT16 SourceApplicationTest::Enable(bool showUI, TW_UINT16 msg) {
  TW_USERINTERFACE ui{static_cast<TW_BOOL>(showUI ? 0xFFFF : 0), 0xFFFF, fWindow};
  return Ds(DG_CONTROL, DAT_USERINTERFACE, msg, &ui);
}

// Does not wait: an empty queue returns MSG_NULL at once. An event claimed without a TWAIN message
// is used up and the loop goes on, while one the source declines is dispatched as usual.
TW_UINT16 SourceApplicationTest::NextSourceMessage() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TW_EVENT event{&message, MSG_NULL};
    const TW_UINT16 rc = Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    if (rc == TWRC_DSEVENT && event.TWMessage != MSG_NULL) return event.TWMessage;
    if (rc == TWRC_NOTDSEVENT) DispatchMessageA(&message);
  }
  return MSG_NULL;
}

void SourceApplicationTest::StartTransfer() {
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  // The notice must already be queued when enabling returns, because NextSourceMessage does not
  // wait for it.
  ASSERT_EQ(NextSourceMessage(), MSG_XFERREADY);
}

TW_UINT16 SourceApplicationTest::EndTransfer() {
  // Starts at 0xFFFF so that a count the source never wrote is not taken for "nothing pending".
  TW_PENDINGXFERS pending{0xFFFF, 0};
  EXPECT_EQ(Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  return pending.Count;
}

TW_IMAGEMEMXFER SourceApplicationTest::StripRequest(uint32_t bufferSize, HGLOBAL block,
                                                    void* pointer) {
  TW_IMAGEMEMXFER xfer{};
  xfer.Compression = TWON_DONTCARE16;
  xfer.BytesPerRow = xfer.Columns = xfer.Rows = xfer.XOffset = xfer.YOffset = xfer.BytesWritten =
      TWON_DONTCARE32;
  // A null pointer selects the handle form; otherwise the block argument is ignored.
  const bool handle = pointer == nullptr;
  xfer.Memory = TW_MEMORY{TW_UINT32{TWMF_APPOWNS} | (handle ? TWMF_HANDLE : TWMF_POINTER),
                          bufferSize, handle ? static_cast<void*>(block) : pointer};
  return xfer;
}

// Fills the block with a marker before each request and then looks for changed bytes behind the
// offered part. With a block of 4096 and a length of 1000, bytes 1000 to 4095 must still hold the
// marker. The length must not exceed the block size.
std::string SourceApplicationTest::StripBeyondLength(uint32_t blockSize, uint32_t length) {
  constexpr uint8_t kUntouched = 0xA5;
  HGLOBAL block = GlobalAlloc(GHND, blockSize);
  std::string breach;
  TW_UINT16 rc = TWRC_SUCCESS;
  while (rc == TWRC_SUCCESS && breach.empty()) {
    std::memset(GlobalLock(block), kUntouched, blockSize);
    GlobalUnlock(block);
    TW_IMAGEMEMXFER xfer = StripRequest(length, block, nullptr);
    rc = Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) {
      breach = "the transfer failed with " + std::to_string(rc);
      break;
    }
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
    const bool beyond =
        std::any_of(bytes + length, bytes + blockSize, [](uint8_t b) { return b != kUntouched; });
    GlobalUnlock(block);
    // Multiplied in 64 bits, since rows times bytes per row could wrap in 32 and pass the check.
    // The claim is tested apart from the bytes, as a source may report more than it wrote.
    const uint64_t claimed = uint64_t{xfer.Rows} * xfer.BytesPerRow;
    if (beyond || xfer.BytesWritten > length || claimed > length) {
      breach = "the strip from row " + std::to_string(xfer.YOffset) + " of " +
               std::to_string(xfer.Rows) + " rows of " + std::to_string(xfer.BytesPerRow) +
               " bytes, " + std::to_string(xfer.BytesWritten) + " written, " +
               (beyond ? "wrote" : "did not write") + " past the " + std::to_string(length) +
               " bytes offered";
    }
  }
  GlobalFree(block);
  return breach;
}

// Passing rc lets a test expect a failure; without it, a code other than TWRC_XFERDONE fails the
// test. The image holds its own copy of the rows, so the block can be freed before returning.
Image SourceApplicationTest::NativeTransfer(TW_UINT16* rc) {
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

}  // namespace korvel::test
