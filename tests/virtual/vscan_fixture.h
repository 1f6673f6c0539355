// A plain TWAIN application talking to the virtual scanner through a fresh
// copy of the built TWAIN_32.DLL: triplets only. Every test ends with the
// table of global memory handles as it found it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "manager_library.h"
#include "sources/virtual/device/expect.h"
#include "sources/virtual/device/profile.h"
#include "twain/protocol/twain_protocol.h"
#include "twain_test_environment.h"
#include "vscan_journal.h"
#include "win/types.h"

namespace korvel::test {

// A capability container as the application reads it back.
struct ReadContainer {
  twain::TW_UINT16 conType = 0;
  twain::TW_UINT16 itemType = 0;
  std::vector<double> items;  // ONEVALUE: one; ENUMERATION, ARRAY: all
  uint32_t currentIndex = 0;
  uint32_t defaultIndex = 0;
  double minValue = 0, maxValue = 0, stepSize = 0, defaultValue = 0, currentValue = 0;
  std::string text;  // a string ONEVALUE
};

// An image assembled from what a transfer delivered, rows top-down in the
// chunky layout of the expected-pixels library.
struct Delivered {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t rowBytes = 0;
  std::vector<uint8_t> data;
};

inline constexpr const char* kDeviceName = "Test Scanner";

class VirtualScannerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds "product_name = Test Scanner" and the given lines as the profile,
  // loads the manager, opens it and the source (state 4).
  void Open(const std::string& profileLines);
  void OpenManagerOnly(const std::string& profileLines);
  twain::TW_UINT16 OpenSource();
  const vscan::DeviceProfile& Profile() const { return fProfile; }

  twain::TW_UINT16 Ds(twain::TW_UINT32 dg, twain::TW_UINT16 dat, twain::TW_UINT16 msg, void* data);
  twain::TW_UINT16 Condition();
  // The request's return code and, right after it, the condition code.
  std::pair<twain::TW_UINT16, twain::TW_UINT16> Request(twain::TW_UINT32 dg, twain::TW_UINT16 dat,
                                                        twain::TW_UINT16 msg, void* data);

  // MSG_GET and the like; the container is read and freed.
  twain::TW_UINT16 GetCap(twain::TW_UINT16 cap, twain::TW_UINT16 msg, ReadContainer& out);
  double Current(twain::TW_UINT16 cap);
  twain::TW_UINT16 SetOne(twain::TW_UINT16 cap, twain::TW_UINT16 itemType, uint32_t item);
  twain::TW_UINT16 SetFix32(twain::TW_UINT16 cap, double value);
  twain::TW_UINT16 SetContainer(twain::TW_UINT16 cap, twain::TW_UINT16 conType,
                                const std::vector<uint8_t>& bytes);

  twain::TW_UINT16 Enable(bool showUI, twain::TW_UINT16 msg = twain::MSG_ENABLEDS);
  // Offers the queued window messages to the source; the first TWAIN
  // message it claims, or MSG_NULL when none.
  twain::TW_UINT16 NextSourceMessage();
  // The same from a loop that waits for messages (GetMessage), as an
  // application's does; returns only once the source announces something.
  twain::TW_UINT16 WaitForSourceMessage();
  // Enables without the dialog and takes MSG_XFERREADY (state 6).
  void StartTransfer();

  // Also notes the image's frame for Expected.
  twain::TW_IMAGEINFO ImageInfo();
  // Whole transfers of the image in state 6, ending in state 7.
  Delivered MemoryTransfer(uint32_t bufferSize, bool handle, twain::TW_UINT16* lastRc = nullptr);
  Delivered NativeTransfer();
  twain::TW_UINT16 EndTransfer();  // the pending count

  // What the last described image must hold, from the flatbed or a sheet's side.
  vscan::ExpectedImage Expected(const twain::TW_IMAGEINFO& info, bool fromFeeder = false,
                                int32_t sheet = 0, int32_t side = 0);
  std::vector<VscanRequest> Journal() const { return ParseJournal(fEnv.JournalLines()); }

  TwainTestEnvironment fEnv;
  std::unique_ptr<ManagerLibrary> fManager;
  twain::TW_IDENTITY fApp{};
  twain::TW_IDENTITY fSource{};
  HWND fWindow = nullptr;
  vscan::DeviceProfile fProfile;
  twain::TW_IMAGELAYOUT fLayout{};

 private:
  size_t fHandles = 0;
  bool fManagerOpen = false;
  bool fSourceOpen = false;
};

// A delivered image against the expectation; the first difference as text.
std::string Compare(const vscan::ExpectedImage& expected, const Delivered& delivered);
// Rows of a bottom-up packed DIB in the chunky TWAIN layout.
Delivered FromDib(const uint8_t* dib, size_t size);

}  // namespace korvel::test
