// A plain TWAIN application talking to the virtual scanner through a fresh
// copy of the built TWAIN_32.DLL: triplets only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packed_image.h"
#include "source_app_fixture.h"
#include "sources/virtual/device/expect.h"
#include "sources/virtual/device/profile.h"
#include "twain/protocol/twain_protocol.h"
#include "vscan_journal.h"

namespace korvel::test {

inline constexpr const char* kDeviceName = "Test Scanner";

class VirtualScannerTest : public SourceApplicationTest {
 protected:
  VirtualScannerTest() : SourceApplicationTest("Conformance", kDeviceName) {}

  // Adds "product_name = Test Scanner" and the given lines as the profile,
  // loads the manager, opens it and the source (state 4).
  void Open(const std::string& profileLines);
  void OpenManagerOnly(const std::string& profileLines);
  const vscan::DeviceProfile& Profile() const { return fProfile; }

  // The request's return code and, right after it, the condition code.
  std::pair<twain::TW_UINT16, twain::TW_UINT16> Request(twain::TW_UINT32 dg, twain::TW_UINT16 dat,
                                                        twain::TW_UINT16 msg, void* data);

  twain::TW_UINT16 SetOne(twain::TW_UINT16 cap, twain::TW_UINT16 itemType, uint32_t item);
  twain::TW_UINT16 SetFix32(twain::TW_UINT16 cap, double value);

  // The same as NextSourceMessage from a loop that waits for messages
  // (GetMessage), as an application's does; returns only once the source
  // announces something.
  twain::TW_UINT16 WaitForSourceMessage();

  // Also notes the image's frame for Expected.
  twain::TW_IMAGEINFO ImageInfo();
  // Whole transfers of the image in state 6, ending in state 7.
  Image MemoryTransfer(uint32_t bufferSize, bool handle, twain::TW_UINT16* lastRc = nullptr);

  // What the last described image must hold, from the flatbed or a sheet's side.
  vscan::ExpectedImage Expected(const twain::TW_IMAGEINFO& info, bool fromFeeder = false,
                                int32_t sheet = 0, int32_t side = 0);
  std::vector<VscanRequest> Journal() const { return ParseJournal(fEnv.JournalLines()); }

  vscan::DeviceProfile fProfile;
  twain::TW_IMAGELAYOUT fLayout{};
};

// A delivered image against the expectation; the first difference as text.
std::string Compare(const vscan::ExpectedImage& expected, const Image& delivered);

}  // namespace korvel::test
